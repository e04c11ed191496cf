// The world object: loading a map into the engine, the set-up calls, the bug
// kinds and the order of one frame.
#include "tests/world/WorldFixture.h"

#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"

#ifdef VELMORA_HAVE_ASSETS
#include "assets/EmbeddedAssets.h"
#endif

using namespace worldtest;

namespace {

class WorldMap : public WorldTest {
 protected:
  TWorldMapRef w = std::make_shared<TWorldMap>();
};

const std::vector<MapTile> kTwoLayerTiles = {
    {0, 0, 1, 0, 0, 32, 32, 0, 1},
    {0, 0, 2, 32, 0, 32, 32, 0, 0},
    {0, 0, 3, 0, 32, 32, 32, 1, 0},
};

TEST_F(WorldMap, LoadMapHandsTheLevelItselfToTheEngine) {
  const std::string path = Embed("maps/small.wdf", MapFile(20, 15, 2, {0}, kTwoLayerTiles));
  // The last two values change nothing.
  for (auto extra : {std::pair{0, 0}, std::pair{7, -3}}) {
    w = std::make_shared<TWorldMap>();
    ASSERT_EQ(w->LoadMap(path, 640, 480, extra.first, extra.second), 1);
    const TMapEngine& e = *w->objMapEngine;
    auto level = w->objRespReadWDF->GetVOLevel();
    EXPECT_EQ(e.mw, 20.0f);
    EXPECT_EQ(e.mh, 15.0f);
    EXPECT_EQ(e.mpw, -640.0f);
    EXPECT_EQ(e.mph, -480.0f);
    EXPECT_EQ(e.vpx, 0.0f);
    EXPECT_EQ(e.vpy, 0.0f);
    EXPECT_EQ(e.vpw, 640);
    EXPECT_EQ(e.vph, 480);
    EXPECT_EQ(e.layercount, 2);
    EXPECT_EQ(e.objMapTilesets, level->GetTilesets());
    EXPECT_EQ(e.objMapTiles, level->GetTiles());
    EXPECT_EQ((*e.objMapTiles)[0]->Count(), 2);
    EXPECT_EQ((*e.objMapTiles)[1]->Count(), 1);
  }
}

TEST_F(WorldMap, LoadMapRefusesWhatCannotBeDrawnAndLeavesTheEngineAlone) {
  struct Case {
    const char* name;
    Bytes file;
    bool readError;
  } cases[] = {
      {"empty file", Bytes{}, false},
      {"wrong magic", MapFile(20, 15, 2, {0}, kTwoLayerTiles, "wdf"), false},
      {"wrong version", MapFile(20, 15, 2, {0}, kTwoLayerTiles, "WDF", "1.0.3"), false},
      {"version with a trailing zero", MapFile(20, 15, 2, {0}, kTwoLayerTiles, "WDF", std::string("1.0.2\0", 6)),
       false},
      {"no layers and no tiles", MapFile(20, 15, 0, {0}, {}), false},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Embed("maps/bad" + std::to_string(n++) + ".wdf", c.file);
    w = std::make_shared<TWorldMap>();
    testing::internal::CaptureStdout();
    EXPECT_EQ(w->LoadMap(path, 640, 480, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const TMapEngine& e = *w->objMapEngine;
    EXPECT_EQ(e.layercount, 1);
    EXPECT_TRUE(e.objMapTiles->empty());
    EXPECT_TRUE(e.objMapTilesets->IsEmpty());
    EXPECT_EQ(e.mw, 0.0f);
    EXPECT_EQ(e.vpw, 0);
    ASSERT_NE(w->objRespReadWDF, nullptr);
    EXPECT_EQ(w->objRespReadWDF->GetReadError(), 0);
  }

  // A map that is not there: the reader's own line, nothing from the world.
  w = std::make_shared<TWorldMap>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(w->LoadMap("incbin::maps/missing.wdf", 640, 480, 0, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error occured in TWDFReader.ReadWDF(): Unhandled Memory Exception Error\n");
  EXPECT_EQ(w->objRespReadWDF->GetReadError(), 1);
  EXPECT_TRUE(w->objMapEngine->objMapTiles->empty());

  // A broken level still renders nothing but does not crash the frame.
  w->Render();
}

#ifdef VELMORA_HAVE_ASSETS
TEST_F(WorldMap, LoadMapTakesTheEmbeddedMap) {
  for (int i = 0; i < kEmbeddedAssetCount; ++i)
    RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  ASSERT_EQ(w->LoadMap("incbin::maps/dovi.wdf", intScreenWidth, intScreenHeight, 0, 0), 1);
  TMapEngine& e = *w->objMapEngine;
  EXPECT_EQ(e.GetMapWidth(), 200);
  EXPECT_EQ(e.GetMapHeight(), 150);
  EXPECT_EQ(e.vpw, 640);
  EXPECT_EQ(e.vph, 480);
  EXPECT_EQ(e.layercount, 2);
  ASSERT_EQ(e.objMapTilesets->Count(), 1);
  EXPECT_EQ(ElementsOf<TVOTileset>(e.objMapTilesets)[0]->index, 0);
  ASSERT_EQ(e.objMapTiles->size(), 2u);
  EXPECT_EQ((*e.objMapTiles)[0]->Count(), 29957);
  EXPECT_EQ((*e.objMapTiles)[1]->Count(), 1167);

  w->SetTilesetImage(0, "incbin::graphics/dovi.png");
  auto ts = ElementsOf<TVOTileset>(e.objMapTilesets)[0];
  ASSERT_NE(ts->GetImage(), nullptr);
  EXPECT_EQ(ts->GetTileCount(), 130);
}
#endif

TEST_F(WorldMap, SetTilesetImageLoadsTheFirstTilesetOfTheIndexOnly) {
  auto other = Tileset(3, nullptr), first = Tileset(0, nullptr), second = Tileset(0, nullptr);
  for (const auto& ts : {other, first, second}) w->objMapEngine->AddMapTileset(ts);

  testing::internal::CaptureStdout();
  w->SetTilesetImage(0, "incbin::none/a.png");
  w->SetTilesetImage(9, "incbin::none/b.png");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(first->GetPath(), "incbin::none/a.png");
  EXPECT_EQ(second->GetPath(), "");
  EXPECT_EQ(other->GetPath(), "");

  w->objMapEngine->SetTilesets(nullptr);
  testing::internal::CaptureStdout();
  w->SetTilesetImage(0, "incbin::none/a.png");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error occured in TWorldMap.SetTilesetPath()\n");
}

TEST_F(WorldMap, SpriteImagesAreKeptOnce) {
  auto image = SolidSheet(1, 1, 8, 8);
  w->AddSpriteImage(image);
  w->AddSpriteImage(image);
  w->AddSprite();
  EXPECT_EQ(w->objSpriteList->Count(), 1);
  EXPECT_TRUE(w->objSpriteImageList->IsEmpty());
}

TEST_F(WorldMap, EachBugKindCarriesItsOwnConstants) {
  using Add = int32_t (TWorldMap::*)(float, float);
  struct Kind {
    const char* name;
    Add add;
    int first, total, delay;
    float speed, spitDamage;
    int spitSpeed, spitLife, spitDelayMs;
  } kinds[] = {
      {"black", &TWorldMap::AddBlackBug, 0, 3, 8, 40.0f, 0.5f, 60, 2, 1000},
      {"blue", &TWorldMap::AddBlueBug, 3, 3, 8, 40.0f, 1.0f, 60, 1, 1000},
      {"green", &TWorldMap::AddGreenBug, 6, 3, 6, 70.0f, 2.0f, 90, 1, 1000},
      {"orange", &TWorldMap::AddOrangeBug, 9, 3, 8, 60.0f, 2.0f, 120, 2, 1000},
      {"purple", &TWorldMap::AddPurpleBug, 12, 3, 5, 100.0f, 6.0f, 140, 3, 2000},
      {"gray", &TWorldMap::AddGrayBug, 15, 3, 8, 60.0f, 1.0f, 120, 1, 1000},
      {"white", &TWorldMap::AddWhiteBug, 18, 3, 6, 90.0f, 0.25f, 110, 1, 1000},
      {"yellow", &TWorldMap::AddYellowBug, 21, 3, 6, 80.0f, 0.25f, 100, 1, 1000},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    ((*w).*(k.add))(12.5f, -7.0f);
    auto bug = LastBug(*w->objMapEngine);
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(bug->StillFrame, k.first);
    EXPECT_EQ(bug->StartAnimFrame, k.first + 1);
    EXPECT_EQ(bug->TotalAnimFrames, k.total);
    EXPECT_EQ(bug->FrameDelayReset, k.delay);
    EXPECT_EQ(bug->intMapPosX, 12.5f);
    EXPECT_EQ(bug->y, -7.0f);
    EXPECT_EQ(bug->speed, k.speed);
    EXPECT_EQ(bug->spitdamage, k.spitDamage);
    EXPECT_EQ(bug->spitspeed, k.spitSpeed);
    EXPECT_EQ(bug->spitlife, k.spitLife);
    EXPECT_EQ(bug->spitdelayinterval, k.spitDelayMs);
  }
  EXPECT_EQ(w->objMapEngine->objEnemyList->Count(), 8);
}

TEST_F(WorldMap, EveryAddAvatarSetsTheStartCamera) {
  w->objMapEngine->SetMapX(-10.0f);
  w->objMapEngine->SetMapY(-20.0f);
  w->AddAvatar("incbin::none/avatar.png", 320.0f, 240.0f, 32.0f, 32.0f, 0, 32);
  EXPECT_EQ(w->objMapEngine->GetMapX(), -895.0f);
  EXPECT_EQ(w->objMapEngine->GetMapY(), -3050.0f);
  w->objMapEngine->SetMapX(-1000.0f);
  w->AddAvatar("incbin::none/avatar.png", 100.0f, 50.0f, 32.0f, 32.0f, 0, 32);
  EXPECT_EQ(w->objMapEngine->GetMapX(), -895.0f);
  EXPECT_EQ(w->objMapEngine->GetMapY(), -3050.0f);
  EXPECT_EQ(w->objMapEngine->objAvatar->x, 100.0f);
  EXPECT_EQ(w->objMapEngine->objAvatar->y, 50.0f);

  w->AddAvatarSword("incbin::none/sword.png", 32.0f, 32.0f, 8);
  EXPECT_NE(w->objMapEngine->objAvatar->weapon, nullptr);
  w->AddEnemyTileset("incbin::none/bugs.png", 100, 32, 32);
  EXPECT_EQ(w->objMapEngine->objEnemyTilesets->Count(), 1);
  w->AddLifeMeter("incbin::none/life.png");
  EXPECT_NE(w->objMapEngine->objLifeMeter, nullptr);
}

// One frame as the game body runs it, in a world of images made here.
class WorldFrame : public WorldMap {
 protected:
  TImageRef layer0, layer1, bugs, spits, avatar, sword, meter;

  void SetUp() override {
    WorldMap::SetUp();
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

  void GameFrame() {
    TDelta::Update();
    SetBlendMode(kAlphaBlend);
    if (TakeKeyPresses(vk::kEscape) != 0) blnRunning = 0;
    w->Render();
    DrawTextAt("FPS: " + IntToText(TDelta::FPS()), 100.0f, 10.0f);
    PresentFrame(1);
    ClearScreen();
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
  GameFrame();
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
    GameFrame();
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
  GameFrame();
  EXPECT_EQ(blnRunning, 0);
  EXPECT_EQ(DrawOrder().back(), "FPS:");

  // With no layer to draw there is no place for the actors in the frame.
  w->objMapEngine->SetLayerCount(0);
  tb->ClearRecord();
  GameFrame();
  EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"life meter", "Tile Value:", "FPS:"}));
}

}  // namespace
