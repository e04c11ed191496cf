// Frames of the town's tile sheet (graphics/dovi.png) and what each one means
// on the map: its value tag, whether actors may cross it, and its layer.
#pragma once

#include <cstdint>

namespace gen {

// Value tags: the material of a tile. 1000 marks the one map-change tile.
namespace value {
enum : uint16_t {
    Soft = 0,      // grass, meadow
    Paved = 1,     // roads, cobbles, plaza, garden soil
    Stone = 2,     // mountain, cliffs, boulders, stone walls
    Water = 3,     // river, lake, fountain, well
    Timber = 4,    // forest, trees, fences, bridges, stalls, crates
    Building = 5,  // walls, roofs, lamps
    Flowers = 6,
    Crops = 7,
    MapChange = 1000,
};
}  // namespace value

namespace tile {
enum : int {
    Grass = 0,
    GrassTuft = 1,
    Rock = 2,
    GrassFlowers = 3,
    FlowerBed = 4,
    Cobble = 5,
    Plaza = 6,
    Meadow = 7,
    Crops = 8,
    Soil = 9,
    Road = 10,      // + mask of connected sides: N 1, E 2, S 4, W 8
    Water = 26,     // + edge shape (see EdgeShape), 13 frames
    BridgeH = 39,   // deck for a road running east-west
    BridgeV = 40,   // deck for a road running north-south
    Rim = 41,       // rock at the chasm's lip: + EdgeShape - 1, 12 frames
    Cliff = 53,     // rock meeting open ground: + EdgeShape - 1, 12 frames
    Forest = 65,    // three canopy variants
    OakTL = 68, OakTR = 69, OakBL = 70, OakBR = 71,      // layer 1 crown
    TrunkL = 72, TrunkR = 73,                             // layer 0 trunk
    PineTL = 74, PineTR = 75, PineBL = 76, PineBR = 77,  // layer 1 crown
    SaplingCrown = 78,                                    // layer 1
    SaplingTrunk = 79,
    RoofRed = 80,    // 3 by 3: top, middle, eave rows; left, middle, right
    RoofSlate = 89,  // the same layout
    Wall = 98,
    WallWindow = 99,
    WallDoor = 100,
    WallHidden = 101,  // under the roof, never seen
    StoneWall = 102,
    FenceH = 103,
    FenceV = 104,
    FencePost = 105,
    FountainTL = 106, FountainTR = 107, FountainBL = 108, FountainBR = 109,
    Hedge = 110,
    Bush = 111,
    Boulder = 112,
    Well = 113,
    Lamp = 114,
    AwningL = 115, AwningR = 116,    // layer 1
    CounterL = 117, CounterR = 118,
    Stairs = 119,                    // the way down: the map-change tile
    Crates = 120,
    Count = 121,
};
}  // namespace tile

// Shape of an area's edge inside one cell, by which neighbours lie outside
// the area: 0 none, 1-4 one side (N, E, S, W), 5-8 two sides (NE, SE, SW,
// NW), 9-12 only a diagonal neighbour (NE, SE, SW, NW).
enum EdgeShape : int {
    kInterior = 0,
    kEdgeN = 1, kEdgeE = 2, kEdgeS = 3, kEdgeW = 4,
    kOuterNE = 5, kOuterSE = 6, kOuterSW = 7, kOuterNW = 8,
    kInnerNE = 9, kInnerSE = 10, kInnerSW = 11, kInnerNW = 12,
};

struct TileInfo {
    uint16_t value;
    bool passable;
    bool upper;  // drawn in layer 1, over the actors
};

TileInfo tileInfo(int frame);

}  // namespace gen
