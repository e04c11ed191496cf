// Map dimensions and the level: forwards, sharing, and the per-layer array.
#include <gtest/gtest.h>

#include <vector>

#include "level/TVOLevel.h"
#include "level/TVOMapDimensions.h"
#include "tests/level/LevelTestSupport.h"

namespace {

using leveltest::SlotSizes;
using leveltest::SlotTiles;

// Every call builds a fresh object with only the layer count set, so no two steps or cases share
// dimensions by accident. Map name, path and sizes keep their constructed values.
TVOMapDimensionsRef Dimensions(int layers) {
  auto d = std::make_shared<TVOMapDimensions>();
  d->SetLayers(layers);
  return d;
}

// The layer goes through a uint8_t, so only 0 to 255 survive unchanged; 256 would wrap to 0. It
// replaces the constructed zorder of 255.
TVOTileRef TileOn(int zorder) {
  auto t = std::make_shared<TVOTile>();
  t->zorder = static_cast<uint8_t>(zorder);
  return t;
}

TEST(TVOMapDimensionsTest, DefaultsAndPixelSizes) {
  TVOMapDimensions d;
  EXPECT_EQ(d.GetMapName(), "");
  EXPECT_EQ(d.GetMapPath(), "");
  EXPECT_EQ(d.GetMapHeight(), 0);
  EXPECT_EQ(d.GetMapWidth(), 0);
  EXPECT_EQ(d.GetTileHeight(), 0);
  EXPECT_EQ(d.GetTileWidth(), 0);
  EXPECT_EQ(d.GetLayers(), 1);
  EXPECT_EQ(d.GetMapPixelWidth(), 0);
  EXPECT_EQ(d.GetMapPixelHeight(), 0);

  d.SetMapWidth(200);
  d.SetMapHeight(150);
  d.SetTileWidth(32);
  d.SetTileHeight(32);
  // Pixel sizes are tiles times tile size: 200 * 32 = 6400 across and 150 * 32 = 4800 down.
  EXPECT_EQ(d.GetMapPixelWidth(), 6400);
  EXPECT_EQ(d.GetMapPixelHeight(), 4800);

  // Height and width are kept apart.
  d.SetTileHeight(16);
  EXPECT_EQ(d.GetMapPixelWidth(), 6400);
  EXPECT_EQ(d.GetMapPixelHeight(), 2400);
}

// The layer count comes from the dimensions and starts at 1, while the array starts empty. The two
// agree only once SetMapDimensions or AddTile has sized the array, which the removal cases below
// depend on.
TEST(TVOLevelTest, NewLevelHasOneLayerButNoSlots) {
  TVOLevel level;
  EXPECT_EQ(level.GetLayers(), 1);
  ASSERT_NE(level.GetTiles(), nullptr);
  EXPECT_TRUE(level.GetTiles()->empty());
  EXPECT_EQ(level.GetTilesetCount(), 0);
  EXPECT_EQ(level.GetTileCount(), 0);
  EXPECT_EQ(level.GetMapName(), "");
  EXPECT_EQ(level.GetMapPath(), "");
}

// A script of level operations and what the array and counter look like after it.
struct Step {
  enum Op { kDimensions, kAdd, kAddAgain, kRemoveLast, kRemoveStranger, kRaiseLayers } op;
  // The layer count for kDimensions and kRaiseLayers, the zorder for kAdd; the other operations
  // ignore it.
  int arg = 0;
};

struct ArrayCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> slots;  // tiles per slot
  // The level's own counter, which need not equal the sum of the slots: dropping a slot leaves it
  // alone, and a removal lowers it even when no list held the tile.
  int tileCount;
  // The count as the dimensions hold it, not clamped: it can be 0 or -3, and a tile on a higher
  // layer does not raise it.
  int layers;
};

