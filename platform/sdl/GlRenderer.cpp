/*
 * Records a frame as ops (clears and batches of quads) over one shared vertex list and sends them
 * to OpenGL later. A shape goes through BeginQuad, which may close the open batch, then PushQuad,
 * which adds its corners; Flush submits the ops not yet sent. FrameUnchanged compares the record
 * with that of the frame on the screen, so it belongs before the flush. A changed frame then goes
 * through ComposeFrame, which scales an offscreen picture onto the drawable, and FrameShown; an
 * equal one ends in SkipFrame. Init must have succeeded, with its context still current, before
 * anything is drawn.
 */
#include "platform/sdl/GlRenderer.h"

#include "platform/line_walk.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/font.h"
#include "platform/frame_transform.h"

namespace {

// Quads per draw call at most (16-bit indices).
constexpr int kMaxBatchQuads = 16384;

// Generation of the display whose context is current; textures of any other
// generation died with their context and must not be deleted again.
uint64_t g_liveGeneration = 0;

// Positions arrive in pixels with y pointing down. uScale is 2 / size, so in a picture 640 wide x
// = 0 gives -1, x = 320 gives 0 and x = 640 gives 1; y is flipped to put row 0 at the top.
const char* const kVertexShader = R"(#version 110
attribute vec2 aPosition;
attribute vec2 aTexCoord;
attribute vec4 aColor;
uniform vec2 uScale;
varying vec2 vTexCoord;
varying vec4 vColor;
void main() {
  vTexCoord = aTexCoord;
  vColor = aColor;
  gl_Position = vec4(aPosition.x * uScale.x - 1.0, 1.0 - aPosition.y * uScale.y, 0.0, 1.0);
}
)";

// A texture coordinate below 0 marks an untextured quad (white). Mask
// blending has a program of its own: a shader that may discard costs a
// software driver more on every pixel, even where it never does.
const char* const kMaskFragmentShader = R"(#version 110
uniform sampler2D uTexture;
varying vec2 vTexCoord;
varying vec4 vColor;
void main() {
  vec4 texel = vTexCoord.x < 0.0 ? vec4(1.0) : texture2D(uTexture, vTexCoord);
  vec4 colour = texel * vColor;
  if (colour.a < 0.5) discard;
  gl_FragColor = colour;
}
)";
const char* const kPlainFragmentShader = R"(#version 110
uniform sampler2D uTexture;
varying vec2 vTexCoord;
varying vec4 vColor;
void main() {
  vec4 texel = vTexCoord.x < 0.0 ? vec4(1.0) : texture2D(uTexture, vTexCoord);
  gl_FragColor = texel * vColor;
}
)";
// The picture to a fractional size in one pass, as if it were first scaled
// up by the whole number uPrescale with nearest sampling and then filtered
// down: each texel keeps its own colour except in a strip 1/uPrescale of a
// texel wide at its edges, where it blends into its neighbour. The
// texture is linearly filtered; the coordinate is moved so that the filter
// sees a texel's centre everywhere but in that strip.
const char* const kSharpFragmentShader = R"(#version 110
uniform sampler2D uTexture;
uniform vec2 uTextureSize;
uniform float uPrescale;
varying vec2 vTexCoord;
void main() {
  vec2 texel = vTexCoord * uTextureSize;
  vec2 base = floor(texel);
  vec2 fromCentre = texel - base - 0.5;
  vec2 range = vec2(0.5 - 0.5 / uPrescale);
  vec2 moved = (fromCentre - clamp(fromCentre, -range, range)) * uPrescale + 0.5;
  gl_FragColor = texture2D(uTexture, (base + moved) / uTextureSize);
}
)";

// Bound by number before linking, so the one vertex layout set up in Init serves whichever program
// is in use.
enum { kPositionAttrib = 0, kTexCoordAttrib = 1, kColorAttrib = 2 };

