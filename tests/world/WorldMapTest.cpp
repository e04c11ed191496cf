// The world object: loading a map into the engine, the set-up calls and the
// bug kinds.
#include "tests/world/WorldFixture.h"

#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"

#ifdef VELMORA_HAVE_ASSETS
#include "assets/EmbeddedAssets.h"
#endif

using namespace worldtest;

namespace {

// Drives a world object through its set-up calls and reads the results from the engine it owns.
// Map files are built in memory, registered under an embedded name and loaded by path, so a test
// controls each byte the reader sees. The remaining tests add tilesets, sprites, bugs and an
// avatar directly, without loading a map. Most picture paths lead nowhere on purpose, since the
// objects must be set up even when their sheet does not load.
class WorldMap : public WorldTest {
 protected:
  // Made together with the fixture, so before SetUp installs the backend and resets the globals.
  // Tests that load several maps replace it each time, so nothing carries over from one load to
  // the next.
  TWorldMapRef w = std::make_shared<TWorldMap>();
};

// Values in the order of MapTile's fields; the last two are layer and passable. Two tiles lie on
// layer 0 and one on layer 1, which gives the counts 2 and 1 after loading.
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
    // The map's size in pixels, negated: 20 cells of 32 pixels give -640, and 15 give -480.
    EXPECT_EQ(e.mpw, -640.0f);
    EXPECT_EQ(e.mph, -480.0f);
    EXPECT_EQ(e.vpx, 0.0f);
    EXPECT_EQ(e.vpy, 0.0f);
    EXPECT_EQ(e.vpw, 640);
    EXPECT_EQ(e.vph, 480);
    EXPECT_EQ(e.layercount, 2);
    // These compare references, not contents: the engine must share the level's own lists, so a
    // change made through one is seen through the other.
    EXPECT_EQ(e.objMapTilesets, level->GetTilesets());
    EXPECT_EQ(e.objMapTiles, level->GetTiles());
    EXPECT_EQ((*e.objMapTiles)[0]->Count(), 2);
    EXPECT_EQ((*e.objMapTiles)[1]->Count(), 1);
  }
}

