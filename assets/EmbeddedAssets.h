// The twelve files the game carries inside itself, in the order start-up
// registers them. Names are without the "incbin::" prefix.
#pragma once

struct EmbeddedAsset {
    const char* name;
    const unsigned char* data;
    unsigned long size;
};

extern const EmbeddedAsset kEmbeddedAssets[];
extern const int kEmbeddedAssetCount;  // 12