// Returns 0 on failure, with the driver's log (cut to 511 characters) in *error and the shader
// already deleted. On success the caller has to delete the shader.
GLuint Compile(const TGlFunctions& gl, GLenum kind, const char* source, std::string* error) {
  GLuint shader = gl.glCreateShader(kind);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint ok = 0;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *error = std::string("shader does not compile: ") + log;
    gl.glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Whether texels of at least `minAlpha`, drawn at `drawAlpha`, keep every
// pixel under mask blending and take nothing from below under alpha
// blending; such a quad may go out unblended with the same pixels. The
// mask's margin leaves the driver's rounding no say.
bool PlainQuad(int blend, float drawAlpha, int minAlpha) {
  if (blend == kAlphaBlend) return drawAlpha == 1.0f && minAlpha == 255;
  // The shader keeps a pixel from alpha 0.5 up; the threshold here is about 0.50195. At full draw
  // alpha a lowest texel alpha of 128 gives 0.50196 and passes, while 127 gives 0.498 and does
  // not.
  if (blend == kMaskBlend) return static_cast<double>(drawAlpha) * minAlpha / 255.0 >= 0.5 + 1.0 / 512;
  return false;
}

// CPU time of the calling thread, so time spent blocked, for instance in a driver waiting for the
// display, does not count.
double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

// All frames of one image on one display: pages of frames laid out in a grid,
// each frame inside a one-pixel border copied from its edge.
class TGlRenderer::TTexture {
 public:
  // A run of consecutive frames, filled row by row from the top left. The size is in texels and
  // includes the borders.
  struct Page {
    GLuint id = 0;
    int width = 0, height = 0;
    int firstFrame = 0, frameCount = 0, columns = 1;
  };
  uint64_t generation = 0;
  int frameWidth = 0, frameHeight = 0;
  std::vector<Page> pages;
  std::vector<uint8_t> minAlpha;  // per frame: the lowest alpha of its texels

  ~TTexture() {
    // After a change of display the same numbers may name textures of the new context, so a
    // texture of another generation makes no GL call here.
    if (generation != g_liveGeneration) return;
    for (Page& p : pages) glDeleteTextures(1, &p.id);
  }

  // Texture and coordinates of a frame; false when it could not be made.
  bool Locate(int frame, GLuint* id, float* u0, float* v0, float* u1, float* v1) const {
    for (const Page& p : pages) {
      if (frame < p.firstFrame || frame >= p.firstFrame + p.frameCount) continue;
      int index = frame - p.firstFrame;
      // Skips whole cells and then the one-texel border. With 32x32 frames and 4 columns, index 5
      // sits in column 1 of row 1, so both cellX and cellY are 1 * 34 + 1 = 35.
      int cellX = (index % p.columns) * (frameWidth + 2) + 1;
      int cellY = (index / p.columns) * (frameHeight + 2) + 1;
      *id = p.id;
      *u0 = static_cast<float>(cellX) / p.width;
      *v0 = static_cast<float>(cellY) / p.height;
      *u1 = static_cast<float>(cellX + frameWidth) / p.width;
      *v1 = static_cast<float>(cellY + frameHeight) / p.height;
      return true;
    }
    // An image too large for the texture limit has no pages, so its frames end up here and are not
    // drawn.
    return false;
  }
};

// Buffers, programs and the offscreen target are released in Shutdown, not here, because deleting
// them needs the context still current.
TGlRenderer::~TGlRenderer() = default;

// Needs the new context to be current. ready_ is set only at the very end, so a failure on the way
// returns false with the reason in *error and does not switch drawing on.
bool TGlRenderer::Init(int width, int height, int drawableWidth, int drawableHeight, uint64_t generation,
                       std::string* error) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // atoi stops at the dot, so "2.1" counts as 2. The version is null when no context is current.
  if (!version || std::atoi(version) < 2) {
    *error = std::string("OpenGL 2.0 is needed, the driver offers ") + (version ? version : "none");
    return false;
  }
  if (!gl_.Load(error)) return false;
  // A non-null address does not prove support, since some drivers hand out pointers for functions
  // the context cannot run. Below 3.0 the extension has to be announced as well.
  if (gl_.HasFramebuffers() && std::atoi(version) < 3 && !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
    gl_.glGenFramebuffers = nullptr;
  }

  width_ = width;
  height_ = height;
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
  generation_ = generation;
  // From here on, textures left over from an earlier display are dropped without touching names of
  // this context.
  g_liveGeneration = generation;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  // The upper bound also limits the pixel buffer TextureFor builds for a page: 8192 * 8192 * 4
  // bytes is 256 MiB.
  maxTextureSize_ = std::clamp<GLint>(maxTextureSize_, 64, 8192);

  GLuint vs = Compile(gl_, GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  // The order is fixed by the users: ApplyBlend takes index 0 for plain drawing and 1 for the
  // mask, and the last is reached through kSharpProgram.
  const char* const fragmentShaders[kProgramCount] = {kPlainFragmentShader, kMaskFragmentShader,
                                                      kSharpFragmentShader};
  for (int k = 0; k < kProgramCount; ++k) {
    GLuint fs = Compile(gl_, GL_FRAGMENT_SHADER, fragmentShaders[k], error);
    if (!fs) {
      gl_.glDeleteShader(vs);
      return false;
    }
    GLuint program = gl_.glCreateProgram();
    programs_[k] = program;
    gl_.glAttachShader(program, vs);
    gl_.glAttachShader(program, fs);
    gl_.glBindAttribLocation(program, kPositionAttrib, "aPosition");
    gl_.glBindAttribLocation(program, kTexCoordAttrib, "aTexCoord");
    gl_.glBindAttribLocation(program, kColorAttrib, "aColor");
    gl_.glLinkProgram(program);
    // The shader is still attached, so GL only marks it and frees it together with the program.
    gl_.glDeleteShader(fs);
    GLint linked = 0;
    gl_.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[512] = {};
      gl_.glGetProgramInfoLog(program, sizeof log, nullptr, log);
      *error = std::string("shaders do not link: ") + log;
      gl_.glDeleteShader(vs);
      return false;
    }
    // glUniform calls act on the program in use, so it has to be made current before its sampler
    // is pointed at texture unit 0. The location of uScale is kept per program, as each may place
    // it differently.
    gl_.glUseProgram(program);
    uScale_[k] = gl_.glGetUniformLocation(program, "uScale");
    gl_.glUniform1i(gl_.glGetUniformLocation(program, "uTexture"), 0);
  }
  gl_.glDeleteShader(vs);
  program_ = programs_[0];
  gl_.glUseProgram(program_);
  gl_.glActiveTexture(GL_TEXTURE0);

  // One static index buffer of quads; vertices stream per batch.
  std::vector<uint16_t> indices(static_cast<size_t>(kMaxBatchQuads) * 6);
  for (int q = 0; q < kMaxBatchQuads; ++q) {
    // Quad 1 gets the indices 4, 5, 6 and 6, 7, 4. The last quad starts at 16383 * 4 = 65532 and
    // ends at 65535, the highest index 16 bits can hold, so kMaxBatchQuads cannot grow without
    // wider indices.
    uint16_t b = static_cast<uint16_t>(q * 4);
    uint16_t* i = &indices[static_cast<size_t>(q) * 6];
    i[0] = b; i[1] = static_cast<uint16_t>(b + 1); i[2] = static_cast<uint16_t>(b + 2);
    i[3] = static_cast<uint16_t>(b + 2); i[4] = static_cast<uint16_t>(b + 3); i[5] = b;
  }
  gl_.glGenBuffers(1, &ibo_);
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                   indices.data(), GL_STATIC_DRAW);
  gl_.glGenBuffers(1, &vbo_);
  // Stays bound from here on: the attribute pointers below refer to the buffer bound when they are
  // set, and Submit uploads into it without binding it again.
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.glEnableVertexAttribArray(kPositionAttrib);
  gl_.glEnableVertexAttribArray(kTexCoordAttrib);
  gl_.glEnableVertexAttribArray(kColorAttrib);
  const GLsizei stride = sizeof(TVertex);
  gl_.glVertexAttribPointer(kPositionAttrib, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(TVertex, x)));
  gl_.glVertexAttribPointer(kTexCoordAttrib, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(TVertex, u)));
  gl_.glVertexAttribPointer(kColorAttrib, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(TVertex, r)));
  vertices_.reserve(static_cast<size_t>(kMaxBatchQuads) * 4);

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);

  letterbox_ = TLetterbox::Fit(width, height, drawableWidth, drawableHeight);
  // A picture that fills the drawable pixel for pixel needs no extra pass and is drawn straight
  // into the window. Any other goes to an offscreen texture of the picture's own size first.
  if (!letterbox_.IsIdentity(drawableWidth, drawableHeight) || width != drawableWidth || height != drawableHeight) {
    if (gl_.HasFramebuffers()) {
      glGenTextures(1, &fboTexture_);
      glBindTexture(GL_TEXTURE_2D, fboTexture_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      gl_.glGenFramebuffers(1, &fbo_);
      gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboTexture_, 0);
      // A driver may refuse the target even though it has the functions. Everything made for it is
      // then undone, and fbo_ = 0 selects scaling through the viewport.
      if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.glDeleteFramebuffers(1, &fbo_);
        glDeleteTextures(1, &fboTexture_);
        fbo_ = fboTexture_ = 0;
      }
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    viewportScaled_ = fbo_ == 0;
    // At a whole multiple, nearest sampling turns each picture pixel into an equal block. At a
    // fraction it would make some pixels wider than others, so the sharp shader takes over.
    sharpScale_ = fbo_ && !letterbox_.WholeNumber(width, height);
    if (sharpScale_) {
      // A fractional size filters (see kSharpFragmentShader).
      glBindTexture(GL_TEXTURE_2D, fboTexture_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glBindTexture(GL_TEXTURE_2D, 0);
      // These values hold for this size until the next Init, so they are set once. program_ is put
      // back in use afterwards, because UseProgram trusts it to name the current program.
      gl_.glUseProgram(programs_[kSharpProgram]);
      gl_.glUniform2f(gl_.glGetUniformLocation(programs_[kSharpProgram], "uTextureSize"), static_cast<float>(width),
                      static_cast<float>(height));
      gl_.glUniform1f(gl_.glGetUniformLocation(programs_[kSharpProgram], "uPrescale"),
                      static_cast<float>(letterbox_.prescale));
      gl_.glUseProgram(program_);
    }
  }
  boundTexture_ = 0;
  // No blend mode counts as applied yet, so the first ApplyBlend sets the GL state whatever it is
  // asked for.
  appliedBlend_ = -1;
  ResetRecord();
  shownOps_.clear();
  shownVertices_.clear();
  shownTextures_.clear();
  // There is no earlier frame of this display to compare with, so the first one must be drawn.
  invalid_ = true;
  ready_ = true;
  BindPictureTarget();
  return true;
}

