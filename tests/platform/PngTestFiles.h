// Test helpers: PNG files made in memory, registered as embedded files.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/FileBuilders.h"

// Encodes pixels in a libpng simplified format (PNG_FORMAT_RGBA, ...).
inline std::vector<unsigned char> EncodePng(int width, int height, uint32_t format, const void* pixels,
                                            const void* colormap = nullptr, int colormapEntries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap)) return {};
  std::vector<unsigned char> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap)) return {};
  out.resize(size);
  return out;
}

inline std::vector<unsigned char> EncodeRgba(int width, int height, const std::vector<uint8_t>& rgba) {
  return EncodePng(width, height, PNG_FORMAT_RGBA, rgba.data());
}

// Rewrites the size in the header chunk, with a valid checksum; the other
// header fields stay as they were.
inline void PatchPngSize(std::vector<unsigned char>* png, uint32_t width, uint32_t height) {
  robust::ByteWriter fields;
  fields.U32BE(width).U32BE(height).Raw(robust::Bytes(png->begin() + 24, png->begin() + 29));
  const robust::Bytes chunk = robust::PngChunk("IHDR", fields.bytes);
  std::copy(chunk.begin(), chunk.end(), png->begin() + 8);
}

// Keeps test files alive for the whole run (the registry does not copy).
inline const std::vector<unsigned char>& KeepForRun(std::vector<unsigned char> bytes) {
  static std::deque<std::vector<unsigned char>> kept;
  kept.push_back(std::move(bytes));
  return kept.back();
}
