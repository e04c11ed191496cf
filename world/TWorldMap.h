// The world: owns the map engine, loads a map file into it, forwards the
// game's set-up calls, knows the eight bug kinds and runs one frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/list.h"
#include "platform/runtime.h"
#include "world/TMapEngine.h"

class TRespReadWDF;

class TWorldMap : public Object {
 public:
  std::shared_ptr<TRespReadWDF> objRespReadWDF;  // result of the last LoadMap's read
  TMapEngineRef objMapEngine = std::make_shared<TMapEngine>();
  TListRef objSpriteList = std::make_shared<TList>();
  TListRef objSpriteImageList = std::make_shared<TList>();  // nothing fills or reads it

  ~TWorldMap() override;

  // 1 when the engine received the level and it is fit to draw, else 0. The
  // last two values have no effect.
  uint8_t LoadMap(const std::string& path, int32_t viewWidth, int32_t viewHeight, int32_t unused1, int32_t unused2);
  int32_t AddSpriteImage(const TImageRef& image);
  int32_t AddSprite();
  int32_t AddLifeMeter(const std::string& path);
  int32_t AddEnemyTileset(const std::string& path, int32_t id, int32_t cellWidth, int32_t cellHeight);
  int32_t AddBlackBug(float x, float y);
  int32_t AddBlueBug(float x, float y);
  int32_t AddGreenBug(float x, float y);
  int32_t AddOrangeBug(float x, float y);
  int32_t AddPurpleBug(float x, float y);
  int32_t AddGrayBug(float x, float y);
  int32_t AddWhiteBug(float x, float y);
  int32_t AddYellowBug(float x, float y);
  int32_t AddAvatar(const std::string& path, float x, float y, float w, float h, int32_t first, int32_t count);
  int32_t AddAvatarSword(const std::string& path, float cellWidth, float cellHeight, int32_t count);
  int32_t SetTilesetImage(int32_t index, const std::string& path);
  int32_t Render();
};

using TWorldMapRef = std::shared_ptr<TWorldMap>;