TEST(TVOLevelTest, PerLayerArrayFollowsDimensionsAndTiles) {
  using S = Step;
  // In "remove beyond the layer count stays", zorder 4 grows the array to 5 slots while the layer
  // count remains 2. Removal looks only at slots 0 and 1, so the tile stays in slot 4, yet the
  // counter goes from 1 to 0.
  const ArrayCase cases[] = {
      {"2 layers", {{S::kDimensions, 2}}, {0, 0}, 0, 2},
      {"grow to 3 keeps tiles", {{S::kDimensions, 2}, {S::kAdd, 0}, {S::kAdd, 1}, {S::kAdd, 1}, {S::kDimensions, 3}},
       {1, 2, 0}, 3, 3},
      {"shrink to 1 drops a slot, counter stays",
       {{S::kDimensions, 2}, {S::kAdd, 0}, {S::kAdd, 1}, {S::kDimensions, 1}}, {1}, 2, 1},
      {"0 layers, then a tile on layer 0", {{S::kDimensions, 0}, {S::kAdd, 0}}, {1}, 1, 0},
      {"negative layers", {{S::kDimensions, -3}}, {}, 0, -3},
      {"zorder 5 on 2 slots", {{S::kDimensions, 2}, {S::kAdd, 5}}, {0, 0, 0, 0, 0, 1}, 1, 2},
      {"zorder 3 in 2 layers", {{S::kDimensions, 2}, {S::kAdd, 0}, {S::kAdd, 3}}, {1, 0, 0, 1}, 2, 2},
      {"tile added without dimensions", {{S::kAdd, 1}}, {0, 1}, 1, 1},
      {"remove a tile no list holds",
       {{S::kDimensions, 2}, {S::kAdd, 0}, {S::kAdd, 1}, {S::kAdd, 1}, {S::kRemoveStranger}}, {1, 2}, 2, 2},
      {"remove one of a tile added twice", {{S::kDimensions, 1}, {S::kAdd, 0}, {S::kAddAgain}, {S::kRemoveLast}},
       {1}, 1, 1},
      {"remove beyond the layer count stays",
       {{S::kDimensions, 2}, {S::kAdd, 4}, {S::kRemoveLast}}, {0, 0, 0, 0, 1}, 0, 2},
      // The dimensions promise slots the array lacks: they are skipped.
      {"remove on a new level", {{S::kRemoveStranger}}, {}, -1, 1},
      {"remove after the layer count was raised",
       {{S::kDimensions, 1}, {S::kAdd, 0}, {S::kRaiseLayers, 4}, {S::kRemoveLast}}, {0}, 0, 4},
  };
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVOLevel level;
    // The tile most recently made by kAdd. kAddAgain and kRemoveLast reuse it, so a script needs a
    // kAdd before either of them.
    TVOTileRef last;
    for (const Step& s : c.steps) {
      switch (s.op) {
        case S::kDimensions: level.SetMapDimensions(Dimensions(s.arg)); break;
        case S::kAdd: last = TileOn(s.arg); level.AddTile(last); break;
        case S::kAddAgain: level.AddTile(last); break;
        case S::kRemoveLast: level.RemoveTile(last); break;
        // A new tile with the same field values as those kAdd puts on layer 0. The stored one must
        // stay, which shows that removal matches the object and not its contents.
        case S::kRemoveStranger: level.RemoveTile(TileOn(0)); break;
        // Changes the shared dimensions in place, bypassing the resize in SetMapDimensions, so the
        // layer count can exceed the number of slots.
        case S::kRaiseLayers: level.GetMapDimensions()->SetLayers(s.arg); break;
      }
    }
    EXPECT_EQ(SlotSizes(level), c.slots);
    EXPECT_EQ(level.GetTileCount(), c.tileCount);
    EXPECT_EQ(level.GetLayers(), c.layers);
  }
}

TEST(TVOLevelTest, AddTileGrowsTo256SlotsAtMost) {
  TVOLevel level;
  level.SetMapDimensions(Dimensions(2));
  level.AddTile(std::make_shared<TVOTile>());  // keeps the constructed zorder of 255
  // Zorder 255 is the highest a tile can hold and needs slots 0 to 255. This is an assertion
  // because the lines below use back().
  ASSERT_EQ(level.GetTiles()->size(), 256u);
  // Growth gives the skipped slots empty lists too, not just the slot the tile lands in.
  for (const auto& slot : *level.GetTiles()) EXPECT_NE(slot, nullptr);
  EXPECT_EQ(level.GetTiles()->back()->Count(), 1);
  level.AddTile(TileOn(255));
  EXPECT_EQ(level.GetTiles()->size(), 256u);
  EXPECT_EQ(level.GetTiles()->back()->Count(), 2);
}

