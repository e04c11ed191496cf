// Pictures: PNG decoding with libpng, sheets cut row by row, handles, and
// the pixel-exact frame collision test (bit masks for quarter turns, a
// per-pixel walk for other angles and scales).
#include "platform/image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/stream.h"

namespace {

// ------------------------------------------------------------------ decoding

constexpr png_uint_32 kMaxSide = 16384;
// Deflate cannot expand data more than about 1032 times.
constexpr uint64_t kMaxInflation = 1032;
constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

struct TPngReader {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* reader = static_cast<TPngReader*>(png_get_io_ptr(png));
  if (reader->size - reader->pos < n) png_error(png, "data cut short");
  std::memcpy(out, reader->data + reader->pos, n);
  reader->pos += n;
}

[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct TPngOutput {
  int width = 0, height = 0;
  std::vector<uint8_t>* rgba = nullptr;
  std::vector<png_bytep> rows;
};

// Only trivially destructible locals here: libpng leaves by longjmp.
bool DecodeWithLibpng(png_structp png, png_infop info, TPngReader* reader, TPngOutput* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadPngBytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  // The image data must be something the file's bytes could inflate to.
  uint64_t rawBytes = static_cast<uint64_t>(height) * (static_cast<uint64_t>(png_get_rowbytes(png, info)) + 1);
  if (rawBytes > static_cast<uint64_t>(reader->size) * kMaxInflation + 4096) return false;

  png_set_expand(png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;

  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->rgba->assign(static_cast<size_t>(width) * height * 4, 0);
  out->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) out->rows[y] = out->rgba->data() + static_cast<size_t>(y) * width * 4;
  png_read_image(png, out->rows.data());
  png_read_end(png, nullptr);
  return true;
}

// -------------------------------------------------------------- collision

// One bit per pixel, set where alpha >= 128; bit x of a row is pixel x.
struct TBitMask {
  int width = 0, height = 0, words = 0;
  std::vector<uint64_t> bits;
  const uint64_t* Row(int y) const { return bits.data() + static_cast<size_t>(y) * words; }
  // 64 bits of a row from bit `at` on (pixels past the row read as 0).
  uint64_t Bits64(int y, int at) const {
    const uint64_t* row = Row(y);
    int word = at >> 6, shift = at & 63;
    if (word >= words) return 0;
    uint64_t v = row[word] >> shift;
    if (shift != 0 && word + 1 < words) v |= row[word + 1] << (64 - shift);
    return v;
  }
};

bool Solid(const TImage& image, int frame, int x, int y) { return image.Alpha(frame, x, y) >= 128; }

// The frame turned clockwise by `turns` quarter turns, as drawn.
std::shared_ptr<const TBitMask> BuildMask(const TImage& image, int frame, int turns) {
  auto mask = std::make_shared<TBitMask>();
  const int w = image.width, h = image.height;
  const bool swap = turns % 2 == 1;
  mask->width = swap ? h : w;
  mask->height = swap ? w : h;
  mask->words = (mask->width + 63) / 64;
  mask->bits.assign(static_cast<size_t>(mask->words) * mask->height, 0);
  for (int my = 0; my < mask->height; ++my) {
    for (int mx = 0; mx < mask->width; ++mx) {
      int fx = mx, fy = my;
      switch (turns) {
        case 1: fx = my; fy = h - 1 - mx; break;
        case 2: fx = w - 1 - mx; fy = h - 1 - my; break;
        case 3: fx = w - 1 - my; fy = mx; break;
        default: break;
      }
      if (Solid(image, frame, fx, fy)) {
        mask->bits[static_cast<size_t>(my) * mask->words + (mx >> 6)] |= uint64_t{1} << (mx & 63);
      }
    }
  }
  return mask;
}

struct TCollisionCache {
  std::vector<std::array<std::shared_ptr<const TBitMask>, 4>> masks;  // per frame, per quarter turn
};

const TBitMask& MaskFor(const TImage& image, int frame, int turns) {
  // The image holds the cache; a plain pointer to it saves two reference counts a call.
  auto* cache = static_cast<TCollisionCache*>(image.collisionCache.get());
  if (!cache || cache->masks.size() != image.frames.size()) {
    auto fresh = std::make_shared<TCollisionCache>();
    fresh->masks.resize(image.frames.size());
    cache = fresh.get();
    image.collisionCache = std::move(fresh);
  }
  auto& slot = cache->masks[static_cast<size_t>(frame)][static_cast<size_t>(turns)];
  if (!slot) slot = BuildMask(image, frame, turns);
  return *slot;
}

// Where the turned mask's top-left pixel lies on the screen, found from one
// screen pixel of the frame so that it agrees with TFrameTransform::Map.
bool MaskOrigin(const TFrameTransform& t, int* originX, int* originY) {
  double cx = t.width * 0.5 - t.hx, cy = t.height * 0.5 - t.hy;
  double centreX = t.px + cx * t.cosr - cy * t.sinr, centreY = t.py + cx * t.sinr + cy * t.cosr;
  constexpr double kFar = 1 << 29;  // beyond this the plain walk decides
  if (!(std::fabs(centreX) < kFar && std::fabs(centreY) < kFar)) return false;
  int baseX = static_cast<int>(std::floor(centreX)), baseY = static_cast<int>(std::floor(centreY));
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      int X = baseX + dx, Y = baseY + dy, fx = 0, fy = 0;
      if (!t.Map(X, Y, &fx, &fy)) continue;
      int mx = fx, my = fy;
      switch (t.quarterTurns) {
        case 1: mx = t.height - 1 - fy; my = fx; break;
        case 2: mx = t.width - 1 - fx; my = t.height - 1 - fy; break;
        case 3: mx = fy; my = t.width - 1 - fx; break;
        default: break;
      }
      *originX = X - mx;
      *originY = Y - my;
      return true;
    }
  }
  return false;
}

