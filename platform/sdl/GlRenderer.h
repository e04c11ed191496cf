// 2D drawing on OpenGL: a pixel-exact orthographic projection of the
// picture (pixel centres at +0.5), nearest sampling, rotation about the
// handle computed on the CPU, colour times texture, the three blend modes.
//
// Every shape becomes a quad in one vertex stream. Quads go out together in
// one draw call until the blend mode or the texture changes; untextured
// quads (rectangles, lines) join whatever texture is bound, so they never
// split a batch. Each image gets one texture per display holding all its
// frames, each frame with a one-pixel border copied from its edge so that
// neighbouring frames never bleed in.
//
// Drawing is recorded and goes to the driver at the end of the frame (or
// when the picture is read back). A frame whose record equals the one on the
// screen, quad for quad and state for state, need not be drawn again.
//
// Where a quad can drop no pixel and blend nothing in (an image frame with
// no texel below the mask threshold, fully opaque under alpha blending at
// full alpha), it is drawn without blending or discard: the same pixels for
// less work in a software driver.
//
// When the screen is not the picture's size (a full screen that could not
// switch modes) the picture is drawn into an offscreen target of its own
// size and scaled onto the screen at the end of the frame: by a whole
// number pixel for pixel, or to a fractional size "sharp bilinear" in one
// pass of a shader of its own (see Letterbox.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/sdl/FrameStats.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/Letterbox.h"

class TGlRenderer {
 public:
  TGlRenderer() = default;
  TGlRenderer(const TGlRenderer&) = delete;
  TGlRenderer& operator=(const TGlRenderer&) = delete;
  ~TGlRenderer();

  // Sets up over the current context: a picture of width x height shown on
  // a drawable of the given size. `generation` tags this display's textures.
  bool Init(int width, int height, int drawableWidth, int drawableHeight, uint64_t generation, std::string* error);
  // Frees the GL objects (the context must still be current).
  void Shutdown();
  bool Ready() const { return ready_; }

  void Clear(uint8_t red, uint8_t green, uint8_t blue);
  void FillRect(const TDrawState& state, float x, float y, float width, float height);
  void DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel);
  void DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y);
  void DrawText(const TDrawState& state, const std::string& text, float x, float y);

  // Sends what is recorded and not yet sent.
  void Flush();
  // At the end of a frame: true when the frame's record equals the one on
  // the screen and nothing of it has gone to the driver yet.
  bool FrameUnchanged();
  // The frame is not drawn: its record is dropped, the screen keeps its own.
  void SkipFrame();
  // After the swap: the frame's record is what the screen shows.
  void FrameShown();
  // The screen's contents may be gone (exposed, resized): the next frame is drawn.
  void Invalidate() { invalid_ = true; }
  // Flushes and puts the picture on the drawable (scaling it if needed);
  // called right before the swap.
  void ComposeFrame();

  // Reads the picture (rows top to bottom, RGBA) or, after ComposeFrame, the
  // whole drawable.
  bool ReadPicture(std::vector<uint8_t>* rgba);
  bool ReadDrawable(std::vector<uint8_t>* rgba, int* width, int* height);

  // false: every shape goes out in a draw call of its own (for comparison).
  void SetBatching(bool on) { batching_ = on; }
  // Measures the CPU time spent inside the draw calls (benchmarks).
  void SetDriverTiming(bool on) { statsTiming_ = on; }
  TSdlFrameStats TakeStats();
  const TLetterbox& Letterbox() const { return letterbox_; }
  bool Offscreen() const { return fbo_ != 0; }

 private:
  struct TVertex {
    float x, y, u, v, r, g, b, a;
  };
  struct TQuadColour {
    float r, g, b, a;
  };
  // One step of the frame's record: a clear, or a batch of quads
  // (vertices [first, first + count) of the frame's vertex array).
  struct TOp {
    bool clear = false;
    uint8_t red = 0, green = 0, blue = 0;
    int blend = 0;
    GLuint texture = 0;
    size_t first = 0, count = 0;
    bool operator==(const TOp&) const = default;
  };
  struct TRotation {
    float degrees = 0.0f;
    double c = 1.0, s = 0.0;
  };
  class TTexture;

  // `plain`: the quad drops and blends in nothing, so it may go out unblended.
  void BeginQuad(GLuint texture, int blend, const std::shared_ptr<void>* owner = nullptr, bool plain = false);
  void CloseBatch();
  void Submit(const TOp& op);
  void ResetRecord();
  // Quad from local corners (0,0)-(w,h) offset by (lx, ly), turned about the origin.
  void PushQuad(const TRotation& rot, double ox, double oy, double lx, double ly, double w, double h,
                float u0, float v0, float u1, float v1, const TQuadColour& colour);
  void PushPixelRect(int x, int y, int w, int h, const TQuadColour& colour);
  const TRotation& RotationFor(float degrees);
  TTexture* TextureFor(const TImage& image);
  void ApplyBlend(int blend);
  // The projection's scale, in both programs.
  void SetScale(float x, float y);
  void UseProgram(GLuint program);
  void BindPictureTarget();
  void DrawPictureQuad();
  void EndShape();

  TGlFunctions gl_;
  bool ready_ = false;
  int width_ = 0, height_ = 0, drawableWidth_ = 0, drawableHeight_ = 0;
  uint64_t generation_ = 0;
  TLetterbox letterbox_;
  bool viewportScaled_ = false;  // scaled without an offscreen target
  GLint maxTextureSize_ = 2048;

  // [0] draws as it comes (solid, alpha blending), [1] drops pixels of
  // alpha below one half (mask blending), [2] scales the picture to a
  // fractional size; program_ is the one in use.
  static constexpr int kProgramCount = 3, kSharpProgram = 2;
  GLuint programs_[kProgramCount] = {0, 0, 0};
  GLuint program_ = 0, vbo_ = 0, ibo_ = 0;
  GLint uScale_[kProgramCount] = {-1, -1, -1};
  GLuint fbo_ = 0, fboTexture_ = 0;
  bool sharpScale_ = false;  // the picture goes to a fractional size

  // The frame being recorded, and the one on the screen. The records hold
  // their textures, so no texture name they use can be given to another.
  std::vector<TVertex> vertices_, shownVertices_;
  std::vector<TOp> ops_, shownOps_;
  std::vector<std::shared_ptr<void>> textures_, shownTextures_;
  size_t submittedOps_ = 0;
  size_t batchFirst_ = 0;
  bool invalid_ = true;
  GLuint batchTexture_ = 0;
  std::shared_ptr<void> batchOwner_;
  int batchBlend_ = kMaskBlend;
  GLuint boundTexture_ = 0;
  int appliedBlend_ = -1;
  bool batching_ = true;
  bool statsTiming_ = false;
  TRotation rotation_;
  TSdlFrameStats stats_;
};
