// Enemy sheets: whole cells only, row-by-row numbering, centred handles, and
// a picture that does not load.
#include "tests/world/ActorFixture.h"
#include "world/TVOEnemyTileset.h"

namespace {

class ActorsEnemySheet : public ActorFixture {};

// The count is whole columns times whole rows: 100 x 70 with 32-pixel cells gives 3 x 2 = 6, and
// the leftover strips are ignored. The integer centre and the handle part ways for odd sizes: a
// width of 15 gives intCenterX 7 but handleX 7.5.
TEST_F(ActorsEnemySheet, CellCountsCentresAndHandles) {
  struct Case {
    const char* name;
    int picW, picH, cellW, cellH;
    int count, centreX, centreY;
    float handleX, handleY;
  } cases[] = {
      {"bugs", 96, 256, 32, 32, 24, 16, 16, 16.0f, 16.0f},
      {"spits", 128, 16, 16, 16, 8, 8, 8, 8.0f, 8.0f},
      {"strips left over", 100, 70, 32, 32, 6, 16, 16, 16.0f, 16.0f},
      {"odd cell width", 45, 16, 15, 16, 3, 7, 8, 7.5f, 8.0f},
  };
  for (const auto& c : cases) {
    const int cols = c.picW / c.cellW + 1, rows = c.picH / c.cellH + 1;
    auto rgba = worldtest::CellPicture(cols, rows, c.cellW, c.cellH);
    // Crop the picture to its size: the extra column and row make the strips.
    std::vector<uint8_t> cropped;
    for (int y = 0; y < c.picH; ++y) {
      // The stride is that of the uncropped picture, at 4 bytes per pixel. For the 100-pixel case
      // it is 4 x 32 x 4 = 512 bytes, of which the first 400 are kept.
      const auto* row = &rgba[static_cast<size_t>(y) * cols * c.cellW * 4];
      cropped.insert(cropped.end(), row, row + static_cast<size_t>(c.picW) * 4);
    }
    const std::string path = actor_test::RegisterPNG(c.picW, c.picH, cropped);
    auto sheet = TVOEnemyTileset::Create(path, 100, c.cellW, c.cellH);
    ASSERT_TRUE(sheet->image) << c.name;
    EXPECT_EQ(sheet->index, 100) << c.name;
    EXPECT_EQ(sheet->tilewidth, c.cellW) << c.name;
    EXPECT_EQ(sheet->tileheight, c.cellH) << c.name;
    EXPECT_EQ(sheet->tilecount, c.count) << c.name;
    EXPECT_EQ(sheet->image->FrameCount(), c.count) << c.name;
    EXPECT_EQ(sheet->intCenterX, c.centreX) << c.name;
    EXPECT_EQ(sheet->intCenterY, c.centreY) << c.name;
    EXPECT_EQ(sheet->image->handleX, c.handleX) << c.name;
    EXPECT_EQ(sheet->image->handleY, c.handleY) << c.name;
    EXPECT_EQ(sheet->image->width, c.cellW) << c.name;
  }
}

TEST_F(ActorsEnemySheet, FramesAreNumberedRowByRow) {
  auto sheet = TVOEnemyTileset::Create(actor_test::RegisterCellPNG(3, 8, 32, 32), 100, 32, 32);
  ASSERT_TRUE(sheet->image);
  // Frame 5 is the third cell of the second row: picture cell (2, 1).
  for (int frame : {0, 5, 23}) {
    const uint32_t rgba = sheet->image->PixelRGBA(frame, 10, 10);
    // The top byte of a cell's pixels holds its number plus one, so frame 5 must read 6. Frame 23
    // is the last of the 3 x 8 cells.
    EXPECT_EQ(rgba >> 24, static_cast<uint32_t>(frame + 1)) << "frame " << frame;
  }
}

// A failed load still returns a sheet object, with index left at 0 instead of the 100 passed in.
// Callers therefore cannot rely on a null result to notice the failure.
TEST_F(ActorsEnemySheet, PictureThatDoesNotLoad) {
  auto sheet = TVOEnemyTileset::Create("incbin::no/such/picture.png", 100, 32, 32);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->index, 0);
  EXPECT_FALSE(sheet->image);
  EXPECT_EQ(sheet->tilewidth, 0);
  EXPECT_EQ(sheet->tileheight, 0);
  EXPECT_EQ(sheet->tilecount, 0);
  EXPECT_EQ(sheet->intCenterX, 0);
}

// The picture itself loads here, so the zero width would reach the column division. The sheet
// keeps its index, unlike after a failed load, but counts no cells.
TEST_F(ActorsEnemySheet, ZeroCellSizeDoesNotDivide) {
  const std::string path = actor_test::RegisterCellPNG(2, 2, 16, 16);
  auto sheet = TVOEnemyTileset::Create(path, 150, 0, 16);
  EXPECT_EQ(sheet->tilecount, 0);
  EXPECT_EQ(sheet->index, 150);
}

}  // namespace
