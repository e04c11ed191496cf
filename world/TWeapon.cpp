// The weapon base: only its type query has a body.
#include "world/TWeapon.h"

int32_t TWeapon::GetType() { return WeaponType; }
