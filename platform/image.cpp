// Pictures: PNG decoding with libpng, sheets cut row by row, handles.
#include "platform/image.h"

#include <png.h>

#include <cstring>

#include "platform/stream.h"

namespace {

// ------------------------------------------------------------------ decoding

constexpr png_uint_32 kMaxSide = 16384;
// Deflate cannot expand data more than about 1032 times.
constexpr uint64_t kMaxInflation = 1032;
// 256 MiB, or 268435456 bytes. LoadImageFile checks it before allocating its buffer.
constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

// A read position over bytes owned by the caller. pos never passes size, so size - pos cannot wrap
// below zero.
struct TPngReader {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* reader = static_cast<TPngReader*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding n to pos, which could overflow. With size 100 and
  // pos 90, a request for 20 fails. png_error does not return, so the copy below is not reached.
  if (reader->size - reader->pos < n) png_error(png, "data cut short");
  std::memcpy(out, reader->data + reader->pos, n);
  reader->pos += n;
}

// libpng requires that an error handler never returns. This one jumps back to the setjmp in
// DecodeWithLibpng and drops the message.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Lives in DecodePNG's frame, outside the function that longjmp abandons, so its vectors are still
// destroyed normally after an error.
struct TPngOutput {
  int width = 0, height = 0;
  std::vector<uint8_t>* rgba = nullptr;
  std::vector<png_bytep> rows;
};

// Only trivially destructible locals here: libpng leaves by longjmp.
bool DecodeWithLibpng(png_structp png, png_infop info, TPngReader* reader, TPngOutput* out) {
  // A libpng error further down resumes here with a nonzero value and becomes a plain false.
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
  // Checked before the pixel buffer is allocated. The 1 added to each row is its filter byte, and
  // 4096 gives tiny files some slack. A 1000-byte file may claim up to 1036096 bytes, so a 1000 x
  // 1000 RGBA header, needing 4001000, is refused.
  if (rawBytes > static_cast<uint64_t>(reader->size) * kMaxInflation + 4096) return false;

  // These transforms bring each colour type to 8-bit RGBA. They must be set before
  // png_read_update_info, which works out the new row size.
  png_set_expand(png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  // Pictures without transparency get an opaque alpha byte. Those with tRNS are left out because
  // the expansion above already gives them an alpha channel.
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The buffer below has four bytes per pixel; any other row size would make libpng write rows
  // that do not fit it.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;

  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->rgba->assign(static_cast<size_t>(width) * height * 4, 0);
  out->rows.resize(height);
  // The row pointers point into the buffer, so it must not be resized from here until reading
  // ends.
  for (png_uint_32 y = 0; y < height; ++y) out->rows[y] = out->rgba->data() + static_cast<size_t>(y) * width * 4;
  png_read_image(png, out->rows.data());
  // Reads through to the end of the file, so damage found after the pixels also rejects the
  // picture.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

// ------------------------------------------------------------------- TImage

uint32_t TImage::PixelRGBA(int frame, int x, int y) const {
  if (!HasFrame(frame) || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::vector<uint8_t>& f = frames[static_cast<size_t>(frame)];
  size_t i = (static_cast<size_t>(y) * width + x) * 4;
  // frames is a public field, so a buffer may be shorter than the size claims; such pixels read as
  // 0.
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
  // Decoding goes into a local buffer, so on failure the caller's outputs keep their old values.
  std::vector<uint8_t> pixels;
  TPngOutput out;
  out.rgba = &pixels;
  bool ok = false;
  // The pixel and row vectors can run out of memory. Catching that here lets the libpng structures
  // be freed below.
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
  // The buffer must match the size exactly: 2 x 3 pixels need 24 bytes.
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
  // Division drops partial cells: a picture 100 wide with cells of 32 has 3 columns, and the last
  // 4 pixels are ignored.
  const int columns = picture.width / cellWidth, rows = picture.height / cellHeight;
  const int64_t cells = int64_t{columns} * rows;
  // Added in 64 bits so that large arguments cannot overflow. It also guards the division in the
  // loop: with no columns there are no cells, so only a count of 0 passes and the loop does not
  // run.
  if (int64_t{firstCell} + count > cells) return nullptr;
  auto sheet = std::make_shared<TImage>();
  sheet->width = cellWidth;
  sheet->height = cellHeight;
  sheet->source = picture.source;
  const std::vector<uint8_t>& whole = picture.frames[0];
  for (int n = firstCell; n < firstCell + count; ++n) {
    // With 3 columns of 32 x 32 cells, cell 4 starts at left 32, top 32.
    const int left = (n % columns) * cellWidth, top = (n / columns) * cellHeight;
    std::vector<uint8_t> cell(static_cast<size_t>(cellWidth) * cellHeight * 4);
    for (int y = 0; y < cellHeight; ++y) {
      // A cell's rows lie a full picture width apart in the source, so they are copied one at a
      // time.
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
  // Odd sizes give a half-pixel handle: a width of 15 puts it at 7.5. Width is that of one frame,
  // so the handle suits every frame of a sheet.
  image->handleX = static_cast<float>(image->width * 0.5);
  image->handleY = static_cast<float>(image->height * 0.5);
}

void SetImageHandle(const TImageRef& image, float x, float y) {
  if (!image) return;
  image->handleX = x;
  image->handleY = y;
}
