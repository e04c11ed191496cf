#pragma once

#include "Raster.h"

namespace gen {

// The town's tile sheet: 320 by 416 pixels, 32 by 32 cells, row by row.
Image paintTileSheet();

}  // namespace gen