TEST_F(WorldMap, LoadMapRefusesWhatCannotBeDrawnAndLeavesTheEngineAlone) {
  // The magic is case-sensitive and the version is compared at its full length: the explicit size
  // 6 keeps the trailing zero byte in the string, and that one byte is enough for a refusal. The
  // last file is well formed but has no layer to draw.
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
    // A name of its own for each file, so no case can pick up the bytes of an earlier one.
    const std::string path = Embed("maps/bad" + std::to_string(n++) + ".wdf", c.file);
    w = std::make_shared<TWorldMap>();
    testing::internal::CaptureStdout();
    EXPECT_EQ(w->LoadMap(path, 640, 480, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const TMapEngine& e = *w->objMapEngine;
    // None of the file's values or the viewport asked for may have arrived: the layer count stays
    // 1, neither the 2 nor the 0 of the files, and the viewport width stays 0, not 640.
    EXPECT_EQ(e.layercount, 1);
    EXPECT_TRUE(e.objMapTiles->empty());
    EXPECT_TRUE(e.objMapTilesets->IsEmpty());
    EXPECT_EQ(e.mw, 0.0f);
    EXPECT_EQ(e.vpw, 0);
    ASSERT_NE(w->objRespReadWDF, nullptr);
    // A refused map is not a read error: LoadMap returns 0 while the reader reports 0 as well.
    // Only the missing file below sets the error to 1.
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
  // SetUp empties the embedded files before each test, so the game's own must be registered here
  // before the path can be found.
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

  // Must follow LoadMap, because the index is looked up among the tilesets the engine holds by
  // then.
  w->SetTilesetImage(0, "incbin::graphics/dovi.png");
  auto ts = ElementsOf<TVOTileset>(e.objMapTilesets)[0];
  ASSERT_NE(ts->GetImage(), nullptr);
  EXPECT_EQ(ts->GetTileCount(), 130);
}
#endif

TEST_F(WorldMap, SetTilesetImageLoadsTheFirstTilesetOfTheIndexOnly) {
  // The tileset with index 3 comes first to show that the match goes by index, not by place in the
  // list; the second one with index 0 shows that the search ends at the first match.
  auto other = Tileset(3, nullptr), first = Tileset(0, nullptr), second = Tileset(0, nullptr);
  for (const auto& ts : {other, first, second}) w->objMapEngine->AddMapTileset(ts);

  testing::internal::CaptureStdout();
  w->SetTilesetImage(0, "incbin::none/a.png");
  // No tileset has index 9: the call changes no path and prints nothing.
  w->SetTilesetImage(9, "incbin::none/b.png");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(first->GetPath(), "incbin::none/a.png");
  EXPECT_EQ(second->GetPath(), "");
  EXPECT_EQ(other->GetPath(), "");

  // Having no list at all differs from finding no match: it prints one line.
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
  // Counted after all three calls, so this holds their joint result: one entry in the sprite list,
  // none in the image list.
  EXPECT_EQ(w->objSpriteList->Count(), 1);
  EXPECT_TRUE(w->objSpriteImageList->IsEmpty());
}

TEST_F(WorldMap, EachBugKindCarriesItsOwnConstants) {
  using Add = int32_t (TWorldMap::*)(float, float);
  // Each kind starts three frames after the one before it: purple, the fifth, stands still on
  // frame 12 and starts its animation at 13.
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
    // The newest bug is the last in the engine's list, which keeps growing over the loop and ends
    // with all 8 kinds.
    auto bug = LastBug(*w->objMapEngine);
    ASSERT_NE(bug, nullptr);
    EXPECT_EQ(bug->StillFrame, k.first);
    EXPECT_EQ(bug->StartAnimFrame, k.first + 1);
    EXPECT_EQ(bug->TotalAnimFrames, k.total);
    EXPECT_EQ(bug->FrameDelayReset, k.delay);
    // The two arguments differ in value and sign, so swapped coordinates would show.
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
  // A camera away from the start values, so that the change made by AddAvatar can be seen.
  w->objMapEngine->SetMapX(-10.0f);
  w->objMapEngine->SetMapY(-20.0f);
  w->AddAvatar("incbin::none/avatar.png", 320.0f, 240.0f, 32.0f, 32.0f, 0, 32);
  EXPECT_EQ(w->objMapEngine->GetMapX(), -895.0f);
  EXPECT_EQ(w->objMapEngine->GetMapY(), -3050.0f);
  w->objMapEngine->SetMapX(-1000.0f);
  // Another avatar position with the same camera expected: the start camera does not depend on
  // where the avatar stands.
  w->AddAvatar("incbin::none/avatar.png", 100.0f, 50.0f, 32.0f, 32.0f, 0, 32);
  EXPECT_EQ(w->objMapEngine->GetMapX(), -895.0f);
  EXPECT_EQ(w->objMapEngine->GetMapY(), -3050.0f);
  EXPECT_EQ(w->objMapEngine->objAvatar->x, 100.0f);
  EXPECT_EQ(w->objMapEngine->objAvatar->y, 50.0f);

  // The sword is stored as the avatar's weapon, so the avatar has to exist first.
  w->AddAvatarSword("incbin::none/sword.png", 32.0f, 32.0f, 8);
  EXPECT_NE(w->objMapEngine->objAvatar->weapon, nullptr);
  w->AddEnemyTileset("incbin::none/bugs.png", 100, 32, 32);
  EXPECT_EQ(w->objMapEngine->objEnemyTilesets->Count(), 1);
  w->AddLifeMeter("incbin::none/life.png");
  EXPECT_NE(w->objMapEngine->objLifeMeter, nullptr);
}

}  // namespace
