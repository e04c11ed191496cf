// The tile index narrows two walks of a whole layer: the bugs' blocking test
// and the drawing of a layer. Each must give exactly what the plain walk of
// the list gives, over random bugs, headings, frame times, scrolls and
// cameras, on the game's own map and on layers made to be awkward: tiles off
// the grid, of size 0, larger than a cell or far away, other objects in the
// list, a tile listed twice.
#include "tests/world/WorldFixture.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"
#include "level/TWDFReader.h"
#include "world/TTileIndex.h"

#ifdef VELMORA_HAVE_ASSETS
#include "assets/EmbeddedAssets.h"
#endif

using namespace worldtest;

namespace {

class TileIndexTest : public WorldTest {
 protected:
  std::mt19937 rng{20240611};

  double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // A layer of 40 by 30 cells of 32 pixels, a third of them blocking, with
  // every kind of tile the reader can produce mixed in.
  TListRef AwkwardLayer() {
    auto list = std::make_shared<TList>();
    std::vector<TVOTileRef> made;
    for (int row = 0; row < 30; ++row) {
      for (int col = 0; col < 40; ++col) {
        if (Int(0, 9) == 0) continue;  // holes
        // The draws of each tile in a fixed order: the layer is the same on every compiler.
        const uint8_t passable = Int(0, 2) == 0 ? 0 : 1;
        const auto imgindex = static_cast<uint16_t>(Int(0, 3));
        auto t = Tile(col * 32, row * 32, 32, 32, passable, 0, imgindex);
        list->AddLast(t);
        made.push_back(t);
        switch (Int(0, 16)) {
          case 0:  // off the grid, up to two cells wide
          case 6:
          case 7: {
            const auto p = static_cast<uint8_t>(Int(0, 1));
            const int h = Int(1, 64), w = Int(1, 64), y = row * 32 + Int(-31, 31), x = col * 32 + Int(-31, 31);
            list->AddLast(Tile(x, y, w, h, p, 0, 1));
          } break;
          case 1:  // size 0, as the shipped map has at (0, 0)
            list->AddLast(Tile(col * 32 + Int(0, 32), row * 32 + Int(0, 32), 0, 0));
            break;
          case 2:  // wider or taller than a cell
          {
            const auto p = static_cast<uint8_t>(Int(0, 1));
            const int h = Int(1, 300), w = Int(65, 700), y = row * 32 - Int(0, 100), x = col * 32 - Int(0, 200);
            list->AddLast(Tile(x, y, w, h, p, 0, 2));
          } break;
          case 3:  // not a tile at all
            list->AddLast(Tileset(7, nullptr));
            break;
          case 4:  // a tile listed a second time
            list->AddLast(made[static_cast<size_t>(Int(0, static_cast<int>(made.size()) - 1))]);
            break;
          case 5: {  // hidden from RenderLayer
            auto hidden = Tile(col * 32 + 16, row * 32 + 16, 32, 32, 0, 0, 3);
            hidden->Show = 0;
            list->AddLast(hidden);
            break;
          }
          default:
            break;
        }
      }
    }
    for (int i = 0; i < 20; ++i) list->AddLast(Tile(0, 0, 0, 0));
    list->AddLast(Tile(2000000000, -2000000000));         // far out
    list->AddLast(Tile(-5000, 300, 65535, 40, 0, 0, 1));  // a wall across everything
    return list;
  }

  // Blocking tiles standing alone, one in each 160-pixel square at a random
  // place within it, of random sizes up to two cells and some larger: a
  // tile missed by a search then shows in the outcome.
  TListRef SparseLayer() {
    auto list = std::make_shared<TList>();
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 10; ++col) {
        const int w = Int(0, 9) == 0 ? Int(65, 120) : Int(0, 64), h = Int(0, 9) == 0 ? Int(65, 120) : Int(0, 64);
        list->AddLast(Tile(col * 160 + Int(0, 20), row * 160 + Int(0, 20), w, h));
      }
    }
    return list;
  }

  // Layer 0 of the game's own map, or null without the assets.
  TListRef ShippedLayer() {
#ifdef VELMORA_HAVE_ASSETS
    for (int i = 0; i < kEmbeddedAssetCount; ++i)
      RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
    auto resp = TWDFReader::ReadWDF("incbin::maps/dovi.wdf");
    if (resp->GetReadError() == 0 && resp->GetVOLevel()) return (*resp->GetVOLevel()->GetTiles())[0];
#endif
    return nullptr;
  }

  std::vector<TListRef> Layers() {
    std::vector<TListRef> layers{AwkwardLayer(), SparseLayer()};
    if (TListRef shipped = ShippedLayer()) layers.push_back(shipped);
    return layers;
  }
};

