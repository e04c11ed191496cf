// Test helpers: PNG files made in memory, registered as embedded files.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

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

// Rewrites the size in the header chunk, with a valid checksum.
inline void PatchPngSize(std::vector<unsigned char>* png, uint32_t width, uint32_t height) {
  unsigned char* p = png->data();
  for (int i = 0; i < 4; ++i) {
    p[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    p[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  uLong crc = crc32(0, p + 12, 17);
  for (int i = 0; i < 4; ++i) p[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}

// Keeps test files alive for the whole run (the registry does not copy).
inline const std::vector<unsigned char>& KeepForRun(std::vector<unsigned char> bytes) {
  static std::deque<std::vector<unsigned char>> kept;
  kept.push_back(std::move(bytes));
  return kept.back();
}