TEST(TVOLevelTest, ResizingBuildsANewArrayAndKeepsListsAndOrder) {
  TVOLevel level;
  level.SetMapDimensions(Dimensions(2));
  const TListArrayRef held = level.GetTiles();
  // Kept to compare by identity later: a resize must carry over the same list object, not a copy
  // of its tiles.
  const TListRef layer0 = held->at(0);
  std::vector<TVOTileRef> added;
  for (int i = 0; i < 5; ++i) {
    added.push_back(TileOn(0));
    level.AddTile(added.back());
  }
  EXPECT_EQ(level.GetTiles(), held);  // no resize needed yet

  // Zorder 3 does not fit 2 slots, so the level switches to a new array of 4.
  level.AddTile(TileOn(3));
  const TListArrayRef grown = level.GetTiles();
  EXPECT_NE(grown, held);
  EXPECT_EQ(held->size(), 2u);  // the holder of the old array keeps it
  EXPECT_EQ(grown->at(0), layer0);
  EXPECT_EQ(SlotTiles(level, 0), added);

  // Shrinking also builds a new array, so the one held in grown keeps its 4 slots.
  level.SetMapDimensions(Dimensions(1));
  EXPECT_EQ(grown->size(), 4u);
  EXPECT_EQ(level.GetTiles()->at(0), layer0);
}

TEST(TVOLevelTest, RemoveSkipsSlotsWithoutAList) {
  TVOLevel level;
  auto tile = TileOn(0);
  auto array = std::make_shared<TListArray>(3);  // slots 0 and 2 hold no list
  (*array)[1] = std::make_shared<TList>();
  (*array)[1]->AddLast(tile);
  // Initialize takes the array as it is, without filling empty slots or counting the tile already
  // in it.
  level.Initialize(Dimensions(3), std::make_shared<TList>(), array);
  EXPECT_EQ(level.GetTiles(), array);

  level.RemoveTile(tile);
  EXPECT_EQ(SlotSizes(level), (std::vector<int>{-1, 0, -1}));
  // The counter started at 0 despite the preloaded tile, so one removal takes it to -1.
  EXPECT_EQ(level.GetTileCount(), -1);

  // A tile filed into a slot without a list gets that slot a list.
  level.AddTile(TileOn(2));
  EXPECT_EQ(SlotSizes(level), (std::vector<int>{-1, 0, 1}));
}

TEST(TVOLevelTest, DimensionsAndTilesetsAreSharedNotCopied) {
  TVOLevel level;
  auto d = Dimensions(2);
  level.SetMapDimensions(d);
  EXPECT_EQ(level.GetMapDimensions(), d);
  level.SetMapName("Town of Dovi");
  level.SetMapPath("incbin::maps/dovi.wdf");
  EXPECT_EQ(d->GetMapName(), "Town of Dovi");
  EXPECT_EQ(d->GetMapPath(), "incbin::maps/dovi.wdf");
  // Changing the caller's object shows through the level at once, as both refer to the same
  // dimensions.
  d->SetLayers(5);
  EXPECT_EQ(level.GetLayers(), 5);
  EXPECT_EQ(level.GetTiles()->size(), 2u);  // only SetMapDimensions sizes the array

  auto a = std::make_shared<TVOTileset>();
  auto b = std::make_shared<TVOTileset>();
  level.AddTileset(a);
  level.AddTileset(b);
  level.AddTileset(a);  // no test for repeats
  EXPECT_EQ(level.GetTilesetCount(), 3);
  auto tile = TileOn(0);
  level.AddTile(tile);
  // Removes just the first match: a, b, a becomes b, a. Removing the last one instead would leave
  // a, b, which the order check below tells apart.
  level.RemoveTileset(a);
  EXPECT_EQ(level.GetTilesetCount(), 2);
  std::vector<ObjectRef> order;
  for (const auto& t : level.GetTilesets()->Each<TVOTileset>()) order.push_back(t);
  EXPECT_EQ(order, (std::vector<ObjectRef>{b, a}));
  // The tiles that name a removed tileset stay.
  EXPECT_EQ(SlotTiles(level, 0), std::vector<TVOTileRef>{tile});
}

}  // namespace