struct TBugOutcome {
  float x, y, xspeed, yspeed;
  int32_t CurFrame, FrameDelay, rotation;
  uint8_t blnSpit;
  bool operator==(const TBugOutcome&) const = default;
};

TBugOutcome OutcomeOf(const TEnemy& e) {
  return {e.x, e.y, e.xspeed, e.yspeed, e.CurFrame, e.FrameDelay, e.rotation, e.blnSpit};
}

TEST_F(TileIndexTest, BugsMoveAsTheWholeWalkMovesThem) {
  const auto sheet = EnemySheet(100, 32, 3);
  const auto player = std::make_shared<TPlayer>();
  const int headings[] = {0, 45, 90, 135, 180, 225, 270, 315, 10};
  for (const TListRef& layer : Layers()) {
    TTileIndex index;
    ASSERT_TRUE(index.Refresh(layer));
    const std::vector<TVOTileRef> tiles = TilesOf(layer);
    // Fewer trials on the big map: each walks all of it.
    const int trials = tiles.size() > 10000 ? 1500 : 5000;
    int blocked = 0, free = 0;
    for (int trial = 0; trial < trials; ++trial) {
      // A bug somewhere over the layer (its screen centre is intMapPosX + x),
      // a camera, a scroll of this frame and a frame time.
      const double mx = std::floor(Uniform(-1500, 200)) + (Int(0, 1) ? 0.0 : Uniform(0, 1));
      const double my = std::floor(Uniform(-1200, 200)) + (Int(0, 1) ? 0.0 : Uniform(0, 1));
      const double msx = Int(0, 2) == 0 ? 0.0 : Uniform(-5, 5), msy = Int(0, 2) == 0 ? 0.0 : Uniform(-5, 5);
      auto bug = std::make_shared<TEnemy>();
      if (trial % 2 == 0) {
        bug->intMapPosX = static_cast<float>(Uniform(-200, 1400) + mx);
        bug->intMapPosY = static_cast<float>(Uniform(-200, 1100) + my);
      } else {
        // Close to the edges of some tile, where touching decides.
        const TVOTile& t = *tiles[static_cast<size_t>(Int(0, static_cast<int>(tiles.size()) - 1))];
        const double nudge = 0.5 * Int(-2, 2);
        const double beside = (Int(0, 1) ? -16.0 - Int(0, 4) : 16.0 + Int(0, 4)) + nudge;
        const double along = Int(-20, 52) + nudge;
        const bool sideways = Int(0, 1) == 0;
        const double cx = t.x + (sideways ? (beside < 0 ? beside : t.w + beside) : along);
        const double cy = t.y + (sideways ? along : (beside < 0 ? beside : t.h + beside));
        bug->intMapPosX = static_cast<float>(mx + cx);
        bug->intMapPosY = static_cast<float>(my + cy);
      }
      bug->x = static_cast<float>(Int(0, 3) == 0 ? 0.0 : Uniform(-64, 64));
      bug->y = static_cast<float>(Int(0, 3) == 0 ? 0.0 : Uniform(-64, 64));
      bug->rotation = headings[Int(0, 8)];
      bug->speed = static_cast<float>(Int(0, 4) == 0 ? Uniform(100, 3000) : 40.0);
      TDelta::dblDeltaTime = Int(0, 9) == 0 ? 0.0 : (Int(0, 4) == 0 ? Uniform(0, 0.5) : 1.0 / 60.0);
      // No change of heading this frame.
      tb->clock = 50000;
      bug->directionlife = 50000;
      auto twin = std::make_shared<TEnemy>(*bug);

      ResetRandomGenerator();
      bug->Move(sheet, layer, player, nullptr, static_cast<float>(mx), static_cast<float>(my), 0, 0, 640, 480,
                static_cast<float>(msx), static_cast<float>(msy));
      ResetRandomGenerator();
      twin->Move(sheet, layer, player, nullptr, static_cast<float>(mx), static_cast<float>(my), 0, 0, 640, 480,
                 static_cast<float>(msx), static_cast<float>(msy), &index);

      ASSERT_EQ(OutcomeOf(*bug), OutcomeOf(*twin))
          << "trial " << trial << " heading " << bug->rotation << " at " << bug->intMapPosX << "," << bug->intMapPosY
          << " camera " << mx << "," << my << " scroll " << msx << "," << msy;
      const float wantX = bug->GetXSpeed(bug->rotation), wantY = bug->GetYSpeed(bug->rotation);
      (bug->xspeed != wantX || bug->yspeed != wantY) ? ++blocked : ++free;
    }
    // Both outcomes occur often, so the comparison means something.
    EXPECT_GT(blocked, trials / 10);
    EXPECT_GT(free, trials / 10);
  }
}