void TGlRenderer::Shutdown() {
  if (!ready_) return;
  // The records go first, while the live generation still matches: a texture whose last reference
  // they hold is then really deleted in its own context.
  ResetRecord();
  shownOps_.clear();
  shownVertices_.clear();
  shownTextures_.clear();
  if (fbo_) gl_.glDeleteFramebuffers(1, &fbo_);
  if (fboTexture_) glDeleteTextures(1, &fboTexture_);
  sharpScale_ = false;
  gl_.glDeleteBuffers(1, &vbo_);
  gl_.glDeleteBuffers(1, &ibo_);
  for (GLuint& program : programs_) {
    if (program) gl_.glDeleteProgram(program);
    program = 0;
  }
  fbo_ = fboTexture_ = vbo_ = ibo_ = program_ = 0;
  viewportScaled_ = false;
  ready_ = false;
  // Textures still held by images die with the context.
  g_liveGeneration = 0;
}

// Directs drawing at the picture again after start-up or after a pass to the window. In each case
// shapes keep using picture pixels; where there is scaling, the viewport or the later pass does
// it.
void TGlRenderer::BindPictureTarget() {
  if (fbo_) {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
  } else if (viewportScaled_) {
    // GL's window origin is the bottom-left corner.
    glViewport(letterbox_.x, drawableHeight_ - letterbox_.y - letterbox_.height, letterbox_.width,
               letterbox_.height);
  } else {
    glViewport(0, 0, width_, height_);
  }
  SetScale(2.0f / static_cast<float>(width_), 2.0f / static_cast<float>(height_));
}

