// Tiles and tilesets: construction values, Copy, and loading a sheet.
#include <gtest/gtest.h>

#include <tuple>

#include "level/TVOTile.h"
#include "level/TVOTileset.h"
#include "tests/level/LevelTestSupport.h"

namespace {

using leveltest::LevelTest;

// Gathers the fields into one tuple of values, so a single comparison covers the whole tile. The
// order here is imgindex before imgvalue, and the expected tuples must follow it.
auto Fields(const TVOTile& t) {
  return std::make_tuple(t.listindex, t.imgindex, t.imgvalue, t.x, t.y, t.w, t.h, t.zorder, t.passable,
                         t.collectable, t.moveable, t.destroyable, t.Show);
}

TEST(TVOTileTest, NewTileIsOnLayer255AndShown) {
  TVOTile t;
  EXPECT_EQ(Fields(t), std::make_tuple(0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 1));
}

// All source values differ from one another, so a copy that swaps two fields fails. Show is set to
// 0 because a new tile has 1: the copy's 1 then proves that the field was left at its constructed
// value.
TEST(TVOTileTest, CopyTakesEveryFieldButShowAndIsIndependent) {
  TVOTile src;
  src.listindex = 3;
  src.imgindex = 119;
  src.imgvalue = 1000;
  src.x = -512;
  src.y = 480;
  src.w = 32;
  src.h = 16;
  src.zorder = 1;
  src.passable = 7;
  src.collectable = 2;
  src.moveable = 200;
  src.destroyable = 255;
  src.Show = 0;

  std::shared_ptr<TVOTile> copy = src.Copy();
  ASSERT_NE(copy.get(), &src);
  EXPECT_EQ(Fields(*copy), std::make_tuple(3, 119, 1000, -512, 480, 32, 16, 1, 7, 2, 200, 255, 1));

  // Writes to the copy after the first comparison; the source must still have x -512 and passable
  // 7.
  copy->x = 1;
  copy->passable = 0;
  EXPECT_EQ(Fields(src), std::make_tuple(3, 119, 1000, -512, 480, 32, 16, 1, 7, 2, 200, 255, 0));
}

TEST(TVOTilesetTest, NewTilesetIsEmpty) {
  TVOTileset ts;
  EXPECT_EQ(ts.index, 0);
  EXPECT_EQ(ts.GetPath(), "");
  EXPECT_EQ(ts.GetImage(), nullptr);
  EXPECT_EQ(ts.GetTileWidth(), 0);
  EXPECT_EQ(ts.GetTileHeight(), 0);
  EXPECT_EQ(ts.GetTileCount(), 0);
}

class SetImageTest : public LevelTest {};

// Each side is divided and truncated before multiplying. For 320 x 416 with cells of 30, 320 / 30
// gives 10 and 416 / 30 gives 13, so 130 cells; dividing the areas would give 147.
TEST_F(SetImageTest, CountComesFromTwoTruncatedQuotients) {
  struct Case {
    int pictureWidth, pictureHeight, cellWidth, cellHeight, count;
  } cases[] = {
      {320, 416, 32, 32, 130},  // 10 x 13
      {320, 416, 30, 30, 130},  // 10 x 13, partial column and row dropped
      {320, 416, 33, 33, 108},  // 9 x 12
      {320, 416, 32, 16, 260},
      {20, 20, 32, 32, 0},      // smaller than one cell
      {320, 20, 32, 32, 0},     // lower than one cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " cells " << c.cellWidth << "x"
                                    << c.cellHeight);
    const std::string path = leveltest::RegisterBytes(leveltest::MakePNG(c.pictureWidth, c.pictureHeight), "sheet");
    TVOTileset ts;
    // The cell size has to be set before SetImage, which uses it to count and cut the sheet.
    ts.SetTileWidth(c.cellWidth);
    ts.SetTileHeight(c.cellHeight);
    // SetImage reports a caught error on standard output, so empty output here shows that the load
    // raised none, even for a count of 0.
    testing::internal::CaptureStdout();
    ts.SetImage(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ts.GetPath(), path);
    EXPECT_EQ(ts.GetTileCount(), c.count);
    // The sheet is cut into exactly that many cells (none for a count of 0).
    ASSERT_NE(ts.GetImage(), nullptr);
    EXPECT_EQ(ts.GetImage()->FrameCount(), c.count);
    // With a count of 0 there is no cell to measure, so the frame size is checked only when at
    // least one was cut.
    if (c.count > 0) {
      EXPECT_EQ(ts.GetImage()->width, c.cellWidth);
      EXPECT_EQ(ts.GetImage()->height, c.cellHeight);
    }
  }
}