TEST_F(TileIndexTest, BugsAtPositionsTheIndexCannotNarrowTakeTheWholeWalk) {
  const auto sheet = EnemySheet(100, 32, 3);
  const auto player = std::make_shared<TPlayer>();
  const TListRef layer = AwkwardLayer();
  TTileIndex index;
  ASSERT_TRUE(index.Refresh(layer));
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float places[][2] = {{nan, 100}, {100, nan}, {inf, 0}, {-inf, -inf}, {3e38f, 3e38f}, {-3e38f, 100},
                             {1e9f, -1e9f}, {16777216.0f, 100}};
  TDelta::dblDeltaTime = 1.0 / 60.0;
  for (const auto& place : places) {
    for (int heading : {45, 90, 180, 315}) {
      auto bug = std::make_shared<TEnemy>();
      bug->intMapPosX = place[0];
      bug->intMapPosY = place[1];
      bug->rotation = heading;
      tb->clock = 50000;
      bug->directionlife = 50000;
      auto twin = std::make_shared<TEnemy>(*bug);
      ResetRandomGenerator();
      bug->Move(sheet, layer, player, nullptr, -10, -20, 0, 0, 640, 480, 1.5f, 0);
      ResetRandomGenerator();
      twin->Move(sheet, layer, player, nullptr, -10, -20, 0, 0, 640, 480, 1.5f, 0, &index);
      // NaN compares unequal to itself: compare the bits.
      auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
      const bool same = bits(bug->x) == bits(twin->x) && bits(bug->y) == bits(twin->y) &&
                        bits(bug->xspeed) == bits(twin->xspeed) && bits(bug->yspeed) == bits(twin->yspeed) &&
                        bug->CurFrame == twin->CurFrame && bug->FrameDelay == twin->FrameDelay;
      EXPECT_TRUE(same) << place[0] << "," << place[1] << " heading " << heading;
    }
  }
}

// What RenderLayerNew and RenderLayer must draw, by the plain walk: each tile
// in list order with dx = x + mx + vpx, dy = y + my + vpy passing the four
// strict tests, drawn at (dx, dy) in single precision.
struct TDrawn {
  const TImage* image;
  float x, y;
  int frame;
  bool operator==(const TDrawn&) const = default;
};

void PlainWalk(const TMapEngine& e, const TListRef& tiles, bool skipHidden, const TImageRef& sheet,
               std::vector<TDrawn>* drawn, std::vector<const TVOTile*>* passed) {
  for (const auto& t : tiles->Each<TVOTile>()) {
    if (skipHidden && t->Show != 1) continue;
    // Formed and compared in double precision, never rounded to single.
    const double vpx = e.vpx, vpy = e.vpy, vpw = e.vpw, vph = e.vph, w = t->w, h = t->h;
    const double dx = static_cast<double>(t->x) + e.mx + vpx, dy = static_cast<double>(t->y) + e.my + vpy;
    if (dx > vpx - w && dx < vpw + w && dy > vpy - h && dy < vph + h) {
      if (sheet->HasFrame(t->imgindex))
        drawn->push_back({sheet.get(), static_cast<float>(dx), static_cast<float>(dy), t->imgindex});
      passed->push_back(t.get());
    }
  }
}