// Uniform values belong to a program, so the scale goes into each of them; otherwise a later
// switch of program would draw with an old scale. The program in use before is current again at
// the end.
void TGlRenderer::SetScale(float x, float y) {
  for (int k = 0; k < kProgramCount; ++k) {
    gl_.glUseProgram(programs_[k]);
    gl_.glUniform2f(uScale_[k], x, y);
  }
  gl_.glUseProgram(program_);
}

void TGlRenderer::UseProgram(GLuint program) {
  // Relies on program_ matching the GL state. Code that calls glUseProgram directly has to restore
  // program_, or a needed switch is left out here.
  if (program == program_) return;
  program_ = program;
  gl_.glUseProgram(program);
}

// Remembers the last angle, so a run of shapes with the same rotation works out its sine and
// cosine once. The reference points at that single entry: a call with another angle changes what
// earlier callers hold.
const TGlRenderer::TRotation& TGlRenderer::RotationFor(float degrees) {
  if (degrees == rotation_.degrees) return rotation_;
  rotation_.degrees = degrees;
  const TTurn turn = TurnOf(degrees);
  rotation_.c = turn.cosr;
  rotation_.s = turn.sinr;
  return rotation_;
}

void TGlRenderer::ApplyBlend(int blend) {
  if (blend == appliedBlend_) return;
  appliedBlend_ = blend;
  if (blend == kAlphaBlend) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    UseProgram(programs_[0]);
  } else if (blend == kSolidBlend) {
    glDisable(GL_BLEND);
    UseProgram(programs_[0]);
  } else {  // mask
    // The mask needs no blending, since its shader discards the pixels that are to stay as they
    // were.
    glDisable(GL_BLEND);
    UseProgram(programs_[1]);
  }
}

// Comes before the PushQuad it prepares, as it decides which batch those vertices join. Texture 0
// means untextured; such a quad fits beside any texture because its negative coordinates make the
// shader ignore the sample, so image, rectangle, image with one texture and mode stays a single
// draw call.
void TGlRenderer::BeginQuad(GLuint texture, int blend, const std::shared_ptr<void>* owner, bool plain) {
  const size_t open = vertices_.size() - batchFirst_;
  const bool textureClash = texture != 0 && batchTexture_ != 0 && texture != batchTexture_;
  // The limit is in vertices, 16384 * 4 = 65536, which is as far as the index buffer reaches.
  const bool fits = open > 0 && !textureClash && open < static_cast<size_t>(kMaxBatchQuads) * 4;
  // A plain quad joins an open batch of its own mode rather than split it,
  // and goes unblended otherwise.
  if (plain && blend != kSolidBlend && !(fits && batchBlend_ == blend)) blend = kSolidBlend;
  // An opaque alpha-blended quad after a solid batch has just been turned solid, so it joins that
  // batch instead of closing it.
  if (open > 0 && (!fits || blend != batchBlend_)) CloseBatch();
  batchBlend_ = blend;
  // The first textured quad gives the batch its texture. The owner is held along with it, so the
  // texture outlives its image if that is freed before the batch is sent.
  if (texture != 0 && batchTexture_ == 0) {
    batchTexture_ = texture;
    if (owner) batchOwner_ = *owner;
  }
}

void TGlRenderer::CloseBatch() {
  // Without open vertices there is nothing to record, so closing twice adds no empty op.
  if (vertices_.size() == batchFirst_) return;
  TOp op;
  op.blend = batchBlend_;
  op.texture = batchTexture_;
  op.first = batchFirst_;
  op.count = vertices_.size() - batchFirst_;
  ops_.push_back(op);
  // Compares with the last owner only, which is enough to keep a run of batches from one image to
  // a single entry. A repeat further back costs just one more reference.
  if (batchOwner_ && (textures_.empty() || textures_.back() != batchOwner_)) textures_.push_back(batchOwner_);
  batchOwner_.reset();
  batchFirst_ = vertices_.size();
  batchTexture_ = 0;
}

