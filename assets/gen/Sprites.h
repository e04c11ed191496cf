#pragma once

#include "Raster.h"

namespace gen {

Image paintAvatar();     // 128 by 256
Image paintBugs();       // 96 by 256
Image paintSpit();       // 128 by 16
Image paintLifeMeter();  // 48 by 16
Image paintSword();      // 128 by 64

}  // namespace gen
