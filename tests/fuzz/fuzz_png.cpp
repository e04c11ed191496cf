// Fuzz target: PNG decoding, whole pictures and sheets, over data registered
// as an embedded file. The last four bytes (after the picture's end, where a
// PNG decoder does not look) choose the sheet's cell size, first cell and
// count. A picture that loads must be consistent with its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image.h"
#include "platform/stream.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckFrames(const TImageRef& image, int width, int height) {
  Check(image->width == width && image->height == height);
  for (const auto& frame : image->frames) {
    Check(frame.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  if (DecodePNG(data, size, &width, &height, &rgba)) {
    Check(width > 0 && height > 0);
    Check(rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  }

  ClearEmbeddedFiles();
  RegisterEmbeddedFile("graphics/fuzz.png", data, size);
  if (TImageRef picture = LoadImageFile("incbin::graphics/fuzz.png")) {
    Check(picture->FrameCount() == 1);
    CheckFrames(picture, picture->width, picture->height);
  }

  int cellWidth = 32, cellHeight = 32, first = 0, count = 8;
  if (size >= 4) {
    const uint8_t* p = data + size - 4;
    cellWidth = p[0] % 65 - 1;  // -1 .. 63
    cellHeight = p[1] % 65 - 1;
    first = p[2] % 40 - 2;      // -2 .. 37
    count = p[3] % 40 - 2;
  }
  if (TImageRef sheet = LoadImageSheet("incbin::graphics/fuzz.png", cellWidth, cellHeight, first, count)) {
    Check(cellWidth > 0 && cellHeight > 0);
    Check(sheet->FrameCount() <= (count > 0 ? count : 0));
    CheckFrames(sheet, cellWidth, cellHeight);
    CenterImageHandle(sheet);
  }
  ClearEmbeddedFiles();
  return 0;
}
