// The map-file reader: identification, header, tilesets, tile groups, cut
// and damaged files, the error path, and the game's own map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "level/TWDFReader.h"
#include "tests/level/LevelTestSupport.h"

#ifdef VELMORA_HAVE_ASSETS
#include "assets/EmbeddedAssets.h"
#endif

namespace {

using leveltest::Bytes;
using leveltest::LevelTest;
using leveltest::SlotSizes;
using leveltest::SlotTiles;
using leveltest::WdfWriter;

const std::string kErrorPrefix = "Error occured in TWDFReader.ReadWDF(): ";

struct Read {
  std::shared_ptr<TRespReadWDF> resp;
  std::string out;  // what went to standard output
};

Read ReadCapturing(const std::string& path) {
  testing::internal::CaptureStdout();
  Read r;
  r.resp = TWDFReader::ReadWDF(path);
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

auto Fields(const TVOTile& t) {
  return std::make_tuple(t.listindex, t.imgvalue, t.imgindex, t.x, t.y, t.w, t.h, t.zorder, t.passable,
                         t.collectable, t.moveable, t.destroyable, t.Show);
}
const auto kZeroTile = std::make_tuple(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);

// Expectations for a read that ends without error.
struct ReadCase {
  const char* name;
  Bytes file;
  int format, sameVersion;
  std::string version;
  std::vector<int> slots;  // tiles per layer slot; none: the untouched level
  int tilesets;
  int tileCount;
};

void ExpectRead(const ReadCase& c, const Read& r) {
  ASSERT_NE(r.resp, nullptr);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.resp->GetReadError(), 0);
  EXPECT_EQ(r.resp->GetIsWDFFormat(), c.format);
  EXPECT_EQ(r.resp->GetIsSameWDFVersion(), c.sameVersion);
  EXPECT_EQ(r.resp->GetWDFVersion(), c.version);
  const TVOLevelRef level = r.resp->GetVOLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(SlotSizes(*level), c.slots);
  EXPECT_EQ(level->GetTilesetCount(), c.tilesets);
  EXPECT_EQ(level->GetTileCount(), c.tileCount);
  if (c.sameVersion == 0) {  // stopped before the header: as constructed
    EXPECT_EQ(level->GetLayers(), 1);
    EXPECT_EQ(level->GetMapName(), "");
    EXPECT_EQ(level->GetMapPath(), "");
  }
}

std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  auto add = [&](const char* name, const WdfWriter& w, int format, int same, std::string version,
                 std::vector<int> slots, int tilesets, int tiles) {
    cases.push_back({name, w.bytes, format, same, std::move(version), std::move(slots), tilesets, tiles});
  };
  const std::string v102 = "1.0.2";

  add("empty file", WdfWriter(), 0, 0, "", {}, 0, 0);
  add("lower-case magic", WdfWriter().Raw("wdf").Text(v102).Text("x"), 0, 0, "", {}, 0, 0);
  add("two bytes", WdfWriter().Raw("WD"), 0, 0, "", {}, 0, 0);
  add("only the magic", WdfWriter().Raw("WDF"), 1, 0, "", {}, 0, 0);
  add("another version of count 5", WdfWriter().Raw("WDF").Text("1.0.3").Text("x"), 1, 0, "1.0.3", {}, 0, 0);
  add("version with a trailing code 0", WdfWriter().Raw("WDF").Text(std::string("1.0.2\0", 6)), 1, 0,
      std::string("1.0.2\0", 6), {}, 0, 0);
  add("version cut short", WdfWriter().Raw("WDF").Int(5).Raw("1.0"), 1, 0, std::string("1.0\0\0", 5), {}, 0, 0);

