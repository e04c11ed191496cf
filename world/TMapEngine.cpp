// Map side of the engine: size, viewport, layers, tile drawing with culling,
// the collision list, the camera and the accessors.
#include "world/TMapEngine.h"

#include "globals/GameGlobals.h"
#include "level/TVOTile.h"
#include "level/TVOTileset.h"
#include "platform/graphics.h"
#include "world/TPlayer.h"

TListRef TMapEngine::LayerList(int32_t layer) const {
  if (!objMapTiles || layer < 0 || static_cast<size_t>(layer) >= objMapTiles->size()) return nullptr;
  return (*objMapTiles)[static_cast<size_t>(layer)];
}

int32_t TMapEngine::SetViewportSize(float x, float y, int32_t w, int32_t h) {
  vpx = x;
  vpy = y;
  vpw = w;
  vph = h;
  return 0;
}

int32_t TMapEngine::SetSize(int32_t width, int32_t height) {
  mw = static_cast<float>(width);
  mh = static_cast<float>(height);
  // 32 is the engine's own tile size, not the map's.
  mpw = static_cast<float>(-(static_cast<double>(mw) * 32.0));
  mph = static_cast<float>(-(static_cast<double>(mh) * 32.0));
  return 0;
}

int32_t TMapEngine::SetCollisionRect(int32_t tileWidth, int32_t tileHeight) {
  TileHeight = tileHeight - 1;
  TileWidth = tileWidth - 1;
  ScreenTilesX = vpw / tileWidth + 2;
  ScreenTilesY = vph / tileHeight + 2;
  ResetCollisionLayer();
  return 0;
}

namespace {

// Image lookup for one walk over a layer. Nothing in the walk touches the
// tileset list, so a tile of the same sheet as the one before gets the same
// image: only a change of sheet asks the list again.
class TileImageCache {
 public:
  explicit TileImageCache(const TListRef& tilesets) : tilesets_(tilesets) {}
  const TImageRef& For(const TVOTile& tile) {
    if (!valid_ || tile.listindex != listindex_) {
      image_ = TMapEngine::GetImage(tilesets_, tile);
      listindex_ = tile.listindex;
      valid_ = true;
    }
    return image_;
  }

 private:
  const TListRef& tilesets_;
  TImageRef image_;
  uint16_t listindex_ = 0;
  bool valid_ = false;
};

}  // namespace

const TTileIndex* TMapEngine::LayerIndex(int32_t layer, const TListRef& tiles) {
  if (!tiles || layer < 0) return nullptr;
  if (layerIndex_.size() <= static_cast<size_t>(layer)) layerIndex_.resize(static_cast<size_t>(layer) + 1);
  TTileIndex& index = layerIndex_[static_cast<size_t>(layer)];
  return index.Refresh(tiles) ? &index : nullptr;
}

int32_t TMapEngine::RenderLayer(int32_t layer) {
  if (!objMapTilesets) return 0;
  const TListRef tiles = LayerList(layer);
  if (!tiles) return 0;
  TileImageCache images(objMapTilesets);
  const double left = vpx, top = vpy, right = vpw, bottom = vph;
  const double cx = mx, cy = my, ox = vpx, oy = vpy;
  auto visit = [&](const TVOTile& t) {
    if (t.Show != 1) return;
    const double dx = (t.x + cx) + ox;
    const double dy = (t.y + cy) + oy;
    if (dx > left - t.w && dx < right + t.w && dy > top - t.h && dy < bottom + t.h) {
      const TImageRef& image = images.For(t);
      if (image) DrawImageFrame(image, static_cast<float>(dx), static_cast<float>(dy), t.imgindex);
    }
  };
  // The index hands out, in list order, the tiles near the viewport: every
  // tile that can pass the test below, so the same tiles are drawn in the
  // same order as by the walk of the whole list.
  const TTileIndex* index = LayerIndex(layer, tiles);
  const std::vector<uint32_t>* near = index ? index->ShownCandidates(cx, cy, ox, oy, right, bottom) : nullptr;
  if (near) {
    for (uint32_t i : *near) visit(*index->Tiles()[i]);
  } else {
    for (const auto& t : tiles->Each<TVOTile>()) visit(*t);
  }
  return 0;
}