// A rotation that is one of the four quarter turns as given (no wrapping),
// or -1.
int QuarterTurnsOf(float rotation) {
  if (rotation == 0.0f) return 0;
  if (rotation == 90.0f) return 1;
  if (rotation == 180.0f) return 2;
  if (rotation == 270.0f) return 3;
  return -1;
}

// A coordinate within 2^20 of the origin on a grid of 2^-20: every sum the
// pixel mapping forms from such values is exact in double precision.
bool OnFineGrid(double v) {
  if (!(std::fabs(v) < 0x1p20)) return false;
  const double scaled = v * 0x1p20;
  return scaled == static_cast<double>(static_cast<int64_t>(scaled));
}

// MaskOrigin worked out in closed form. With exact sums a screen pixel X
// maps to frame column floor(X + 0.5 - x + handleX) (and so on for the other
// turns), and the origin follows without trying pixels. Where the sums might
// round, false: MaskOrigin decides.
bool QuickMaskOrigin(const TImage& image, float x, float y, int turns, int* originX, int* originY) {
  const double px = x, py = y, hx = image.handleX, hy = image.handleY;
  if (!OnFineGrid(px) || !OnFineGrid(py) || !OnFineGrid(hx) || !OnFineGrid(hy)) return false;
  const int w = image.width, h = image.height;
  // floor, for the small values that reach here
  auto f = [](double v) {
    const int i = static_cast<int>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
  };
  switch (turns) {
    case 0:
      *originX = -f(0.5 - px + hx);
      *originY = -f(0.5 - py + hy);
      return true;
    case 1:
      *originX = 1 - h + f(hy - 0.5 + px);
      *originY = -f(0.5 - py + hx);
      return true;
    case 2:
      *originX = 1 - w + f(hx - 0.5 + px);
      *originY = 1 - h + f(hy - 0.5 + py);
      return true;
    case 3:
      *originX = -f(0.5 - px + hy);
      *originY = 1 - w + f(hx - 0.5 + py);
      return true;
    default:
      return false;
  }
}

