// The game's own pictures cut as the actors expect them.
#ifdef VELMORA_HAVE_ASSETS

#include "assets/EmbeddedAssets.h"
#include "tests/world/ActorFixture.h"
#include "world/TPlayer.h"
#include "world/TSword.h"
#include "world/TVOEnemyTileset.h"

namespace {

// Puts the embedded asset table on top of the base fixture, so the tests can open pictures by
// their "incbin::" paths.
class ActorsEmbeddedPictures : public ActorFixture {
 protected:
  void SetUp() override {
    ActorFixture::SetUp();
    // Already present from an earlier test is as good as registered now.
    for (int i = 0; i < kEmbeddedAssetCount; ++i) {
      // The return value is ignored on purpose: the table is registered again for each test, and a
      // name that is already there does no harm.
      RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
    }
  }
};

TEST_F(ActorsEmbeddedPictures, SheetsHaveTheirCellsAndHandles) {
  // Bugs turn about their middle, so the handle must be half a cell: 32 / 2 = 16. The ASSERT on
  // the picture guards the reads through it below.
  auto bugs = TVOEnemyTileset::Create("incbin::graphics/baddies.png", 100, 32, 32);
  ASSERT_TRUE(bugs->image);
  EXPECT_EQ(bugs->index, 100);
  EXPECT_EQ(bugs->tilecount, 24);
  EXPECT_EQ(bugs->image->FrameCount(), 24);
  EXPECT_EQ(bugs->intCenterX, 16);
  EXPECT_EQ(bugs->image->handleX, 16.0f);
  EXPECT_EQ(bugs->image->handleY, 16.0f);

  // The same rule at 16-pixel cells: 16 / 2 = 8.
  auto spits = TVOEnemyTileset::Create("incbin::graphics/bug_spit.png", 150, 16, 16);
  ASSERT_TRUE(spits->image);
  EXPECT_EQ(spits->tilecount, 8);
  EXPECT_EQ(spits->image->handleX, 8.0f);

  // The avatar keeps its handle at the top-left corner, 0, while its sword is centred at 16.
  // Position sums that mix the two depend on this difference.
  auto avatar = TPlayer::Create("incbin::graphics/avatar.png", 320, 240, 32, 32, 0, 32, 1, 1);
  avatar->AddSword("incbin::graphics/sword.png", 32, 32, 8);
  ASSERT_TRUE(avatar->image);
  EXPECT_EQ(avatar->image->FrameCount(), 32);
  EXPECT_EQ(avatar->image->handleX, 0.0f);
  ASSERT_TRUE(avatar->weapon && avatar->weapon->image);
  EXPECT_EQ(avatar->weapon->image->FrameCount(), 8);
  EXPECT_EQ(avatar->weapon->image->handleX, 16.0f);

  // Every frame an actor shows has something solid to collide with.
  auto solid = [](const TImageRef& image, int frame) {
    // One pixel with alpha 128 or more is enough; a frame with fainter pixels throughout counts as
    // empty.
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        if (image->Alpha(frame, x, y) >= 128) return true;
      }
    }
    return false;
  };
  // The loop limits repeat the frame counts checked above, and the message names the cell that
  // failed.
  for (int f = 0; f < 24; ++f) EXPECT_TRUE(solid(bugs->image, f)) << "bug frame " << f;
  for (int f = 0; f < 8; ++f) EXPECT_TRUE(solid(spits->image, f)) << "spit frame " << f;
  for (int f = 0; f < 32; ++f) EXPECT_TRUE(solid(avatar->image, f)) << "avatar frame " << f;
  for (int f = 0; f < 8; ++f) EXPECT_TRUE(solid(avatar->weapon->image, f)) << "sword frame " << f;
}

}  // namespace

#endif  // VELMORA_HAVE_ASSETS
