// The engine's map side: culling, the collision list, the camera, layers and
// tilesets.
#include "tests/world/WorldFixture.h"

using namespace worldtest;

namespace {

// Checks how the engine turns a camera position and tile lists into drawings and a collision list.
// The camera offsets mx and my are added to a tile's place, so they go negative as the view moves
// right or down. RenderLayerNew culls tiles against the view, draws those with a picture and puts
// the ones from the avatar's layer into objCollisionMap, which keeps them until it is reset.
// MoveMap shifts the camera from the avatar's position and speed, while the layer and tileset
// setters decide which lists the rendering reads.
class EngineMap : public WorldTest {};

struct CullCase {
  const char* name;
  int tileX, tileY, w, h;
  float camX, camY;
  bool drawn;
  float drawX, drawY;  // where it is drawn: the tile's place plus the camera's
};

TEST_F(EngineMap, CullingAdmitsEveryTileInViewAndTheRowJustPastRightAndBottom) {
  // A tile is admitted when its screen x lies strictly between -w and 640 + w, and its y between
  // -h and 480 + h. For a width of 32, 671 passes and 672 does not. A zero-size tile has to lie
  // strictly between 0 and 640, so it fails at 0 and passes at 0.5.
  const CullCase cases[] = {
      {"left edge exactly one width out", -32, 100, 32, 32, 0.0f, 0.0f, false, 0, 0},
      {"half a pixel into the left edge", -31, 100, 32, 32, -0.5f, 0.0f, true, -31.5f, 100},
      {"past the right edge within a width", 650, 100, 32, 32, 0.0f, 0.0f, true, 650, 100},
      {"one width past the right edge", 672, 100, 32, 32, 0.0f, 0.0f, false, 0, 0},
      {"last pixel before that", 671, 100, 32, 32, 0.0f, 0.0f, true, 671, 100},
      {"top edge exactly one height out", 100, -32, 32, 32, 0.0f, 0.0f, false, 0, 0},
      {"past the bottom edge within a height", 100, 511, 32, 32, 0.0f, 0.0f, true, 100, 511},
      {"one height past the bottom edge", 100, 512, 32, 32, 0.0f, 0.0f, false, 0, 0},
      {"camera carries the tile into view", 1000, 3100, 32, 32, -895.0f, -3050.0f, true, 105, 50},
      {"zero-size tile at the origin", 0, 0, 0, 0, 0.0f, 0.0f, false, 0, 0},
      {"zero-size tile half a pixel in", 0, 0, 0, 0, 0.5f, 0.5f, true, 0.5f, 0.5f},
      {"zero-size tile at the right edge", 640, 100, 0, 0, 0.0f, 0.0f, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tb->ClearRecord();
    // A new engine per case keeps the collision list down to this case's tile.
    auto e = MakeEngine(1);
    MakeAvatar(*e);
    auto t = Tile(c.tileX, c.tileY, c.w, c.h, 1, 0, 3);
    (*e->objMapTiles)[0]->AddLast(t);
    // The offset is added to the tile's place: 1000 - 895 = 105 across and 3100 - 3050 = 50 down.
    e->SetMapX(c.camX);
    e->SetMapY(c.camY);

    e->RenderLayerNew(0);

    auto draws = ImageCalls(*tb);
    ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
    auto inList = TilesOf(e->objCollisionMap);
    // One culling test serves both purposes: a tile out of view is neither drawn nor there to
    // collide with.
    ASSERT_EQ(inList.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(inList[0], t);
      EXPECT_FLOAT_EQ(draws[0].x, c.drawX);
      EXPECT_FLOAT_EQ(draws[0].y, c.drawY);
      EXPECT_EQ(draws[0].frame, 3);
      // The sheet's cell, whatever the tile's own size says.
      EXPECT_EQ(draws[0].image, tileSheet.get());
      EXPECT_EQ(draws[0].image->width, 32);
    }
  }
}

TEST_F(EngineMap, OnlyTheAvatarsLayerFillsTheCollisionListInDrawingOrder) {
  auto e = MakeEngine(2);
  MakeAvatar(*e);
  auto a = Tile(0, 0, 32, 32, 1), b = Tile(32, 0), offscreen = Tile(2000, 0, 32, 32, 1), top = Tile(64, 0, 32, 32, 1);
  top->zorder = 1;
  (*e->objMapTiles)[0]->AddLast(a);
  (*e->objMapTiles)[0]->AddLast(offscreen);
  (*e->objMapTiles)[0]->AddLast(b);
  (*e->objMapTiles)[1]->AddLast(top);

  e->RenderLayerNew(0);
  e->RenderLayerNew(1);

  // Two tiles from layer 0 and one from layer 1; the one at x 2000 is culled.
  EXPECT_EQ(ImageCalls(*tb).size(), 3u);
  // Passable or not, every drawn tile of layer 0 and nothing of layer 1.
  EXPECT_EQ(TilesOf(e->objCollisionMap), (std::vector<TVOTileRef>{a, b}));

  e->ResetCollisionLayer();
  EXPECT_TRUE(e->objCollisionMap->IsEmpty());
  // The reset empties only the collision list. The layer still owns its three tiles, the culled
  // one included.
  EXPECT_EQ((*e->objMapTiles)[0]->Count(), 3);
}

TEST_F(EngineMap, ShowFlagCountsInRenderLayerOnly) {
  auto e = MakeEngine(1);
  MakeAvatar(*e);
  auto hidden = Tile(0, 0, 32, 32, 1), shown = Tile(32, 0, 32, 32, 1);
  hidden->Show = 0;
  (*e->objMapTiles)[0]->AddLast(hidden);
  (*e->objMapTiles)[0]->AddLast(shown);

  // RenderLayer obeys Show and leaves the collision list alone, so calling it alone gives the
  // avatar nothing to bump into.
  e->RenderLayer(0);
  auto draws = ImageCalls(*tb);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0].x, 32.0f);
  EXPECT_TRUE(e->objCollisionMap->IsEmpty());