bool MasksOverlap(const TBitMask& a, int ax, int ay, const TBitMask& b, int bx, int by) {
  int left = std::max(ax, bx), right = std::min(ax + a.width, bx + b.width);
  int top = std::max(ay, by), bottom = std::min(ay + a.height, by + b.height);
  if (left >= right || top >= bottom) return false;
  if (a.words == 1 && b.words == 1) {
    // Rows of at most 64 pixels: one word each, both shifted so that bit 0
    // is the overlap's left column.
    const int shiftA = left - ax, shiftB = left - bx, n = right - left;
    const uint64_t keep = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const uint64_t* rowA = a.bits.data() + (top - ay);
    const uint64_t* rowB = b.bits.data() + (top - by);
    for (int i = 0, rows = bottom - top; i < rows; ++i) {
      if ((rowA[i] >> shiftA) & (rowB[i] >> shiftB) & keep) return true;
    }
    return false;
  }
  for (int Y = top; Y < bottom; ++Y) {
    for (int X = left; X < right; X += 64) {
      int n = std::min(64, right - X);
      uint64_t keep = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
      if (a.Bits64(Y - ay, X - ax) & b.Bits64(Y - by, X - bx) & keep) return true;
    }
  }
  return false;
}

bool FramesOverlapPerPixel(const TImage& a, int frameA, const TFrameTransform& ta, const TImage& b, int frameB,
                           const TFrameTransform& tb) {
  int left = std::max(ta.x0, tb.x0), right = std::min(ta.x1, tb.x1);
  int top = std::max(ta.y0, tb.y0), bottom = std::min(ta.y1, tb.y1);
  for (int Y = top; Y < bottom; ++Y) {
    for (int X = left; X < right; ++X) {
      int fx = 0, fy = 0;
      if (!ta.Map(X, Y, &fx, &fy) || !Solid(a, frameA, fx, fy)) continue;
      if (tb.Map(X, Y, &fx, &fy) && Solid(b, frameB, fx, fy)) return true;
    }
  }
  return false;
}

int ClampToPixel(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);
  if (v > kLimit) return 1 << 30;
  return static_cast<int>(v);
}

}  // namespace

// ------------------------------------------------------------------- TImage