TEST_F(SetImageTest, FailuresKeepCountAndImageButStoreThePath) {
  const std::string sheet = leveltest::RegisterBytes(leveltest::MakePNG(320, 416), "sheet");
  struct Case {
    const char* name;
    int cellWidth, cellHeight;
    std::string path;
    // Expected standard output. A sheet that loads but meets a zero cell size prints the error
    // line; a picture that cannot be loaded prints nothing.
    std::string line;
  } cases[] = {
      {"cell width 0", 0, 32, sheet, "Threw an error in TVOTileset.SetImage()\n"},
      {"cell height 0", 32, 0, sheet, "Threw an error in TVOTileset.SetImage()\n"},
      {"unregistered name", 32, 32, "incbin::leveltest/no-such-sheet.png", ""},
      {"missing disk file", 32, 32, "/nonexistent/velmora/sheet.png", ""},
      // Loads nothing, so the zero cell size is never reached.
      {"unregistered name, cell size 0", 0, 0, "incbin::leveltest/no-such-sheet.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case first loads a good sheet, giving 130 cells and an image. Starting from an empty
    // tileset could not tell values that were kept from values that were never set.
    TVOTileset ts;
    ts.SetTileWidth(32);
    ts.SetTileHeight(32);
    ts.SetImage(sheet);
    const TImageRef before = ts.GetImage();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(ts.GetTileCount(), 130);

    // Changed only after the good load, so the zero sizes affect the second SetImage alone.
    ts.SetTileWidth(c.cellWidth);
    ts.SetTileHeight(c.cellHeight);
    testing::internal::CaptureStdout();
    ts.SetImage(c.path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    // The path is replaced even though the load failed, so afterwards it may name a different
    // sheet from the one the image and count came from.
    EXPECT_EQ(ts.GetPath(), c.path);
    EXPECT_EQ(ts.GetTileCount(), 130);
    EXPECT_EQ(ts.GetImage(), before);
  }
}

TEST_F(SetImageTest, CellSizeTakesEffectOnlyAtTheNextLoad) {
  const std::string sheet = leveltest::RegisterBytes(leveltest::MakePNG(320, 416), "sheet");
  TVOTileset ts;
  ts.SetTileWidth(32);
  ts.SetTileHeight(32);
  ts.SetImage(sheet);
  const TImageRef first = ts.GetImage();

  ts.SetTileWidth(64);
  ts.SetTileHeight(64);
  // The setters do not recut the sheet: until the next SetImage, count and image still belong to
  // the 32 x 32 cells.
  EXPECT_EQ(ts.GetTileCount(), 130);
  EXPECT_EQ(ts.GetImage(), first);

  ts.SetImage(sheet);
  // 320 / 64 is 5 and 416 / 64 is 6, with the last 32 rows of pixels left over.
  EXPECT_EQ(ts.GetTileCount(), 5 * 6);
  ASSERT_NE(ts.GetImage(), nullptr);
  // Loading the same path again still builds a new image, since the cells now have another size.
  EXPECT_NE(ts.GetImage(), first);
  EXPECT_EQ(ts.GetImage()->width, 64);

  // SetPath stores only the path.
  ts.SetPath("elsewhere.png");
  EXPECT_EQ(ts.GetPath(), "elsewhere.png");
  EXPECT_EQ(ts.GetTileCount(), 30);
}

}  // namespace