// Vectors keep their memory for the next frame. Dropping the owners may delete textures whose
// images are gone, so their context must still be current.
void TGlRenderer::ResetRecord() {
  vertices_.clear();
  ops_.clear();
  textures_.clear();
  batchOwner_.reset();
  batchTexture_ = 0;
  batchFirst_ = 0;
  submittedOps_ = 0;
}

void TGlRenderer::EndShape() {
  // With batching off a shape is sent at once. The frame then has submitted ops, and
  // FrameUnchanged reports it as changed.
  if (!batching_) Flush();
}

void TGlRenderer::Flush() {
  if (!ready_) return;
  CloseBatch();
  // Sent ops and their vertices stay in the record for the later comparison; the counter makes a
  // second flush in the same frame send only what is new.
  for (; submittedOps_ < ops_.size(); ++submittedOps_) Submit(ops_[submittedOps_]);
}

void TGlRenderer::Submit(const TOp& op) {
  if (op.clear) {
    const float r = op.red / 255.0f, g = op.green / 255.0f, b = op.blue / 255.0f;
    // glClear ignores the viewport but obeys the scissor box. So the whole window turns black
    // first, for the bars, and then only the picture's box gets the colour.
    if (viewportScaled_) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glEnable(GL_SCISSOR_TEST);
      glScissor(letterbox_.x, drawableHeight_ - letterbox_.y - letterbox_.height, letterbox_.width,
                letterbox_.height);
      glClearColor(r, g, b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    } else {
      glClearColor(r, g, b, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    return;
  }
  const int quads = static_cast<int>(op.count / 4);
  ApplyBlend(op.blend);
  // An untextured batch leaves the bound texture alone, since its shader result does not depend on
  // it.
  if (op.texture != 0 && op.texture != boundTexture_) {
    glBindTexture(GL_TEXTURE_2D, op.texture);
    boundTexture_ = op.texture;
  }
  const double before = statsTiming_ ? ThreadCpuMs() : 0;
  // The batch replaces the buffer's whole content, so its vertices start at 0 as the indices
  // expect: with first = 40 and count = 8, vertices 40 to 47 become 0 to 7, drawn with 12 indices.
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(op.count * sizeof(TVertex)), vertices_.data() + op.first,
                   GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
  if (statsTiming_) stats_.driverCpuMs += ThreadCpuMs() - before;
  ++stats_.drawCalls;
  stats_.quads += quads;
}

bool TGlRenderer::FrameUnchanged() {
  if (!ready_) return false;
  // Brings the last shapes into the ops, so that their texture and blend mode are compared too.
  CloseBatch();
  // Only a frame that starts with a clear is told by its record alone.
  if (invalid_ || submittedOps_ != 0 || ops_.empty() || !ops_.front().clear) return false;
  // Textures are never changed once made, and the record on the screen
  // keeps its own alive: an equal name is an equal texture.
  return ops_ == shownOps_ && vertices_.size() == shownVertices_.size() &&
         std::memcmp(vertices_.data(), shownVertices_.data(), vertices_.size() * sizeof(TVertex)) == 0;
}

// The record of the shown frame is left alone, so the next frame is again compared with what is
// really on the screen.
void TGlRenderer::SkipFrame() {
  ResetRecord();
  ++stats_.framesSkipped;
}

void TGlRenderer::FrameShown() {
  CloseBatch();
  // Swapping hands the new record over without a copy and lets both sides reuse their memory. The
  // older record lands in the working members, where ResetRecord clears it and gives up its
  // textures.
  ops_.swap(shownOps_);
  vertices_.swap(shownVertices_);
  textures_.swap(shownTextures_);
  ResetRecord();
  invalid_ = false;
  ++stats_.framesDrawn;
}

// (ox, oy) is the point the quad turns about, and (lx, ly) its first corner measured from there
// before turning. Corners go round the edge, as the index pattern 0, 1, 2 and 2, 3, 0 requires.
void TGlRenderer::PushQuad(const TRotation& rot, double ox, double oy, double lx, double ly, double w, double h,
                           float u0, float v0, float u1, float v1, const TQuadColour& colour) {
  const double xs[4] = {lx, lx + w, lx + w, lx};
  const double ys[4] = {ly, ly, ly + h, ly + h};
  const float us[4] = {u0, u1, u1, u0};
  const float vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) {
    TVertex v;
    // With c = 0 and s = 1, a corner 10 to the right of the pivot lands 10 below it, as y points
    // down.
    v.x = static_cast<float>(ox + xs[k] * rot.c - ys[k] * rot.s);
    v.y = static_cast<float>(oy + xs[k] * rot.s + ys[k] * rot.c);
    v.u = us[k];
    v.v = vs[k];
    v.r = colour.r;
    v.g = colour.g;
    v.b = colour.b;
    v.a = colour.a;
    vertices_.push_back(v);
  }
}

// Takes whole pixels and no rotation. The coordinate -1 at each corner stays below 0 across the
// quad, which the shader reads as white.
void TGlRenderer::PushPixelRect(int x, int y, int w, int h, const TQuadColour& colour) {
  static const TRotation kNone;
  PushQuad(kNone, x, y, 0, 0, w, h, -1.0f, -1.0f, -1.0f, -1.0f, colour);
}

void TGlRenderer::Clear(uint8_t red, uint8_t green, uint8_t blue) {
  if (!ready_) return;
  // Without this, quads drawn before the clear could share a batch with later ones and appear on
  // top of it.
  CloseBatch();
  // A clear hides everything before it: what is not yet sent need not be,
  // and the record starts afresh unless part of it is on its way.
  if (submittedOps_ == 0 || submittedOps_ == ops_.size()) ResetRecord();
  TOp op;
  op.clear = true;
  op.red = red;
  op.green = green;
  op.blue = blue;
  ops_.push_back(op);
}

void TGlRenderer::FillRect(const TDrawState& state, float x, float y, float width, float height) {
  if (!ready_) return;
  const TQuadColour colour{state.red / 255.0f, state.green / 255.0f, state.blue / 255.0f, state.alpha};
  // An untextured quad counts as fully opaque texels, hence 255; only the drawing alpha decides
  // whether it can go unblended.
  BeginQuad(0, state.blend, nullptr, PlainQuad(state.blend, state.alpha, 255));
  PushQuad(RotationFor(state.rotation), x, y, 0, 0, width, height, -1.0f, -1.0f, -1.0f, -1.0f, colour);
  EndShape();
}

// Draws the pixels WalkLinePixels reports, not a GL line, so the choice of pixels does not depend
// on the driver. The pixels become upright rectangles even when the line is rotated.
void TGlRenderer::DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel) {
  if (!ready_) return;
  // The end point turns about the start point with the drawing rotation.
  const TRotation& rot = RotationFor(state.rotation);
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double ex = x1 + dx * rot.c - dy * rot.s, ey = y1 + dx * rot.s + dy * rot.c;
  const TQuadColour colour{state.red / 255.0f, state.green / 255.0f, state.blue / 255.0f, state.alpha};
  const bool plain = PlainQuad(state.blend, state.alpha, 255);
  BeginQuad(0, state.blend, nullptr, plain);

  // Pixels in a row or a column become one quad.
  int runX = 0, runY = 0, runW = 0, runH = 0;
  // A single pixel may grow along a row or a column, in either direction; from two pixels on it
  // keeps that direction. For (3,5), (4,5), (5,5), (5,6) the last pixel fits neither test, so a
  // 3x1 quad at (3,5) goes out and a new run starts at (5,6).
  auto plot = [&](int px, int py) {
    if (runW > 0) {
      if (runH == 1 && py == runY && (px == runX - 1 || px == runX + runW)) {
        runX = std::min(runX, px);
        ++runW;
        return;
      }
      if (runW == 1 && px == runX && (py == runY - 1 || py == runY + runH)) {
        runY = std::min(runY, py);
        ++runH;
        return;
      }
      BeginQuad(0, state.blend, nullptr, plain);  // a batch holds at most kMaxBatchQuads
      PushPixelRect(runX, runY, runW, runH, colour);
    }
    runX = px;
    runY = py;
    runW = runH = 1;
  };
  WalkLinePixels(x1, y1, ex, ey, lastPixel, width_, height_, plot);
  // The walk ends with its last run still held back. A walk without pixels leaves runW at 0 and
  // adds nothing.
  if (runW > 0) {
    BeginQuad(0, state.blend, nullptr, plain);
    PushPixelRect(runX, runY, runW, runH, colour);
  }
  EndShape();
}

