// Shared pieces of the level tests: a fixture that starts each test with an
// empty embedded-file registry, a chained map-file writer and a PNG maker
// over the shared file builders (tests/support/FileBuilders.h), and
// registration of test-made bytes under fresh names.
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
#include "tests/support/FileBuilders.h"

namespace leveltest {

using robust::Bytes;

// The level tests' chained map-file writer: the shared writer's fields under
// the names these tests use, and a header and tile records with the values
// they share.
class WdfWriter : public robust::ByteWriter {
 public:
  WdfWriter& Byte(int v) { return Chain(U8(v)); }
  WdfWriter& Short(int v) { return Chain(U16(v)); }
  WdfWriter& Int(int64_t v) { return Chain(I32(v)); }
  WdfWriter& Raw(const std::string& s) { return Chain(ByteWriter::Raw(s)); }
  WdfWriter& Text(const std::string& s) { return Chain(ByteWriter::Text(s)); }
  // Overwrites an int32 already written (a count known only at the end).
  WdfWriter& PatchInt(size_t at, int64_t v) { return Chain(PatchI32(at, v)); }
  size_t Size() const { return bytes.size(); }

  // Identification and a header naming `layers` layers and one tileset
  // ("sheet.png", index 7, 16 wide, 24 high) unless told otherwise.
  WdfWriter& Header(int layers = 2, int tilesets = 1) {
    robust::WdfIdentification(*this);
    robust::WdfHeader(*this, "Test Map", 3, 4, 32, 32, layers, tilesets);
    for (int i = 0; i < tilesets; ++i) robust::WdfTileset(*this, "sheet.png", 7 + i, 16, 24);
    return *this;
  }
  // One 23-byte tile record, value before frame as the file has them.
  WdfWriter& Tile(int listindex, int value, int frame, int32_t x, int32_t y, int w, int h, int zorder,
                  int passable = 0, int collectable = 0, int moveable = 0, int destroyable = 0) {
    return Chain(robust::WdfTileRecord(
        *this, {listindex, value, frame, x, y, w, h, zorder, passable, collectable, moveable, destroyable}));
  }
  // A 32 by 32 tile at a position derived from n, on the given layer.
  WdfWriter& NumberedTile(int n, int zorder) { return Tile(0, n, n + 1, 32 * n, 64 * n, 32, 32, zorder, n & 1); }

 private:
  WdfWriter& Chain(ByteWriter&) { return *this; }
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
  return robust::PngOfScanlines(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 6, 0, raw,
                                Z_DEFAULT_COMPRESSION);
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