TEST_F(TileIndexTest, LayersAreDrawnAndCollectedAsByThePlainWalk) {
  for (const TListRef& layer : Layers()) {
    auto e = MakeEngine(2);
    MakeAvatar(*e);
    (*e->objMapTiles)[0] = layer;
    (*e->objMapTiles)[1] = layer;  // the same list again, as a layer that collects nothing
    // Cameras over the whole layer and a little beyond its edges.
    double width = 0, height = 0;
    const size_t layerTiles = TilesOf(layer).size();
    for (const auto& t : layer->Each<TVOTile>()) {
      if (std::abs(t->x) < 100000 && std::abs(t->y) < 100000) {
        width = std::max(width, t->x + 32.0);
        height = std::max(height, t->y + 32.0);
      }
    }
    int busy = 0;
    const int trials = layerTiles > 10000 ? 500 : 1500;
    for (int trial = 0; trial < trials; ++trial) {
      e->mx = static_cast<float>(std::floor(Uniform(-width - 200, 300)) + (Int(0, 1) ? 0.0 : Uniform(0, 1)));
      e->my = static_cast<float>(std::floor(Uniform(-height - 200, 300)) + (Int(0, 1) ? 0.0 : Uniform(0, 1)));
      if (Int(0, 4) == 0) {
        e->SetViewportSize(static_cast<float>(Uniform(-50, 50)), static_cast<float>(Uniform(-50, 50)), Int(0, 900),
                           Int(0, 700));
      } else {
        e->SetViewportSize(0, 0, 640, 480);
      }
      const int layerNo = Int(0, 1);
      const bool hidden = Int(0, 1) == 0;

      std::vector<TDrawn> wantDrawn;
      std::vector<const TVOTile*> wantPassed;
      PlainWalk(*e, layer, hidden, tileSheet, &wantDrawn, &wantPassed);
      if (!hidden && layerNo == 1) wantPassed.clear();  // layer 1 collects nothing

      tb->ClearRecord();
      e->ResetCollisionLayer();
      hidden ? e->RenderLayer(layerNo) : e->RenderLayerNew(layerNo);
      std::vector<TDrawn> gotDrawn;
      for (const auto& c : ImageCalls(*tb)) gotDrawn.push_back({c.image, c.x, c.y, c.frame});
      std::vector<const TVOTile*> gotPassed;
      for (const auto& t : TilesOf(e->objCollisionMap)) gotPassed.push_back(t.get());
      if (hidden) wantPassed.clear();  // RenderLayer collects nothing

      ASSERT_EQ(gotDrawn, wantDrawn) << "trial " << trial << " camera " << e->mx << "," << e->my << " viewport "
                                     << e->vpx << "," << e->vpy << " " << e->vpw << "x" << e->vph;
      ASSERT_EQ(gotPassed, wantPassed) << "trial " << trial;
      if (wantDrawn.size() > std::min<size_t>(100, layerTiles / 20)) ++busy;
    }
    EXPECT_GT(busy, trials / 5);
  }
}

TEST_F(TileIndexTest, CamerasTheIndexCannotNarrowDrawAsThePlainWalk) {
  auto e = MakeEngine(1);
  MakeAvatar(*e);
  const TListRef layer = AwkwardLayer();
  (*e->objMapTiles)[0] = layer;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float cameras[][2] = {{nan, 0}, {0, nan}, {inf, -inf}, {-3e38f, 0}, {-2e9f, 2e9f}, {-1e15f, -100}};
  for (const auto& cam : cameras) {
    e->mx = cam[0];
    e->my = cam[1];
    std::vector<TDrawn> wantDrawn;
    std::vector<const TVOTile*> wantPassed;
    PlainWalk(*e, layer, false, tileSheet, &wantDrawn, &wantPassed);
    tb->ClearRecord();
    e->ResetCollisionLayer();
    e->RenderLayerNew(0);
    std::vector<TDrawn> gotDrawn;
    for (const auto& c : ImageCalls(*tb)) gotDrawn.push_back({c.image, c.x, c.y, c.frame});
    EXPECT_EQ(gotDrawn, wantDrawn) << cam[0] << "," << cam[1];
    EXPECT_EQ(TilesOf(e->objCollisionMap).size(), wantPassed.size()) << cam[0] << "," << cam[1];
  }
}

