// A read level: dimensions, tilesets and the per-layer tile lists.
#include "level/TVOLevel.h"

#include <algorithm>

namespace {
// A new array of n slots: slots below both lengths keep their lists, the
// others start without one.
TListArrayRef ResizedArray(const TListArrayRef& old, size_t n) {
  auto array = std::make_shared<TListArray>(n);
  if (old) std::copy_n(old->begin(), std::min(n, old->size()), array->begin());
  return array;
}
}  // namespace

int32_t TVOLevel::Initialize(const TVOMapDimensionsRef& dimensions, const TListRef& tilesets,
                             const TListArrayRef& tiles) {
  m_MapDimensions = dimensions;
  m_Tilesets = tilesets;
  m_Tiles = tiles;
  return 0;
}

int32_t TVOLevel::GetTilesetCount() const { return m_Tilesets->Count(); }
int32_t TVOLevel::GetTileCount() const { return m_intTileCount; }
TVOMapDimensionsRef TVOLevel::GetMapDimensions() const { return m_MapDimensions; }
TListRef TVOLevel::GetTilesets() const { return m_Tilesets; }
TListArrayRef TVOLevel::GetTiles() const { return m_Tiles; }
int32_t TVOLevel::GetLayers() const { return m_MapDimensions->GetLayers(); }
std::string TVOLevel::GetMapName() const { return m_MapDimensions->GetMapName(); }
std::string TVOLevel::GetMapPath() const { return m_MapDimensions->GetMapPath(); }

int32_t TVOLevel::SetMapName(const std::string& name) {
  m_MapDimensions->SetMapName(name);
  return 0;
}

int32_t TVOLevel::SetMapDimensions(const TVOMapDimensionsRef& dimensions) {
  m_MapDimensions = dimensions;
  const int32_t n = m_MapDimensions->GetLayers();
  m_Tiles = ResizedArray(m_Tiles, n > 0 ? static_cast<size_t>(n) : 0);
  for (auto& slot : *m_Tiles) {
    if (!slot) slot = std::make_shared<TList>();
  }
  // The counter stays, even when lists holding tiles were dropped.
  return 0;
}

int32_t TVOLevel::RemoveTileset(const TVOTilesetRef& tileset) {
  m_Tilesets->Remove(tileset);
  return 0;
}

int32_t TVOLevel::RemoveTile(const TVOTileRef& tile) {
  m_intTileCount -= 1;
  const int32_t n = m_MapDimensions->GetLayers();
  if (!m_Tiles) return 0;
  // The bound comes from the dimensions, which may promise more slots than
  // the array has, or slots without a list: those are skipped.
  const int32_t slots = static_cast<int32_t>(std::min<size_t>(m_Tiles->size(), INT32_MAX));
  for (int32_t i = 0; i < n && i < slots; ++i) {
    const TListRef& list = (*m_Tiles)[static_cast<size_t>(i)];
    if (list && list->Contains(tile)) list->Remove(tile);
  }
  return 0;
}

int32_t TVOLevel::AddTileset(const TVOTilesetRef& tileset) {
  m_Tilesets->AddLast(tileset);
  return 0;
}

int32_t TVOLevel::AddTile(const TVOTileRef& tile) {
  m_intTileCount += 1;
  const size_t z = tile->zorder;
  const size_t oldSlots = m_Tiles ? m_Tiles->size() : 0;
  if (z >= oldSlots) {
    m_Tiles = ResizedArray(m_Tiles, z + 1);
    for (size_t i = oldSlots; i <= z; ++i) (*m_Tiles)[i] = std::make_shared<TList>();
  }
  TListRef& list = (*m_Tiles)[z];
  // A slot left without a list (an array given to Initialize) gets one.
  if (!list) list = std::make_shared<TList>();
  list->AddLast(tile);
  return 0;
}

int32_t TVOLevel::SetMapPath(const std::string& path) {
  m_MapDimensions->SetMapPath(path);
  return 0;
}