  add("ends right after the tilesets", WdfWriter().Header(2, 2), 1, 1, v102, {0, 0}, 2, 0);
  add("tileset count 0", WdfWriter().Header(2, 0).Int(1).NumberedTile(1, 1), 1, 1, v102, {0, 1}, 0, 1);
  add("tileset count -5: the next int is the tile count", WdfWriter().Header(2, 0).PatchInt(37, -5).Int(2)
      .NumberedTile(1, 0).NumberedTile(2, 1), 1, 1, v102, {1, 1}, 0, 2);
  add("tile count 0", WdfWriter().Header(2).Int(0), 1, 1, v102, {0, 0}, 1, 0);
  add("tile count -5, then a group", WdfWriter().Header(2).Int(-5).Int(1).NumberedTile(1, 1), 1, 1, v102, {0, 1},
      1, 1);
  add("one group", WdfWriter().Header(2).Int(3).NumberedTile(1, 0).NumberedTile(2, 1).NumberedTile(3, 0), 1, 1, v102,
      {2, 1}, 1, 3);
  add("a second tile group", WdfWriter().Header(2).Int(1).NumberedTile(1, 0).Int(2).NumberedTile(2, 1)
      .NumberedTile(3, 1), 1, 1, v102, {1, 2}, 1, 3);
  // Two trailing bytes 05 00 read as a tile count of 5, all five tiles zero.
  add("trailing bytes", WdfWriter().Header(2).Int(1).NumberedTile(1, 1).Byte(5).Byte(0), 1, 1, v102, {5, 1}, 1, 6);
  // One stray 0xFF: a tile count of 255 with no record left, all zero tiles.
  add("one trailing 0xFF byte", WdfWriter().Header(2).Int(1).NumberedTile(1, 1).Byte(0xFF), 1, 1, v102, {255, 1}, 1,
      256);
  add("zorder 3 in 2 layers", WdfWriter().Header(2).Int(2).NumberedTile(1, 3).NumberedTile(2, 0), 1, 1, v102,
      {1, 0, 0, 1}, 1, 2);
  add("0 layers", WdfWriter().Header(0).Int(1).NumberedTile(1, 1), 1, 1, v102, {0, 1}, 1, 1);
  // Past the end everything reads 0: the header of 0 layers gives no slots.
  add("cut inside the map name", WdfWriter().Raw("WDF").Text(v102).Int(12).Raw("Town"), 1, 1, v102, {}, 0, 0);
  // 10 promised, 4 complete on layer 1: the last 6 are zero tiles on layer 0.
  add("cut after 4 of 10 records", WdfWriter().Header(2).Int(10).NumberedTile(1, 1).NumberedTile(2, 1)
      .NumberedTile(3, 1).NumberedTile(4, 1), 1, 1, v102, {6, 4}, 1, 10);
  return cases;
}

class WDFReaderTest : public LevelTest {};

TEST_F(WDFReaderTest, ReadsWhatTheFileHolds) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    ExpectRead(c, ReadCapturing(leveltest::RegisterBytes(c.file, "map")));
  }
}

TEST_F(WDFReaderTest, DiskFilesReadLikeEmbeddedOnes) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = leveltest::WriteTempFile(c.file, "map");
    ExpectRead(c, ReadCapturing(path));
    EXPECT_EQ(ReadCapturing(path).resp->GetVOLevel()->GetMapPath(), c.sameVersion ? path : "");
    std::filesystem::remove(path);
  }
}

TEST_F(WDFReaderTest, FieldsGoWhereTheRecordSays) {
  WdfWriter w;
  w.Raw("WDF").Text("1.0.2").Text("Town of Dovi");
  w.Int(150).Int(200).Short(16).Short(32).Byte(2);  // height before width
  w.Int(2).Text("").Short(0).Short(32).Short(24).Text("tiles.png").Short(65535).Short(8).Short(4);
  w.Int(2);
  w.Tile(65535, 1000, 119, 512, 480, 32, 16, 0, 1, 2, 3, 255);
  w.Tile(0, 2, 2, -32, 0x7FFFFFFF, 65535, 1, 1, 0, 0, 0, 0);
  const std::string path = leveltest::RegisterBytes(w.bytes, "fields");

  Read r = ReadCapturing(path);
  ASSERT_EQ(r.resp->GetReadError(), 0) << r.out;
  const TVOLevelRef level = r.resp->GetVOLevel();
  const TVOMapDimensionsRef d = level->GetMapDimensions();
  EXPECT_EQ(d->GetMapName(), "Town of Dovi");
  EXPECT_EQ(d->GetMapPath(), path);
  EXPECT_EQ(std::make_tuple(d->GetMapHeight(), d->GetMapWidth(), d->GetTileHeight(), d->GetTileWidth(),
                            d->GetLayers()),
            std::make_tuple(150, 200, 16, 32, 2));

  std::vector<std::tuple<int, std::string, int, int>> tilesets;
  for (const auto& ts : level->GetTilesets()->Each<TVOTileset>()) {
    tilesets.emplace_back(ts->index, ts->GetPath(), ts->GetTileWidth(), ts->GetTileHeight());
    EXPECT_EQ(ts->GetImage(), nullptr);
    EXPECT_EQ(ts->GetTileCount(), 0);
  }
  EXPECT_EQ(tilesets, (std::vector<std::tuple<int, std::string, int, int>>{{0, "", 32, 24}, {65535, "tiles.png", 8, 4}}));

  EXPECT_EQ(Fields(*SlotTiles(*level, 0).at(0)), std::make_tuple(65535, 1000, 119, 512, 480, 32, 16, 0, 1, 2, 3, 255, 1));
  EXPECT_EQ(Fields(*SlotTiles(*level, 1).at(0)), std::make_tuple(0, 2, 2, -32, 0x7FFFFFFF, 65535, 1, 1, 0, 0, 0, 0, 1));
}