  tb->ClearRecord();
  e->RenderLayerNew(0);
  // RenderLayerNew does not look at Show: the hidden tile is drawn and recorded like the other.
  EXPECT_EQ(ImageCalls(*tb).size(), 2u);
  EXPECT_EQ(TilesOf(e->objCollisionMap), (std::vector<TVOTileRef>{hidden, shown}));
}

TEST_F(EngineMap, TilesWithoutAPictureAreNotDrawnButStillCollide) {
  auto e = MakeEngine(1);
  MakeAvatar(*e);
  auto unloaded = std::make_shared<TVOTileset>();
  unloaded->index = 1;
  e->AddMapTileset(unloaded);
  // Two ways to have no picture: tileset 1 is in the list but has no image, and no tileset carries
  // index 7.
  auto good = Tile(0, 0, 32, 32, 1), noPicture = Tile(32, 0, 32, 32, 1, 1), noSheet = Tile(64, 0, 32, 32, 1, 7);
  for (const auto& t : {good, noPicture, noSheet}) (*e->objMapTiles)[0]->AddLast(t);

  e->RenderLayerNew(0);
  e->RenderLayer(0);

  auto draws = ImageCalls(*tb);
  // Each of the two passes draws the good tile once, at x 0.
  ASSERT_EQ(draws.size(), 2u);
  for (const auto& d : draws) EXPECT_FLOAT_EQ(d.x, 0.0f);
  EXPECT_EQ(TilesOf(e->objCollisionMap), (std::vector<TVOTileRef>{good, noPicture, noSheet}));

  EXPECT_EQ(TMapEngine::GetImage(e->objMapTilesets, *noSheet), nullptr);
  EXPECT_EQ(TMapEngine::GetImage(nullptr, *good), nullptr);
}

TEST_F(EngineMap, GetImageTakesTheFirstMatchingTilesetAndPassesOverOtherObjects) {
  auto list = std::make_shared<TList>();
  auto first = SolidSheet(1, 1, 32, 32), second = SolidSheet(1, 1, 32, 32);
  // A tile in the tileset list has to be passed over by type; taking it for a tileset would read
  // the wrong object.
  list->AddLast(std::make_shared<TVOTile>());
  list->AddLast(Tileset(2, first));
  list->AddLast(Tileset(2, second));
  EXPECT_EQ(TMapEngine::GetImage(list, *Tile(0, 0, 32, 32, 1, 2)), first);
}