uint32_t TImage::PixelRGBA(int frame, int x, int y) const {
  if (!HasFrame(frame) || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::vector<uint8_t>& f = frames[static_cast<size_t>(frame)];
  size_t i = (static_cast<size_t>(y) * width + x) * 4;
  if (i + 3 >= f.size()) return 0;
  return (uint32_t{f[i]} << 24) | (uint32_t{f[i + 1]} << 16) | (uint32_t{f[i + 2]} << 8) | f[i + 3];
}

uint8_t TImage::Alpha(int frame, int x, int y) const { return static_cast<uint8_t>(PixelRGBA(frame, x, y) & 0xFF); }

bool DecodePNG(const unsigned char* data, size_t size, int* width, int* height, std::vector<uint8_t>* rgba) {
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !rgba) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  TPngReader reader{data, size, 0};
  std::vector<uint8_t> pixels;
  TPngOutput out;
  out.rgba = &pixels;
  bool ok = false;
  try {
    ok = DecodeWithLibpng(png, info, &reader, &out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  if (width) *width = out.width;
  if (height) *height = out.height;
  *rgba = std::move(pixels);
  return true;
}

TImageRef MakeImageFromRGBA(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return nullptr;
  auto image = std::make_shared<TImage>();
  image->width = width;
  image->height = height;
  image->frames.push_back(std::move(rgba));
  return image;
}

TImageRef LoadImageFile(const std::string& path, int flags) {
  (void)flags;  // only the default flags exist
  TStreamRef stream = OpenInputStream(path);
  if (!stream) return nullptr;
  int64_t size = stream->Size();
  if (size <= 0 || size > kMaxFileBytes) return nullptr;
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  int64_t got = stream->Read(bytes.data(), size);
  stream->Close();
  if (got != size) return nullptr;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  if (!DecodePNG(bytes.data(), bytes.size(), &width, &height, &rgba)) return nullptr;
  TImageRef image = MakeImageFromRGBA(width, height, std::move(rgba));
  if (image) image->source = path;
  return image;
}

TImageRef CutImageSheet(const TImage& picture, int cellWidth, int cellHeight, int firstCell, int count) {
  if (cellWidth <= 0 || cellHeight <= 0 || firstCell < 0 || count < 0 || !picture.HasFrame(0)) return nullptr;
  const int columns = picture.width / cellWidth, rows = picture.height / cellHeight;
  const int64_t cells = int64_t{columns} * rows;
  if (int64_t{firstCell} + count > cells) return nullptr;
  auto sheet = std::make_shared<TImage>();
  sheet->width = cellWidth;
  sheet->height = cellHeight;
  sheet->source = picture.source;
  const std::vector<uint8_t>& whole = picture.frames[0];
  for (int n = firstCell; n < firstCell + count; ++n) {
    const int left = (n % columns) * cellWidth, top = (n / columns) * cellHeight;
    std::vector<uint8_t> cell(static_cast<size_t>(cellWidth) * cellHeight * 4);
    for (int y = 0; y < cellHeight; ++y) {
      const uint8_t* from = whole.data() + (static_cast<size_t>(top + y) * picture.width + left) * 4;
      std::memcpy(cell.data() + static_cast<size_t>(y) * cellWidth * 4, from, static_cast<size_t>(cellWidth) * 4);
    }
    sheet->frames.push_back(std::move(cell));
  }
  return sheet;
}

TImageRef LoadImageSheet(const std::string& path, int cellWidth, int cellHeight, int firstCell, int count,
                         int flags) {
  TImageRef picture = LoadImageFile(path, flags);
  if (!picture) return nullptr;
  return CutImageSheet(*picture, cellWidth, cellHeight, firstCell, count);
}

void CenterImageHandle(const TImageRef& image) {
  if (!image) return;
  image->handleX = static_cast<float>(image->width * 0.5);
  image->handleY = static_cast<float>(image->height * 0.5);
}

void SetImageHandle(const TImageRef& image, float x, float y) {
  if (!image) return;
  image->handleX = x;
  image->handleY = y;
}

// --------------------------------------------------------- TFrameTransform

TFrameTransform::TFrameTransform(int w, int h, float handleX, float handleY, float x, float y, float rotation,
                                 float xscale, float yscale)
    : width(w), height(h), px(x), py(y), hx(handleX), hy(handleY), sx(xscale), sy(yscale) {
  double degrees = std::isfinite(rotation) ? std::fmod(static_cast<double>(rotation), 360.0) : 0.0;
  if (degrees < 0) degrees += 360.0;
  // Quarter turns get exact factors, so their pixels line up exactly.
  if (degrees == 0.0) {
    cosr = 1; sinr = 0; quarterTurns = 0;
  } else if (degrees == 90.0) {
    cosr = 0; sinr = 1; quarterTurns = 1;
  } else if (degrees == 180.0) {
    cosr = -1; sinr = 0; quarterTurns = 2;
  } else if (degrees == 270.0) {
    cosr = 0; sinr = -1; quarterTurns = 3;
  } else {
    const double radians = degrees * (3.14159265358979323846 / 180.0);
    cosr = std::cos(radians);
    sinr = std::sin(radians);
    quarterTurns = -1;
  }
  if (w <= 0 || h <= 0 || sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy) ||
      !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(hx) || !std::isfinite(hy)) {
    return;  // covers nothing
  }
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (int corner = 0; corner < 4; ++corner) {
    double fx = ((corner & 1) ? w : 0) - hx, fy = ((corner & 2) ? h : 0) - hy;
    fx *= sx;
    fy *= sy;
    double X = px + fx * cosr - fy * sinr, Y = py + fx * sinr + fy * cosr;
    minX = std::min(minX, X);
    maxX = std::max(maxX, X);
    minY = std::min(minY, Y);
    maxY = std::max(maxY, Y);
  }
  // A pixel belongs when its centre lies inside: one spare pixel each side.
  x0 = ClampToPixel(std::floor(minX - 0.5) - 1);
  y0 = ClampToPixel(std::floor(minY - 0.5) - 1);
  x1 = ClampToPixel(std::ceil(maxX) + 1);
  y1 = ClampToPixel(std::ceil(maxY) + 1);
}

bool TFrameTransform::Map(int X, int Y, int* fx, int* fy) const {
  if (X < x0 || X >= x1 || Y < y0 || Y >= y1) return false;
  const double dx = (X + 0.5) - px, dy = (Y + 0.5) - py;
  const double u = (dx * cosr + dy * sinr) / sx + hx;
  const double v = (dy * cosr - dx * sinr) / sy + hy;
  if (!(u >= 0 && u < width && v >= 0 && v < height)) return false;
  *fx = static_cast<int>(u);
  *fy = static_cast<int>(v);
  return true;
}

// --------------------------------------------------------------- collision

int ImageFramesCollide(const TImageRef& image1, float x1, float y1, int frame1, float rotation1, float xscale1,
                       float yscale1, const TImageRef& image2, float x2, float y2, int frame2, float rotation2,
                       float xscale2, float yscale2) {
  if (!image1 || !image2 || !image1->HasFrame(frame1) || !image2->HasFrame(frame2)) return 0;
  const TImage& a = *image1;
  const TImage& b = *image2;
  // Unscaled quarter turns at ordinary places: the masks alone decide.
  if (xscale1 == 1.0f && yscale1 == 1.0f && xscale2 == 1.0f && yscale2 == 1.0f && a.width > 0 && a.height > 0 &&
      b.width > 0 && b.height > 0) {
    const int turnsA = QuarterTurnsOf(rotation1), turnsB = QuarterTurnsOf(rotation2);
    int ax = 0, ay = 0, bx = 0, by = 0;
    if (turnsA >= 0 && turnsB >= 0 && QuickMaskOrigin(a, x1, y1, turnsA, &ax, &ay) &&
        QuickMaskOrigin(b, x2, y2, turnsB, &bx, &by)) {
      return MasksOverlap(MaskFor(a, frame1, turnsA), ax, ay, MaskFor(b, frame2, turnsB), bx, by) ? 1 : 0;
    }
  }
  TFrameTransform ta(a.width, a.height, a.handleX, a.handleY, x1, y1, rotation1, xscale1, yscale1);
  TFrameTransform tb(b.width, b.height, b.handleX, b.handleY, x2, y2, rotation2, xscale2, yscale2);
  if (std::max(ta.x0, tb.x0) >= std::min(ta.x1, tb.x1) || std::max(ta.y0, tb.y0) >= std::min(ta.y1, tb.y1)) return 0;

  const bool unitA = xscale1 == 1.0f && yscale1 == 1.0f, unitB = xscale2 == 1.0f && yscale2 == 1.0f;
  if (unitA && unitB && ta.quarterTurns >= 0 && tb.quarterTurns >= 0) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    if (MaskOrigin(ta, &ax, &ay) && MaskOrigin(tb, &bx, &by)) {
      return MasksOverlap(MaskFor(a, frame1, ta.quarterTurns), ax, ay, MaskFor(b, frame2, tb.quarterTurns), bx, by)
                 ? 1
                 : 0;
    }
  }
  return FramesOverlapPerPixel(a, frame1, ta, b, frame2, tb) ? 1 : 0;
}