TEST_F(WDFReaderTest, CutRecordsReadAsZerosPastTheEnd) {
  // 10 promised, 4 complete, then a fifth cut in the middle of its x.
  WdfWriter w;
  w.Header(2).Int(10);
  for (int i = 1; i <= 4; ++i) w.NumberedTile(i, 1);
  w.Tile(3, 4, 5, 0x12345678, 9, 32, 32, 1);
  w.bytes.resize(w.Size() - 23 + 8);  // keep listindex, value, frame and two bytes of x
  Read r = ReadCapturing(leveltest::RegisterBytes(w.bytes, "cut"));
  ASSERT_EQ(r.resp->GetReadError(), 0) << r.out;
  const TVOLevel& level = *r.resp->GetVOLevel();
  EXPECT_EQ(level.GetTileCount(), 10);

  // Layer 1 keeps the file's order.
  const auto layer1 = SlotTiles(level, 1);
  ASSERT_EQ(layer1.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(layer1[i]->imgvalue, i + 1);

  // The cut record keeps its low-order bytes; it lands on layer 0 with the rest.
  const auto layer0 = SlotTiles(level, 0);
  ASSERT_EQ(layer0.size(), 6u);
  EXPECT_EQ(Fields(*layer0[0]), std::make_tuple(3, 4, 5, 0x5678, 0, 0, 0, 0, 0, 0, 0, 0, 1));
  for (size_t i = 1; i < layer0.size(); ++i) EXPECT_EQ(Fields(*layer0[i]), kZeroTile);
}

// Every failure: read-error flag 1, no level, nothing else of what was read,
// and one line on standard output.
TEST_F(WDFReaderTest, FailuresGiveTheErrorRecordAndOneLine) {
  struct Case {
    const char* name;
    std::string path;
    std::string text;  // the error's text in the line
  };
  std::vector<Case> cases;
  auto file = [&](const char* name, const WdfWriter& w, std::string text) {
    cases.push_back({name, leveltest::RegisterBytes(w.bytes, "bad"), std::move(text)});
  };

  cases.push_back({"unregistered name", "incbin::leveltest/no-such-map.wdf", "Unhandled Memory Exception Error"});
  cases.push_back({"missing disk file", "/nonexistent/velmora/map.wdf", "Unhandled Memory Exception Error"});
  cases.push_back({"directory", testing::TempDir(), "Unhandled Memory Exception Error"});
  cases.push_back({"empty path", "", "Unhandled Memory Exception Error"});

  file("negative version count", WdfWriter().Raw("WDF").Int(-1).Raw("1.0.2"),
       "Damaged map file: negative text count -1 at byte 3");
  file("negative map name count", WdfWriter().Raw("WDF").Text("1.0.2").Int(-5).Raw("Town"),
       "Damaged map file: negative text count -5 at byte 12");
  file("negative tileset path count", WdfWriter().Header(2, 0).PatchInt(37, 1).Int(INT32_MIN),
       "Damaged map file: negative text count -2147483648 at byte 41");
  // A count may promise at most 65,536 more than the data after it holds:
  // characters, tilesets (at least 10 bytes each) or whole 23-byte tile records.
  file("version count beyond the allowance", WdfWriter().Raw("WDF").Int(5 + 65537).Raw("1.0.2"),
       "Damaged map file: text count 65542 at byte 3 exceeds the 5 bytes left by more than 65536");
  file("map name count beyond the allowance", WdfWriter().Raw("WDF").Text("1.0.2").Int(0x7FFFFFFF),
       "Damaged map file: text count 2147483647 at byte 12 exceeds the 0 bytes left by more than 65536");
  file("tileset count beyond the allowance", WdfWriter().Header(2, 0).PatchInt(37, 65537),
       "Damaged map file: record count 65537 at byte 37 exceeds the 0 tilesets the bytes left can hold by more "
       "than 65536");
  // Three records of 19 bytes: the 57 bytes left could hold 5 of 10 bytes.
  file("tileset count beyond the allowance, records left", WdfWriter().Header(2, 3).PatchInt(37, 5 + 65537),
       "Damaged map file: record count 65542 at byte 37 exceeds the 5 tilesets the bytes left can hold by more "
       "than 65536");
  // Two whole records and 22 bytes of a third are left after the count.
  WdfWriter tiles;
  tiles.Header(1).Int(2 + 65537).NumberedTile(1, 0).NumberedTile(2, 0).NumberedTile(3, 0);
  tiles.bytes.pop_back();
  file("tile count beyond the allowance", tiles,
       "Damaged map file: record count 65539 at byte 60 exceeds the 2 whole tile records left by more than 65536");
  // In a later group, after tiles were already read.
  file("second tile count beyond the allowance", WdfWriter().Header(2).Int(1).NumberedTile(1, 0).Int(0x40000000),
       "Damaged map file: record count 1073741824 at byte 87 exceeds the 0 whole tile records left by more than "
       "65536");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read r = ReadCapturing(c.path);
    ASSERT_NE(r.resp, nullptr);
    EXPECT_EQ(r.out, kErrorPrefix + c.text + "\n");
    EXPECT_EQ(r.resp->GetReadError(), 1);
    EXPECT_EQ(r.resp->GetVOLevel(), nullptr);
    EXPECT_EQ(r.resp->GetIsWDFFormat(), 0);
    EXPECT_EQ(r.resp->GetIsSameWDFVersion(), 0);
    EXPECT_EQ(r.resp->GetWDFVersion(), "");
  }
}