TEST_F(EngineMap, NoLayerDrawingOrRemovalReadsPastTheLayerArray) {
  auto e = MakeEngine(1);
  MakeAvatar(*e);
  (*e->objMapTiles)[0]->AddLast(Tile(0, 0, 32, 32, 1));
  e->SetLayerCount(3);
  // A shorter array than the count says, with a hole in it.
  auto tiles = std::make_shared<TListArray>(2);
  (*tiles)[0] = std::make_shared<TList>();
  (*tiles)[0]->AddLast(Tile(0, 0, 32, 32, 1));
  e->SetTiles(tiles);
  EXPECT_EQ(e->GetLayerCount(), 3);

  // -1 lies before the array, 1 is the hole, 2 is within the layer count but past the array, and 3
  // and 100 are past both. The count alone is therefore no bound for indexing.
  for (int layer : {-1, 1, 2, 3, 100}) {
    e->RenderLayerNew(layer);
    e->RenderLayer(layer);
  }
  EXPECT_TRUE(ImageCalls(*tb).empty());
  e->RemoveTileset(CastObject<TVOTileset>(e->objMapTilesets->ObjectEnumerator().NextObject()));
  // The removal clears layer 0 and has to step over the empty slot after it.
  EXPECT_EQ((*tiles)[0]->Count(), 0);

  // An engine that has never seen a map.
  TMapEngine fresh;
  // With an avatar in place, it is the empty layer array that leaves nothing to draw.
  fresh.objAvatar = e->objAvatar;
  fresh.RenderLayerNew(0);
  fresh.RemoveTileset(Tileset(0, nullptr));
  EXPECT_TRUE(ImageCalls(*tb).empty());

  // No tileset list: nothing drawn, the collision list left alone.
  e->objCollisionMap->AddLast(Tile(5, 5, 32, 32, 1));
  e->SetTilesets(nullptr);
  e->RenderLayerNew(0);
  EXPECT_EQ(e->objCollisionMap->Count(), 1);
}

TEST_F(EngineMap, RemoveTilesetTakesItsTilesOutOfEveryLayer) {
  auto e = MakeEngine(2);
  auto other = Tileset(1, SolidSheet(1, 1, 32, 32));
  e->AddMapTileset(other);
  auto keep0 = Tile(0, 0, 32, 32, 1), drop0a = Tile(32, 0, 32, 32, 1, 1), drop0b = Tile(64, 0, 32, 32, 1, 1);
  auto keep1 = Tile(0, 32, 32, 32, 1), drop1 = Tile(32, 32, 32, 32, 1, 1);
  // The two tiles to drop stand next to each other at the head, so a removal that skips the
  // element after a removed one would leave drop0b behind.
  for (const auto& t : {drop0a, drop0b, keep0}) (*e->objMapTiles)[0]->AddLast(t);
  for (const auto& t : {drop1, keep1}) (*e->objMapTiles)[1]->AddLast(t);
  e->objCollisionMap->AddLast(drop0a);

  e->RemoveTileset(other);

  EXPECT_EQ(TilesOf((*e->objMapTiles)[0]), (std::vector<TVOTileRef>{keep0}));
  EXPECT_EQ(TilesOf((*e->objMapTiles)[1]), (std::vector<TVOTileRef>{keep1}));
  EXPECT_EQ(e->GetTilesets()->Count(), 1);
  EXPECT_FALSE(e->GetTilesets()->Contains(other));
  // The collision list is only emptied by the next reset.
  EXPECT_EQ(TilesOf(e->objCollisionMap), (std::vector<TVOTileRef>{drop0a}));
}

// One camera step on one axis, with the state before and after. A step is tried only when the
// avatar is inside the middle zone and its moving flag is set; otherwise the camera, its flag and
// the last position stay as they were.
struct CameraCase {
  const char* name;
  char axis;
  float pos;        // avatar x (or y)
  uint8_t moving;   // blnMoveX (or blnMoveY)
  float speed;      // xspeed (or yspeed)
  float camBefore;  // mx (or my)
  uint8_t flagBefore;
  float camAfter;
  // 1 means the step was taken, 0 that a map edge refused it. A blocked avatar with speed 0 still
  // gets 1, since a step of nothing stays within the limits.
  uint8_t flagAfter;
  float scroll;  // intMapSpeedX (or Y)
  float last;    // LastMX (or LastMY); 7 marks "not touched"
};