// Returns the image's texture for this display, building it at first use or after a change of
// generation. The image owns the result, so the pointer holds only as long as the image keeps it.
TGlRenderer::TTexture* TGlRenderer::TextureFor(const TImage& image) {
  if (image.backendTexture && image.backendGeneration == generation_) {
    return static_cast<TTexture*>(image.backendTexture.get());
  }
  auto texture = std::make_shared<TTexture>();
  texture->generation = generation_;
  texture->frameWidth = image.width;
  texture->frameHeight = image.height;
  const int w = image.width, h = image.height;
  const int cellW = w + 2, cellH = h + 2;
  const size_t frameBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  // An image that is empty or too large still gets a texture object, only without pages, so the
  // work is not tried again at the next draw.
  const bool drawable = w > 0 && h > 0 && cellW <= maxTextureSize_ && cellH <= maxTextureSize_;
  const int frames = image.FrameCount();
  // With 34x34 cells and a limit of 2048, 60 cells fit each way, which makes 3600 frames a page;
  // further frames go to more pages.
  const int perPage = drawable ? (maxTextureSize_ / cellW) * (maxTextureSize_ / cellH) : 0;
  texture->minAlpha.assign(static_cast<size_t>(frames), 0);
  for (int f = 0; drawable && f < frames; ++f) {
    const std::vector<uint8_t>& src = image.frames[static_cast<size_t>(f)];
    // A frame with too few bytes keeps the lowest alpha 0, so PlainQuad does not let its
    // transparent cell be drawn unblended.
    if (src.size() < frameBytes) continue;
    uint8_t low = 255;
    for (size_t i = 3; i < frameBytes; i += 4) low = std::min(low, src[i]);
    texture->minAlpha[static_cast<size_t>(f)] = low;
  }
  std::vector<uint8_t> pixels;
  for (int first = 0; drawable && first < frames; first += perPage) {
    TTexture::Page page;
    page.firstFrame = first;
    page.frameCount = std::min(perPage, frames - first);
    const int maxColumns = maxTextureSize_ / cellW;
    // Aims at a roughly square page. Ten frames in 34x66 cells give sqrt(10 * 66 / 34) = 4.4, so 5
    // columns and 2 rows, a page of 170x132.
    int columns = static_cast<int>(std::ceil(std::sqrt(page.frameCount * static_cast<double>(cellH) / cellW)));
    columns = std::clamp(columns, 1, std::min(maxColumns, page.frameCount));
    const int rows = (page.frameCount + columns - 1) / columns;
    page.columns = columns;
    page.width = columns * cellW;
    page.height = rows * cellH;
    pixels.assign(static_cast<size_t>(page.width) * static_cast<size_t>(page.height) * 4, 0);
    for (int i = 0; i < page.frameCount; ++i) {
      const std::vector<uint8_t>& src = image.frames[static_cast<size_t>(first + i)];
      if (src.size() < frameBytes) continue;  // a damaged frame stays transparent
      const int ox = (i % columns) * cellW, oy = (i / columns) * cellH;
      // Runs one row beyond the frame at either end, and the clamp repeats the nearest real row
      // there. When a rotated or fractional position samples just past the edge, it meets the
      // frame's own colour and not a neighbour's.
      for (int y = -1; y <= h; ++y) {
        const int sy = std::clamp(y, 0, h - 1);
        const uint8_t* row = src.data() + static_cast<size_t>(sy) * w * 4;
        uint8_t* dst = pixels.data() + (static_cast<size_t>(oy + y + 1) * page.width + ox) * 4;
        std::memcpy(dst + 4, row, static_cast<size_t>(w) * 4);
        // The first and last pixel of the row are repeated into the side borders; on the two extra
        // rows this fills the corners as well.
        std::memcpy(dst, row, 4);
        std::memcpy(dst + (static_cast<size_t>(w) + 1) * 4, row + (static_cast<size_t>(w) - 1) * 4, 4);
      }
    }
    glGenTextures(1, &page.id);
    glBindTexture(GL_TEXTURE_2D, page.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.width, page.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ++stats_.textureUploads;
    texture->pages.push_back(page);
  }
  // The pending batch may still use the texture bound before.
  boundTexture_ = ~GLuint{0};
  // Stored in the image even though it is passed as const: it is a cache, and its generation tells
  // later calls whether it still fits the display.
  image.backendTexture = texture;
  image.backendGeneration = generation_;
  return texture.get();
}

void TGlRenderer::DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y) {
  if (!ready_ || !image.HasFrame(frame)) return;
  TTexture* texture = TextureFor(image);
  GLuint id = 0;
  float u0, v0, u1, v1;
  // Leaves before BeginQuad, so an image that cannot be drawn does not disturb the open batch.
  if (!texture->Locate(frame, &id, &u0, &v0, &u1, &v1)) return;
  const TQuadColour colour{state.red / 255.0f, state.green / 255.0f, state.blue / 255.0f, state.alpha};
  BeginQuad(id, state.blend, &image.backendTexture,
            PlainQuad(state.blend, state.alpha, texture->minAlpha[static_cast<size_t>(frame)]));
  // The handle is the point placed at (x, y) and turned about. A 32 pixel wide image with handleX
  // 16 drawn at x = 100 covers 84 to 116 when not rotated.
  PushQuad(RotationFor(state.rotation), x, y, -static_cast<double>(image.handleX), -static_cast<double>(image.handleY),
           image.width, image.height, u0, v0, u1, v1, colour);
  EndShape();
}

