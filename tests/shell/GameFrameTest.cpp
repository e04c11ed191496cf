// One pass of the main loop over a small world: what it draws in which
// order, the tiles the avatar meets, and Escape.
#include "shell/ProgramMain.h"
#include "tests/world/WorldFixture.h"

using namespace worldtest;

namespace {

// The main loop's frame, in a world of images made here.
class WorldFrame : public WorldTest {
 protected:
  TWorldMapRef w = std::make_shared<TWorldMap>();
  TImageRef layer0, layer1, bugs, spits, avatar, sword, meter;

  void SetUp() override {
    WorldTest::SetUp();
    // The shell's frame runs the world in objWorld.
    objWorld = w;
    const std::string path = Embed("maps/frame.wdf", MapFile(20, 15, 2, {0, 1}, {
                                                                     {0, 0, 0, 64, 64, 32, 32, 0, 1},
                                                                     {1, 0, 0, 96, 64, 32, 32, 1, 1},
                                                                 }));
    ASSERT_EQ(w->LoadMap(path, 640, 480, 0, 0), 1);
    TMapEngine& e = *w->objMapEngine;
    auto sets = ElementsOf<TVOTileset>(e.objMapTilesets);
    layer0 = sets[0]->image = SolidSheet(1, 1, 32, 32);
    layer1 = sets[1]->image = SolidSheet(1, 1, 32, 32);

    w->AddLifeMeter("incbin::none/life.png");
    e.objLifeMeter->image = meter = SolidSheet(3, 1, 16, 16);
    w->AddAvatar("incbin::none/avatar.png", 100.0f, 100.0f, 32.0f, 32.0f, 0, 32);
    e.SetMapX(0.0f);
    e.SetMapY(0.0f);
    e.objAvatar->image = avatar = SolidSheet(4, 8, 32, 32);
    w->AddAvatarSword("incbin::none/sword.png", 32.0f, 32.0f, 8);
    e.objAvatar->weapon->image = sword = SolidSheet(4, 2, 32, 32, 255, true);
    auto bugSheet = EnemySheet(100, 32, 3), spitSheet = EnemySheet(150, 16, 8);
    bugs = bugSheet->image;
    spits = spitSheet->image;
    e.objEnemyTilesets->AddLast(bugSheet);
    e.objEnemyTilesets->AddLast(spitSheet);
    w->AddBlackBug(100.0f, 100.0f);
    e.objEnemyList->AddLast(TSpit::Create(150, 300.0f, 300.0f, 0.0f, 0.0f, 90, 60.0f, 0.5f, 2));
    tb->cadenceHertz = 60;
    TDelta::Start();
  }

  // What was drawn, in order, with runs of the same thing folded into one.
  std::vector<std::string> DrawOrder() const {
    std::vector<std::string> out;
    for (const auto& c : tb->calls) {
      std::string what;
      if (c.kind == TRecordedCall::kText) {
        what = c.text.substr(0, c.text.find(':') + 1);
      } else if (c.kind == TRecordedCall::kImage) {
        const TImage* i = c.image;
        what = i == layer0.get()   ? "layer 0"
               : i == layer1.get() ? "layer 1"
               : i == bugs.get()   ? "bug"
               : i == spits.get()  ? "spit"
               : i == avatar.get() || i == sword.get() ? "avatar"
               : i == meter.get()  ? "life meter"
                                   : "other";
      } else {
        continue;
      }
      if (out.empty() || out.back() != what) out.push_back(what);
    }
    return out;
  }
};

TEST_F(WorldFrame, AFrameDrawsFromLayerZeroUpToTheFpsLine) {
  tb->SetKey(vk::kSpace, true);  // the sword is out and drawn with the avatar
  RunGameFrame();
  EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"layer 0", "spit", "bug", "avatar", "layer 1", "life meter",
                                                   "Tile Value:", "FPS:"}));
  EXPECT_EQ(ImageCallsOf(*tb, sword).size(), 1u);
  EXPECT_EQ(ImageCallsOf(*tb, meter).size(), 5u);
  auto texts = Texts(*tb);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Tile Value:0");
  for (const auto& c : tb->calls) {
    if (c.kind == TRecordedCall::kText && c.text == "Tile Value:0") {
      EXPECT_EQ(c.x, 10.0f);
      EXPECT_EQ(c.y, 30.0f);
      // The actors leave the drawing state as they found it.
      EXPECT_EQ(c.state.alpha, 1.0f);
      EXPECT_EQ(c.state.rotation, 0.0f);
      EXPECT_EQ(c.state.blend, kAlphaBlend);
    }
  }
}

TEST_F(WorldFrame, TheAvatarMeetsTheTilesDrawnInTheFrameBefore) {
  // A map-change wall right of the avatar's feet, drawn from the first frame on.
  TMapEngine& e = *w->objMapEngine;
  auto wall = Tile(100, 110);
  wall->imgvalue = 1000;
  (*e.objMapTiles)[0]->AddLast(wall);
  tb->SetKey(vk::kRight, true);
  tb->SetKey(vk::kLeftAlt, true);
  tb->clock += 17;  // a first frame that moves

  std::vector<std::string> lines;
  std::vector<float> xs;
  for (int frame = 0; frame < 3; ++frame) {
    tb->ClearRecord();
    RunGameFrame();
    lines.push_back(Texts(*tb)[0]);
    xs.push_back(e.objAvatar->x);
  }
  // The first frame has nothing to collide with; then the wall stops the
  // step and the probe finds its value.
  EXPECT_EQ(lines, (std::vector<std::string>{"Tile Value:0", "Tile Value:1000", "Tile Value:1000"}));
  EXPECT_GT(xs[0], 100.0f);
  EXPECT_EQ(xs[1], xs[0]);
  EXPECT_EQ(xs[2], xs[0]);
}

TEST_F(WorldFrame, EscapeEndsTheLoopAfterTheFrameAndALayerlessWorldDrawsNoActors) {
  tb->PressKey(vk::kEscape);
  RunGameFrame();
  EXPECT_EQ(blnRunning, 0);
  EXPECT_EQ(DrawOrder().back(), "FPS:");

  // With no layer to draw there is no place for the actors in the frame.
  w->objMapEngine->SetLayerCount(0);
  tb->ClearRecord();
  RunGameFrame();
  EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"life meter", "Tile Value:", "FPS:"}));
}

}  // namespace
