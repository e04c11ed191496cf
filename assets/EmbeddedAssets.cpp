// The table itself is written by the assembler (EmbeddedAssets.S, generated
// by the build), which pulls the files in with .incbin: that keeps builds
// quick, where a C array of 1.7 megabytes would not.
#include "assets/EmbeddedAssets.h"

#include <cstddef>

static_assert(sizeof(void*) == 8, "the generated table is laid out for 64-bit targets");
static_assert(sizeof(EmbeddedAsset) == 24 && offsetof(EmbeddedAsset, data) == 8 && offsetof(EmbeddedAsset, size) == 16,
              "the generated table must match EmbeddedAsset");
static_assert(sizeof(unsigned long) == 8, "sizes are written as 64-bit words");
