// Shared pieces of the level tests: a fixture that starts each test with an
// empty embedded-file registry, a tiny writer of map files, a tiny PNG
// writer, and registration of test-made bytes under fresh names.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "level/TVOLevel.h"
#include "level/TVOTile.h"
#include "platform/stream.h"

namespace leveltest {

using Bytes = std::vector<unsigned char>;

// Little-endian fields of the map format.
class WdfWriter {
 public:
  Bytes bytes;

  WdfWriter& Byte(int v) {
    bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    return *this;
  }
  WdfWriter& Short(int v) { return Byte(v).Byte(v >> 8); }
  WdfWriter& Int(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Byte(static_cast<int>(u >> (8 * i)));
    return *this;
  }
  WdfWriter& Raw(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  WdfWriter& Text(const std::string& s) { return Int(static_cast<int64_t>(s.size())).Raw(s); }
  // Overwrites an int32 already written (a count known only at the end).
  WdfWriter& PatchInt(size_t at, int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<unsigned char>(u >> (8 * i));
    return *this;
  }
  size_t Size() const { return bytes.size(); }

  // Identification and a header naming `layers` layers and one tileset
  // ("sheet.png", index 7, 16 wide, 24 high) unless told otherwise.
  WdfWriter& Header(int layers = 2, int tilesets = 1) {
    Raw("WDF").Text("1.0.2").Text("Test Map");
    Int(3).Int(4).Short(32).Short(32).Byte(layers);
    Int(tilesets);
    for (int i = 0; i < tilesets; ++i) Text("sheet.png").Short(7 + i).Short(16).Short(24);
    return *this;
  }
  // One 23-byte tile record, value before frame as the file has them.
  WdfWriter& Tile(int listindex, int value, int frame, int32_t x, int32_t y, int w, int h, int zorder,
                  int passable = 0, int collectable = 0, int moveable = 0, int destroyable = 0) {
    Short(listindex).Short(value).Short(frame).Int(x).Int(y).Short(w).Short(h);
    return Byte(zorder).Byte(passable).Byte(collectable).Byte(moveable).Byte(destroyable);
  }
  // A 32 by 32 tile at a position derived from n, on the given layer.
  WdfWriter& NumberedTile(int n, int zorder) { return Tile(0, n, n + 1, 32 * n, 64 * n, 32, 32, zorder, n & 1); }
};

// A PNG of the given size, every pixel opaque, colour from its position.
inline Bytes MakePNG(int width, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      raw.push_back(static_cast<unsigned char>(x));
      raw.push_back(static_cast<unsigned char>(y));
      raw.push_back(0x80);
      raw.push_back(0xFF);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto be32 = [&png](uint32_t v) {
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto chunk = [&](const char* type, const Bytes& data) {
    be32(static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
  };
  Bytes ihdr;
  for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk("IHDR", ihdr);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

// Registers bytes as an embedded file under a name no other call uses and
// gives the "incbin::" path. The bytes live for the whole run, as the
// registry requires.
inline std::string RegisterBytes(const Bytes& bytes, const std::string& stem) {
  static std::deque<Bytes> kept;
  static int serial = 0;
  kept.push_back(bytes);
  const std::string name = "leveltest/" + stem + "-" + std::to_string(++serial);
  EXPECT_EQ(1, RegisterEmbeddedFile(name, kept.back().data(), kept.back().size())) << name;
  return "incbin::" + name;
}

// Writes bytes to a fresh file in the temporary directory and gives its path.
inline std::string WriteTempFile(const Bytes& bytes, const std::string& stem) {
  static int serial = 0;
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("velmora-level-" + std::to_string(::getpid()) + "-" + stem + "-" + std::to_string(++serial));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Number of tiles in each slot of a level's per-layer array (-1: no list).
inline std::vector<int> SlotSizes(const TVOLevel& level) {
  std::vector<int> sizes;
  if (!level.GetTiles()) return sizes;
  for (const auto& list : *level.GetTiles()) sizes.push_back(list ? list->Count() : -1);
  return sizes;
}

// The tiles of one slot, in list order.
inline std::vector<TVOTileRef> SlotTiles(const TVOLevel& level, size_t slot) {
  std::vector<TVOTileRef> tiles;
  for (const auto& t : level.GetTiles()->at(slot)->Each<TVOTile>()) tiles.push_back(t);
  return tiles;
}

class LevelTest : public testing::Test {
 protected:
  void SetUp() override { ClearEmbeddedFiles(); }
  void TearDown() override { ClearEmbeddedFiles(); }
};

}  // namespace leveltest