TEST_F(EngineMap, CameraStepsAreTakenOrRefusedWhole) {
  // The camera moves by minus the speed and must stay between -5760 and 0, which is 640 - 6400 for
  // the width. From -5757, speed 3 lands on -5760 and is taken; speed 4 would give -5761 and is
  // refused whole. A refusal adds the speed back: -1e-9 + 3 rounds to 3 as a float, and 3 - 3
  // leaves 0, not -1e-9.
  const CameraCase cases[] = {
      {"left end of the zone is outside", 'x', 304.0f, 1, 3.0f, -100.0f, 1, -100.0f, 1, 0.0f, 7.0f},
      {"right end of the zone is outside", 'x', 336.0f, 1, 3.0f, -100.0f, 0, -100.0f, 0, 0.0f, 7.0f},
      {"inside the zone", 'x', 305.0f, 1, 3.0f, -100.0f, 0, -103.0f, 1, 3.0f, -103.0f},
      {"no horizontal key keeps the last outcome", 'x', 320.0f, 0, 3.0f, -100.0f, 1, -100.0f, 1, 0.0f, 7.0f},
      {"left edge of the map would show", 'x', 320.0f, 1, -3.0f, 0.0f, 1, 0.0f, 0, 0.0f, 0.0f},
      {"short of the left edge is not clamped", 'x', 320.0f, 1, -3.0f, -2.0f, 1, -2.0f, 0, 0.0f, -2.0f},
      {"refused step is added back, not restored", 'x', 320.0f, 1, -3.0f, -1e-9f, 1, 0.0f, 0, 0.0f, 0.0f},
      {"right limit is inclusive", 'x', 320.0f, 1, 3.0f, -5757.0f, 0, -5760.0f, 1, 3.0f, -5760.0f},
      {"one pixel past the right limit", 'x', 320.0f, 1, 4.0f, -5757.0f, 1, -5757.0f, 0, 0.0f, -5757.0f},
      {"blocked avatar in the zone", 'x', 320.0f, 1, 0.0f, -100.0f, 0, -100.0f, 1, 0.0f, -100.0f},
      {"top end of the zone is outside", 'y', 224.0f, 1, 3.0f, -100.0f, 0, -100.0f, 0, 0.0f, 7.0f},
      {"bottom limit is inclusive", 'y', 240.0f, 1, 3.0f, -4317.0f, 0, -4320.0f, 1, 3.0f, -4320.0f},
      {"one pixel past the bottom limit", 'y', 240.0f, 1, 4.0f, -4317.0f, 1, -4317.0f, 0, 0.0f, -4317.0f},
      {"top edge of the map would show", 'y', 250.0f, 1, -3.0f, 0.0f, 1, 0.0f, 0, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = MakeEngine(1);
    auto av = MakeAvatar(*e, 0.0f, 0.0f);  // out of both zones unless a case puts it in
    const bool x = c.axis == 'x';
    (x ? av->x : av->y) = c.pos;
    (x ? av->blnMoveX : av->blnMoveY) = c.moving;
    (x ? av->xspeed : av->yspeed) = c.speed;
    (x ? e->mx : e->my) = c.camBefore;
    (x ? e->blnMoveMapX : e->blnMoveMapY) = c.flagBefore;
    (x ? e->LastMX : e->LastMY) = 7.0f;
    // A seed no case expects, so a scroll that was not cleared or set shows up on either axis.
    e->intMapSpeedX = e->intMapSpeedY = 99.0f;

    e->MoveMap();

    EXPECT_EQ(x ? e->mx : e->my, c.camAfter);
    EXPECT_EQ(x ? e->blnMoveMapX : e->blnMoveMapY, c.flagAfter);
    EXPECT_EQ(x ? e->intMapSpeedX : e->intMapSpeedY, c.scroll);
    EXPECT_EQ(x ? e->LastMX : e->LastMY, c.last);
    // The other axis is out of its zone: it only has its scroll cleared.
    EXPECT_EQ(x ? e->intMapSpeedY : e->intMapSpeedX, 0.0f);
  }
}

TEST_F(EngineMap, CameraWithoutAvatarOnlyClearsTheScroll) {
  auto e = MakeEngine(1);
  e->intMapSpeedX = e->intMapSpeedY = 3.0f;
  e->mx = -10.0f;
  e->MoveMap();
  EXPECT_EQ(e->intMapSpeedX, 0.0f);
  EXPECT_EQ(e->intMapSpeedY, 0.0f);
  // The camera itself must stay put, since without an avatar there is nothing to follow.
  EXPECT_EQ(e->mx, -10.0f);
}

TEST_F(EngineMap, SetLayerCountKeepsTheListsItCanAndFillsTheRest) {
  struct Case {
    // The count is stored as given, even -4, while the array never gets fewer than 0 slots.
    int count;
    size_t slots;
    size_t kept;  // leading slots that are the old lists
  } cases[] = {{3, 3, 2}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {-4, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    TMapEngine e;
    auto old = std::make_shared<TListArray>(2);
    (*old)[0] = std::make_shared<TList>();
    (*old)[1] = std::make_shared<TList>();
    (*old)[1]->AddLast(Tile(0, 0, 32, 32, 1));
    e.SetTiles(old);

    e.SetLayerCount(c.count);

    EXPECT_EQ(e.GetLayerCount(), c.count);
    // A new array is built and the old one stays untouched for whoever still holds it, with its
    // two slots and its tile.
    ASSERT_NE(e.GetTiles(), old);
    ASSERT_EQ(e.GetTiles()->size(), c.slots);
    for (size_t i = 0; i < c.slots; ++i) {
      ASSERT_NE((*e.GetTiles())[i], nullptr);
      if (i < c.kept) {
        // The same list objects are carried over, not copies, so a tile added through either array
        // shows in both.
        EXPECT_EQ((*e.GetTiles())[i], (*old)[i]);
      } else {
        EXPECT_TRUE((*e.GetTiles())[i]->IsEmpty());
      }
    }
    EXPECT_EQ(old->size(), 2u);
    EXPECT_EQ((*old)[1]->Count(), 1);
  }

  // A hole in the old array gets a list of its own.
  TMapEngine e;
  // An array made by size alone holds null pointers, so slot 0 starts without a list.
  e.SetTiles(std::make_shared<TListArray>(1));
  e.SetLayerCount(1);
  EXPECT_NE((*e.GetTiles())[0], nullptr);
}

TEST_F(EngineMap, SetTilesAndSetTilesetsShareWhatTheyAreGiven) {
  TMapEngine e;
  // A new engine reports one layer while its array is still empty.
  EXPECT_EQ(e.GetLayerCount(), 1);
  EXPECT_TRUE(e.GetTiles()->empty());
  e.SetLayerCount(3);
  auto tiles = std::make_shared<TListArray>(1);
  auto tilesets = std::make_shared<TList>();
  e.SetTiles(tiles);
  e.SetTilesets(tilesets);
  EXPECT_EQ(e.GetTiles(), tiles);
  EXPECT_EQ(e.GetTilesets(), tilesets);
  // SetTiles does not adjust the layer count: it stays 3 although the array given has one slot.
  EXPECT_EQ(e.GetLayerCount(), 3);
}

TEST_F(EngineMap, SizeViewportAndCollisionRect) {
  TMapEngine e;
  e.SetSize(200, 150);
  e.SetViewportSize(0.0f, 0.0f, 640, 480);
  // The map size in pixels is stored negative, like the camera offsets it limits: 200 tiles of 32
  // give -6400.
  EXPECT_EQ(e.mpw, -6400.0f);
  EXPECT_EQ(e.mph, -4800.0f);
  EXPECT_EQ(e.GetMapWidth(), 200);
  EXPECT_EQ(e.GetMapHeight(), 150);
  e.mw = 12.9f;
  // The width is kept as a float and cut to a whole number on reading, so 12.9 reads as 12.
  EXPECT_EQ(e.GetMapWidth(), 12);

  e.objCollisionMap->AddLast(Tile(0, 0, 32, 32, 1));
  e.SetCollisionRect(32, 32);
  // The stored size is one less than the tile's, the offset of its last pixel. The screen counts,
  // 22 and 17, are two more than the 20 by 15 tiles that fill a 640 by 480 view.
  EXPECT_EQ(e.TileWidth, 31);
  EXPECT_EQ(e.TileHeight, 31);
  EXPECT_EQ(e.ScreenTilesX, 22);
  EXPECT_EQ(e.ScreenTilesY, 17);
  // Setting the rectangle also drops the collision tiles gathered so far, so it has to come before
  // the layer is rendered.
  EXPECT_TRUE(e.objCollisionMap->IsEmpty());

  e.SetMapX(-895.0f);
  e.SetMapY(-3050.0f);
  EXPECT_EQ(e.GetMapX(), -895.0f);
  EXPECT_EQ(e.GetMapY(), -3050.0f);
}

}  // namespace