// Counts just inside the allowance read as a cut file does: the records past
// the end are all zero.
TEST_F(WDFReaderTest, CountsWithinTheAllowanceReadAsCut) {
  WdfWriter tiles;
  tiles.Header(1).Int(2 + 65536).NumberedTile(1, 0).NumberedTile(2, 0).NumberedTile(3, 0);
  tiles.bytes.pop_back();  // two whole records and most of a third
  WdfWriter tilesets = WdfWriter().Header(2, 3);
  tilesets.PatchInt(37, 5 + 65536);  // 57 bytes left: room for 5
  const std::vector<ReadCase> cases = {
      {"version count", WdfWriter().Raw("WDF").Int(5 + 65536).Raw("1.0.2").bytes, 1, 0,
       "1.0.2" + std::string(65536, '\0'), {}, 0, 0},
      {"tileset count with nothing left", WdfWriter().Header(2, 0).PatchInt(37, 65536).bytes, 1, 1, "1.0.2", {0, 0},
       65536, 0},
      {"tileset count with records left", tilesets.bytes, 1, 1, "1.0.2", {0, 0}, 5 + 65536, 0},
      {"tile count", tiles.bytes, 1, 1, "1.0.2", {2 + 65536}, 1, 2 + 65536},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRead(c, ReadCapturing(leveltest::RegisterBytes(c.file, "allowed")));
  }
}

TEST_F(WDFReaderTest, EachReadBuildsItsOwnLevel) {
  const std::string path = leveltest::RegisterBytes(WdfWriter().Header(2).Int(1).NumberedTile(1, 0).bytes, "twice");
  auto first = TWDFReader::ReadWDF(path);
  auto second = TWDFReader::ReadWDF(path);
  ASSERT_NE(first->GetVOLevel(), nullptr);
  EXPECT_NE(first->GetVOLevel(), second->GetVOLevel());
  EXPECT_NE(first->GetVOLevel()->GetTiles(), second->GetVOLevel()->GetTiles());
  EXPECT_EQ(SlotSizes(*second->GetVOLevel()), (std::vector<int>{1, 0}));
}

