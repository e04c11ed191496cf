// The map of the Town of Dovi: two layers of frames over a 200 by 150 grid,
// and its encoding as a WDF map file.
#pragma once

#include "Raster.h"

#include <cstdint>
#include <vector>

namespace gen {

struct TownMap {
    static constexpr int kCols = 200, kRows = 150, kTile = 32;
    std::vector<int> ground;       // layer 0 frame per cell, -1 where the chasm leaves it empty
    std::vector<int> upper;        // layer 1 frame per cell, -1 for none
    std::vector<bool> erased;      // empty cells that keep an all-zero record in the file
    int at(int c, int r) const { return ground[static_cast<size_t>(r) * kCols + c]; }
};

TownMap buildTownMap();
std::vector<uint8_t> encodeWdf(const TownMap& map);
// The whole map drawn from the tile sheet, both layers, shrunk by `shrink`.
Image renderMap(const TownMap& map, const Image& sheet, int shrink, int c0 = 0, int r0 = 0, int cols = TownMap::kCols,
                int rows = TownMap::kRows);

}  // namespace gen