void TGlRenderer::DrawText(const TDrawState& state, const std::string& text, float x, float y) {
  if (!ready_ || text.empty()) return;
  const TImageRef& font = FontImage();
  if (!font) return;
  TTexture* texture = TextureFor(*font);
  const TQuadColour colour{state.red / 255.0f, state.green / 255.0f, state.blue / 255.0f, state.alpha};
  const TRotation& rot = RotationFor(state.rotation);
  for (size_t i = 0; i < text.size(); ++i) {
    int code = static_cast<unsigned char>(text[i]);
    // Text is taken byte by byte, so a character of several bytes outside the font's range shows
    // as that many question marks.
    if (code < kFontFirstChar || code >= kFontFirstChar + kFontGlyphCount) code = '?';
    GLuint id = 0;
    float u0, v0, u1, v1;
    if (!texture->Locate(code - kFontFirstChar, &id, &u0, &v0, &u1, &v1)) continue;
    BeginQuad(id, state.blend, &font->backendTexture,
              PlainQuad(state.blend, state.alpha, texture->minAlpha[static_cast<size_t>(code - kFontFirstChar)]));
    // The glyph's offset is given before turning, so the whole line rotates about (x, y) and not
    // each letter about itself.
    PushQuad(rot, x, y, static_cast<double>(i) * kFontCellWidth, 0, kFontCellWidth, kFontCellHeight, u0, v0, u1, v1,
             colour);
  }
  EndShape();
}