#ifdef VELMORA_HAVE_ASSETS
TEST_F(WDFReaderTest, TheGamesMapReads) {
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    ASSERT_EQ(1, RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size));
  }
  Read r = ReadCapturing("incbin::maps/dovi.wdf");
  EXPECT_EQ(r.out, "");
  const TRespReadWDF& resp = *r.resp;
  EXPECT_EQ(resp.GetIsWDFFormat(), 1);
  EXPECT_EQ(resp.GetIsSameWDFVersion(), 1);
  EXPECT_EQ(resp.GetWDFVersion(), "1.0.2");
  EXPECT_EQ(resp.GetReadError(), 0);
  ASSERT_NE(resp.GetVOLevel(), nullptr);
  const TVOLevel& level = *resp.GetVOLevel();

  const TVOMapDimensionsRef d = level.GetMapDimensions();
  EXPECT_EQ(d->GetMapName(), "Town of Dovi");
  EXPECT_EQ(d->GetMapPath(), "incbin::maps/dovi.wdf");
  EXPECT_EQ(d->GetMapHeight(), 150);
  EXPECT_EQ(d->GetMapWidth(), 200);
  EXPECT_EQ(d->GetTileHeight(), 32);
  EXPECT_EQ(d->GetTileWidth(), 32);
  EXPECT_EQ(d->GetLayers(), 2);

  ASSERT_EQ(level.GetTilesetCount(), 1);
  const auto ts = CastObject<TVOTileset>(level.GetTilesets()->ObjectEnumerator().NextObject());
  ASSERT_NE(ts, nullptr);
  EXPECT_EQ(ts->index, 0);
  EXPECT_EQ(ts->GetPath(), "");
  EXPECT_EQ(ts->GetTileWidth(), 32);
  EXPECT_EQ(ts->GetTileHeight(), 32);
  EXPECT_EQ(ts->GetImage(), nullptr);

  EXPECT_EQ(SlotSizes(level), (std::vector<int>{29957, 1167}));
  EXPECT_EQ(level.GetTileCount(), 31124);
  // Layer 0 holds every passable tile, the all-zero records and the one map-change tile.
  int passable = 0, zero = 0, changeTiles = 0;
  for (const auto& t : SlotTiles(level, 0)) {
    passable += t->passable != 0;
    zero += Fields(*t) == kZeroTile;
    if (t->imgvalue == 1000) {
      ++changeTiles;
      EXPECT_EQ(std::make_tuple(t->x, t->y, t->imgindex), std::make_tuple(512, 480, 119));
    }
  }
  EXPECT_EQ(passable, 19109);
  EXPECT_EQ(zero, 308);
  EXPECT_EQ(changeTiles, 1);
  for (const auto& t : SlotTiles(level, 1)) {
    EXPECT_EQ(std::make_tuple(t->zorder, t->passable, t->w, t->h), std::make_tuple(1, 0, 32, 32));
  }
}

// The town map cut at any length reads without error: every field cut by the
// end keeps its low bytes, and the tile count (31,124, written at byte 55)
// still makes every tile, those past the cut all zero and so in layer 0.
TEST_F(WDFReaderTest, TheGamesMapCutAnywhereReadsAsCut) {
  const EmbeddedAsset* map = nullptr;
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    if (std::string(kEmbeddedAssets[i].name) == "maps/dovi.wdf") map = &kEmbeddedAssets[i];
  }
  ASSERT_NE(map, nullptr);
  const unsigned char* bytes = map->data;
  const size_t size = map->size;
  ASSERT_EQ(size, 715911u);

  // Every length through the header and the first three records, then a few
  // hundred spread over the file (at every offset within a record), and the
  // whole file less one byte.
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 59 + 3 * 23; ++n) lengths.push_back(n);
  for (size_t k = 0; k < 300; ++k) lengths.push_back(129 + k * 2389 + (k * 7919) % 23);
  lengths.push_back(size - 1);

  int serial = 0;
  for (const size_t n : lengths) {
    SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
    const std::string name = "leveltest/dovi-cut-" + std::to_string(++serial);
    ASSERT_EQ(1, RegisterEmbeddedFile(name, bytes, n));
    Read r = ReadCapturing("incbin::" + name);
    ASSERT_EQ(r.out, "");
    ASSERT_EQ(r.resp->GetReadError(), 0);
    EXPECT_EQ(r.resp->GetIsWDFFormat(), n >= 3 ? 1 : 0);
    EXPECT_EQ(r.resp->GetIsSameWDFVersion(), n >= 12 ? 1 : 0);
    if (n < 12) continue;
    const TVOLevel& level = *r.resp->GetVOLevel();
    EXPECT_EQ(level.GetTilesetCount(), n > 41 ? 1 : 0);
    // The count's low byte alone (0x94) promises 148 tiles; two bytes 31,124.
    const int promised = n <= 55 ? 0 : n == 56 ? 148 : 31124;
    // A record reaches layer 1 only when its layer byte (offset 18) is there.
    int layer1 = 0;
    for (size_t at = 59; at + 18 < n && at + 23 <= size; at += 23) layer1 += bytes[at + 18] == 1;
    EXPECT_EQ(level.GetTileCount(), promised);
    const std::vector<int> slots = SlotSizes(level);
    EXPECT_EQ(slots.size() > 1 ? slots[1] : 0, layer1);
  }
}
#endif

}  // namespace