int32_t TMapEngine::RenderLayerNew(int32_t layer) {
  if (!objMapTilesets) return 0;
  const TListRef tiles = LayerList(layer);
  if (!tiles) return 0;
  TileImageCache images(objMapTilesets);
  // Only the avatar's layer feeds its collision test; without an avatar
  // there is nobody to collide.
  TList* collision = (objAvatar && objCollisionMap && layer == objAvatar->curlayer) ? objCollisionMap.get() : nullptr;
  const double left = vpx, top = vpy, right = vpw, bottom = vph;
  // (x + mx) + vpx, as the position is formed per tile.
  const double cx = mx, cy = my, ox = vpx, oy = vpy;
  auto visit = [&](const TVOTileRef& t) {
    const double dx = (t->x + cx) + ox;
    const double dy = (t->y + cy) + oy;
    if (dx > left - t->w && dx < right + t->w && dy > top - t->h && dy < bottom + t->h) {
      // A tile whose sheet has no picture is not drawn, but it still stands
      // where it is: it enters the collision list like any other.
      const TImageRef& image = images.For(*t);
      if (image) DrawImageFrame(image, static_cast<float>(dx), static_cast<float>(dy), t->imgindex);
      if (collision) collision->AddLast(t);
    }
  };
  // As in RenderLayer. A collision list that is the layer's own list grows
  // while it is walked: only the plain walk follows that.
  const TTileIndex* index = collision == tiles.get() ? nullptr : LayerIndex(layer, tiles);
  const std::vector<uint32_t>* near = index ? index->ShownCandidates(cx, cy, ox, oy, right, bottom) : nullptr;
  if (near) {
    for (uint32_t i : *near) visit(index->Tiles()[i]);
  } else {
    for (const auto& t : tiles->Each<TVOTile>()) visit(t);
  }
  return 0;
}

int32_t TMapEngine::ResetCollisionLayer() {
  if (objCollisionMap) objCollisionMap->Clear();
  return 0;
}

TImageRef TMapEngine::GetImage(const TListRef& tilesets, const TVOTile& tile) {
  if (!tilesets) return nullptr;
  for (const auto& ts : tilesets->Each<TVOTileset>()) {
    if (ts->index == tile.listindex) return ts->GetImage();
  }
  return nullptr;
}

int32_t TMapEngine::MoveMap() {
  intMapSpeedX = 0.0f;
  intMapSpeedY = 0.0f;
  if (!objAvatar) return 0;
  const TPlayer& av = *objAvatar;

  if (intScreenCenterX - 16 < av.x && av.x < intScreenCenterX + 16 && av.blnMoveX == 1) {
    mx = static_cast<float>(static_cast<double>(mx) - av.xspeed);
    if (mx <= 0.0f && static_cast<double>(mx) - intScreenWidth >= mpw) {
      blnMoveMapX = 1;
      intMapSpeedX = av.xspeed;
    } else {
      // Refused whole: the speed is added back, the old value is not restored.
      blnMoveMapX = 0;
      mx = static_cast<float>(static_cast<double>(mx) + av.xspeed);
    }
    LastMX = mx;
  }

  if (intScreenCenterY - 16 < av.y && av.y < intScreenCenterY + 16 && av.blnMoveY == 1) {
    my = static_cast<float>(static_cast<double>(my) - av.yspeed);
    if (my <= 0.0f && static_cast<double>(my) - intScreenHeight >= mph) {
      blnMoveMapY = 1;
      intMapSpeedY = av.yspeed;
    } else {
      blnMoveMapY = 0;
      my = static_cast<float>(static_cast<double>(my) + av.yspeed);
    }
    LastMY = my;
  }
  return 0;
}

int32_t TMapEngine::AddMapTileset(const std::shared_ptr<TVOTileset>& tileset) {
  if (objMapTilesets) objMapTilesets->AddLast(tileset);
  return 0;
}

int32_t TMapEngine::RemoveTileset(const std::shared_ptr<TVOTileset>& tileset) {
  if (!tileset) return 0;
  for (int32_t i = 0; i < layercount; ++i) {
    const TListRef tiles = LayerList(i);
    if (!tiles) continue;
    for (const auto& t : tiles->Each<TVOTile>()) {
      if (t->listindex == tileset->index) tiles->Remove(t);
    }
  }
  if (objMapTilesets) objMapTilesets->Remove(tileset);
  return 0;
}

TListRef TMapEngine::GetTilesets() { return objMapTilesets; }

int32_t TMapEngine::SetMapX(float x) {
  mx = x;
  return 0;
}

int32_t TMapEngine::SetMapY(float y) {
  my = y;
  return 0;
}

float TMapEngine::GetMapX() { return mx; }
float TMapEngine::GetMapY() { return my; }
int32_t TMapEngine::GetMapHeight() { return TruncateToInt(mh); }
int32_t TMapEngine::GetMapWidth() { return TruncateToInt(mw); }
int32_t TMapEngine::GetLayerCount() { return layercount; }

int32_t TMapEngine::SetLayerCount(int32_t count) {
  layercount = count;
  auto fresh = std::make_shared<TListArray>(count > 0 ? static_cast<size_t>(count) : 0);
  for (size_t i = 0; i < fresh->size(); ++i) {
    if (objMapTiles && i < objMapTiles->size()) (*fresh)[i] = (*objMapTiles)[i];
    if (!(*fresh)[i]) (*fresh)[i] = std::make_shared<TList>();
  }
  objMapTiles = std::move(fresh);
  return 0;
}

TListArrayRef TMapEngine::GetTiles() { return objMapTiles; }

int32_t TMapEngine::SetTilesets(const TListRef& tilesets) {
  objMapTilesets = tilesets;
  return 0;
}

int32_t TMapEngine::SetTiles(const TListArrayRef& tiles) {
  objMapTiles = tiles;
  return 0;
}