void TGlRenderer::ComposeFrame() {
  if (!ready_) return;
  Flush();
  // Without an offscreen target the picture is already in the back buffer, scaled by the viewport
  // if need be.
  if (!fbo_) return;
  // The copy must replace what is below: blending would let alpha values left in the offscreen
  // texture darken the picture.
  ApplyBlend(kSolidBlend);
  if (sharpScale_) UseProgram(programs_[kSharpProgram]);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth_, drawableHeight_);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawPictureQuad();
  // The next shape chooses its program again.
  appliedBlend_ = -1;
  BindPictureTarget();
}

// The picture into its box on the drawable, top row first. The offscreen
// target's first row is the picture's bottom, so its top is v = 1.
void TGlRenderer::DrawPictureQuad() {
  const TQuadColour white{1, 1, 1, 1};
  static const TRotation kNone;
  // Positions are in drawable pixels for this one quad; BindPictureTarget sets the picture's scale
  // again afterwards.
  SetScale(2.0f / static_cast<float>(drawableWidth_), 2.0f / static_cast<float>(drawableHeight_));
  glBindTexture(GL_TEXTURE_2D, fboTexture_);
  // Its quad goes after the frame's record and leaves it as it was.
  const size_t mark = vertices_.size();
  PushQuad(kNone, letterbox_.x, letterbox_.y, 0, 0, letterbox_.width, letterbox_.height, 0.0f, 1.0f, 1.0f, 0.0f,
           white);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(4 * sizeof(TVertex)), vertices_.data() + mark,
                   GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  // glBufferData has copied the four vertices by now, so they can go, and the record compares as
  // if they had not been there.
  vertices_.resize(mark);
  // The texture is about to be drawn into again, and sampling a texture while it is the target is
  // undefined in OpenGL.
  glBindTexture(GL_TEXTURE_2D, 0);
  boundTexture_ = 0;
}

bool TGlRenderer::ReadPicture(std::vector<uint8_t>* rgba) {
  if (!ready_) return false;
  Flush();
  // Without an offscreen target a scaled picture cannot be read pixel for pixel.
  if (viewportScaled_) return false;
  // With an offscreen target its framebuffer is the one bound, and reading comes from there;
  // otherwise the frame still sits in the back buffer, so this belongs before the swap.
  if (!fbo_) glReadBuffer(GL_BACK);
  std::vector<uint8_t> raw(static_cast<size_t>(width_) * height_ * 4);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba->resize(raw.size());
  const size_t rowBytes = static_cast<size_t>(width_) * 4;
  // GL delivers the bottom row first. In a picture 480 high, row 0 of the result comes from row
  // 479 of the raw data.
  for (int row = 0; row < height_; ++row) {
    std::memcpy(rgba->data() + static_cast<size_t>(row) * rowBytes,
                raw.data() + static_cast<size_t>(height_ - 1 - row) * rowBytes, rowBytes);
  }
  // Blending leaves varying alpha in the target, or the window may have none; the picture itself
  // counts as opaque.
  for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  return true;
}

// Reads the window as it will be shown, bars included. With an offscreen target, ComposeFrame has
// to run first to put the picture there, and the swap must not have happened yet, as it leaves the
// back buffer undefined.
bool TGlRenderer::ReadDrawable(std::vector<uint8_t>* rgba, int* width, int* height) {
  if (!ready_) return false;
  Flush();
  if (fbo_) gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  std::vector<uint8_t> raw(static_cast<size_t>(drawableWidth_) * drawableHeight_ * 4);
  glReadPixels(0, 0, drawableWidth_, drawableHeight_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // Later shapes expect the picture's target to be bound, so it is put back; the viewport was not
  // touched.
  if (fbo_) gl_.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  rgba->resize(raw.size());
  const size_t rowBytes = static_cast<size_t>(drawableWidth_) * 4;
  for (int row = 0; row < drawableHeight_; ++row) {
    std::memcpy(rgba->data() + static_cast<size_t>(row) * rowBytes,
                raw.data() + static_cast<size_t>(drawableHeight_ - 1 - row) * rowBytes, rowBytes);
  }
  for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  *width = drawableWidth_;
  *height = drawableHeight_;
  return true;
}

// Counts run from one call to the next: taking them sets them to zero, so two readers would each
// see only a part.
TSdlFrameStats TGlRenderer::TakeStats() {
  TSdlFrameStats s = stats_;
  stats_ = TSdlFrameStats();
  return s;
}
