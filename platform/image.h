// Pictures: PNG decoded to RGBA kept in memory, sheets cut into equal cells
// row by row, and the drawing handle. The frame collision test: collide.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"

class TImage : public Object {
 public:
  // Size of one frame in pixels (the whole picture for LoadImageFile, one
  // cell for LoadImageSheet).
  int width = 0;
  int height = 0;
  // Drawing handle: the point of a frame that lands on the position given to
  // DrawImageFrame, and the centre of rotation. Top-left (0, 0) by default.
  float handleX = 0.0f;
  float handleY = 0.0f;
  // One RGBA buffer (width * height * 4 bytes, rows top to bottom) per frame.
  std::vector<std::vector<uint8_t>> frames;
  // Where the picture came from (for recordings and messages).
  std::string source;

  int FrameCount() const { return static_cast<int>(frames.size()); }
  bool HasFrame(int frame) const { return frame >= 0 && frame < FrameCount(); }
  // RGBA of a pixel of a frame as 0xRRGGBBAA; 0 outside.
  uint32_t PixelRGBA(int frame, int x, int y) const;
  uint8_t Alpha(int frame, int x, int y) const;

  // Kept by the graphics backend: its texture for this image, valid for the
  // display generation it was made on.
  mutable std::shared_ptr<void> backendTexture;
  mutable uint64_t backendGeneration = 0;
  // Kept by ImageFramesCollide: solid-pixel masks built on first use.
  mutable std::shared_ptr<void> collisionCache;
};

using TImageRef = std::shared_ptr<TImage>;

// Image flags: -1 means the default flags. The game uses only the default.
inline constexpr int kDefaultImageFlags = -1;

// Loads a whole picture (one frame). Null when the path opens nothing or the
// data is not a PNG that decodes (damaged, cut, absurd sizes).
TImageRef LoadImageFile(const std::string& path, int flags = kDefaultImageFlags);
// Loads a picture and cuts it row by row into cells of cellWidth by
// cellHeight, keeping `count` cells from `firstCell` on. A strip narrower
// than a cell holds none; a count of 0 gives an image without frames.
// Null when the picture does not load, a cell size is not positive, or the
// cells asked for lie beyond the picture.
TImageRef LoadImageSheet(const std::string& path, int cellWidth, int cellHeight, int firstCell, int count,
                         int flags = kDefaultImageFlags);
// Same, from a picture already decoded (used by tests and the font).
TImageRef MakeImageFromRGBA(int width, int height, std::vector<uint8_t> rgba);
TImageRef CutImageSheet(const TImage& picture, int cellWidth, int cellHeight, int firstCell, int count);

// Handle to the centre of a frame (width * 0.5, height * 0.5). Null is ignored.
void CenterImageHandle(const TImageRef& image);
void SetImageHandle(const TImageRef& image, float x, float y);

// Decoding from memory (used by the loaders and the fuzz targets): RGBA8.
// false for data that is not a PNG that decodes, without allocating more
// than its header can justify.
bool DecodePNG(const unsigned char* data, size_t size, int* width, int* height, std::vector<uint8_t>* rgba);