TEST_F(TileIndexTest, ChangesToTheListAreSeenByTheNextFrame) {
  auto e = MakeEngine(1);
  MakeAvatar(*e);
  const TListRef layer = (*e->objMapTiles)[0];
  for (int col = 0; col < 30; ++col) layer->AddLast(Tile(col * 32, 64, 32, 32, 1));
  auto frameTiles = [&]() {
    tb->ClearRecord();
    e->ResetCollisionLayer();
    e->RenderLayerNew(0);
    return TilesOf(e->objCollisionMap).size();
  };
  EXPECT_EQ(frameTiles(), 21u);  // 0 to 640 inclusive of the column just past the right edge

  // Appended, removed and cleared between frames: each shows in the next.
  auto added = Tile(100, 100);
  layer->AddLast(added);
  EXPECT_EQ(frameTiles(), 22u);
  layer->Remove(added);
  EXPECT_EQ(frameTiles(), 21u);

  // A bug held by a tile added in front of it after the index was built.
  const auto sheet = EnemySheet(100, 32, 3);
  const auto player = std::make_shared<TPlayer>();
  TTileIndex index;
  ASSERT_TRUE(index.Refresh(layer));
  TDelta::dblDeltaTime = 1.0 / 60.0;
  tb->clock = 50000;
  auto bug = std::make_shared<TEnemy>();
  bug->intMapPosX = 400;
  bug->intMapPosY = 300;
  bug->rotation = 90;
  bug->directionlife = 50000;
  layer->AddLast(Tile(416, 290));
  EXPECT_FALSE(index.Serves(layer.get()));
  bug->Move(sheet, layer, player, nullptr, 0, 0, 0, 0, 640, 480, 0, 0, &index);
  EXPECT_EQ(bug->xspeed, 0.0f);
  ASSERT_TRUE(index.Refresh(layer));
  EXPECT_TRUE(index.Serves(layer.get()));

  layer->Clear();
  EXPECT_FALSE(index.Serves(layer.get()));
  EXPECT_EQ(frameTiles(), 0u);
}

// Lists reuse the nodes of what they drop; a walk standing on a dropped
// element must still go on to what follows there now, and never see a
// reused node's new element twice. Scans and change counts as the index
// relies on them.
TEST(ListReuse, WalksSurviveClearingRemovalAndRefilling) {
  auto list = std::make_shared<TList>();
  std::vector<TVOTileRef> first, second;
  for (int i = 0; i < 6; ++i) {
    first.push_back(Tile(i, 0, 32, 32, 1));
    list->AddLast(first.back());
  }
  std::vector<int> seen;
  int round = 0;
  for (const auto& t : list->Each<TVOTile>()) {
    seen.push_back(t->x);
    if (t->x == 2 && round++ == 0) {
      list->Clear();  // the walk stands on element 2
      for (int i = 10; i < 14; ++i) {
        second.push_back(Tile(i, 0, 32, 32, 1));
        list->AddLast(second.back());
      }
      list->Remove(second[1]);
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 10, 12, 13}));
  EXPECT_EQ(list->Count(), 3);

  // A scan visits the same elements as the typed walk, in order, passing
  // over other classes, and stops when asked.
  list->AddLast(Tileset(3, nullptr));
  list->AddLast(Tile(20, 0, 32, 32, 1));
  std::vector<int> walked, scanned, stopped;
  for (const auto& t : list->Each<TVOTile>()) walked.push_back(t->x);
  list->Scan<TVOTile>([&](TVOTile& t, const ObjectRef& ref) {
    EXPECT_EQ(ref.get(), &t);
    scanned.push_back(t.x);
    return false;
  });
  list->Scan<TVOTile>([&](TVOTile& t, const ObjectRef&) {
    stopped.push_back(t.x);
    return t.x == 12;
  });
  EXPECT_EQ(scanned, walked);
  EXPECT_EQ(scanned, (std::vector<int>{10, 12, 13, 20}));
  EXPECT_EQ(stopped, (std::vector<int>{10, 12}));

  // Change counts move with every change and only then.
  const uint64_t before = list->Changes();
  list->Contains(second[0]);
  list->Count();
  EXPECT_EQ(list->Changes(), before);
  list->AddLast(second[0]);
  EXPECT_GT(list->Changes(), before);
  const uint64_t afterAdd = list->Changes();
  EXPECT_EQ(list->Remove(first[0].get()), 0);
  EXPECT_EQ(list->Changes(), afterAdd);
}

}  // namespace
