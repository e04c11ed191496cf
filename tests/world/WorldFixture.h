// Shared set-up for the engine and world tests: a fresh test backend with an
// open 640x480 display, fresh game globals with the screen centre set, and
// small builders for tilesets, sounds and map files (their bytes:
// tests/support/FileBuilders.h; tiles and sheets: WorldBuilders.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "level/TVOTile.h"
#include "level/TVOTileset.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/list.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "tests/support/FileBuilders.h"
#include "tests/world/WorldBuilders.h"
#include "world/TEnemy.h"
#include "world/TLifeMeter.h"
#include "world/TMapEngine.h"
#include "world/TPlayer.h"
#include "world/TSpit.h"
#include "world/TSword.h"
#include "world/TVOEnemyTileset.h"
#include "world/TWorldMap.h"

namespace worldtest {

inline TVOTilesetRef Tileset(int index, const TImageRef& image) {
  auto ts = std::make_shared<TVOTileset>();
  ts->index = index;
  ts->image = image;
  ts->tilewidth = 32;
  ts->tileheight = 32;
  ts->tilecount = image ? image->FrameCount() : 0;
  return ts;
}

// An enemy sheet made in memory (handle at the cell centre, as loaded ones have).
inline TVOEnemyTilesetRef EnemySheet(int id, int cell, int frames) {
  auto sheet = std::make_shared<TVOEnemyTileset>();
  sheet->index = id;
  sheet->image = SolidSheet(frames, 1, cell, cell, 255, true);
  sheet->tilewidth = cell;
  sheet->tileheight = cell;
  sheet->tilecount = frames;
  sheet->intCenterX = cell / 2;
  sheet->intCenterY = cell / 2;
  return sheet;
}

inline std::vector<TRecordedCall> ImageCalls(const TTestBackend& tb) {
  std::vector<TRecordedCall> out;
  for (const auto& c : tb.calls)
    if (c.kind == TRecordedCall::kImage) out.push_back(c);
  return out;
}

inline std::vector<TRecordedCall> ImageCallsOf(const TTestBackend& tb, const TImageRef& image) {
  std::vector<TRecordedCall> out;
  for (const auto& c : tb.calls)
    if (c.kind == TRecordedCall::kImage && c.image == image.get()) out.push_back(c);
  return out;
}

inline std::vector<std::string> Texts(const TTestBackend& tb) {
  std::vector<std::string> out;
  for (const auto& c : tb.calls)
    if (c.kind == TRecordedCall::kText) out.push_back(c.text);
  return out;
}

inline int CountSounds(const TTestBackend& tb, const TSoundRef& sound) {
  int n = 0;
  if (!sound) return 0;
  for (const auto& s : tb.soundsPlayed)
    if (s == sound->name) ++n;
  return n;
}

inline std::vector<TVOTileRef> TilesOf(const TListRef& list) {
  std::vector<TVOTileRef> out;
  if (list)
    for (const auto& t : list->Each<TVOTile>()) out.push_back(t);
  return out;
}

template <class T>
std::vector<std::shared_ptr<T>> ElementsOf(const TListRef& list) {
  std::vector<std::shared_ptr<T>> out;
  if (list)
    for (const auto& e : list->Each<T>()) out.push_back(e);
  return out;
}

using robust::Bytes;

struct MapTile {
  uint16_t listindex, value, frame;
  int32_t x, y;
  uint16_t w, h;
  uint8_t layer, passable;
};

// A map file: identification, header, one tileset per index given, one tile group.
inline Bytes MapFile(int width, int height, int layers, const std::vector<int>& tilesetIndexes,
                     const std::vector<MapTile>& tiles, const std::string& magic = "WDF",
                     const std::string& version = "1.0.2") {
  robust::ByteWriter w;
  robust::WdfIdentification(w, version, magic);
  robust::WdfHeader(w, "Test Map", height, width, 32, 32, layers, static_cast<int64_t>(tilesetIndexes.size()));
  for (int index : tilesetIndexes) robust::WdfTileset(w, "", index, 32, 32);
  w.I32(static_cast<int64_t>(tiles.size()));
  for (const auto& t : tiles) {
    robust::WdfTile record;
    record.listindex = t.listindex;
    record.value = t.value;
    record.frame = t.frame;
    record.x = t.x;
    record.y = t.y;
    record.w = t.w;
    record.h = t.h;
    record.zorder = t.layer;
    record.passable = t.passable;
    robust::WdfTileRecord(w, record);
  }
  return w.bytes;
}

// A tiny 8-bit mono PCM sound of 64 samples at 8000 Hz.
inline Bytes WavFile() {
  robust::WavFormat format;
  format.rate = 8000;
  Bytes samples;
  for (int i = 0; i < 64; ++i) samples.push_back(static_cast<unsigned char>(128 + (i % 2 ? 20 : -20)));
  return robust::WavFile(format, samples);
}

class WorldTest : public ::testing::Test {
 protected:
  TTestBackend* tb = nullptr;

  void SetUp() override {
    tb = InstallTestBackend();
    ClearEmbeddedFiles();
    InputReset();
    ResetRandomGenerator();
    ResetGameGlobals();
    TDelta::Reset();
    intScreenCenterX = intScreenWidth / 2;
    intScreenCenterY = intScreenHeight / 2;
    tb->clock = 0;
    OpenGraphicsMode(intScreenWidth, intScreenHeight, 0, 60, 0);
    tb->ClearRecord();
  }

  void TearDown() override {
    ResetGameGlobals();
    ClearEmbeddedFiles();
  }

  // Registers bytes under a name for the rest of the test; returns the "incbin::" path.
  std::string Embed(const std::string& name, Bytes bytes) {
    files_.push_back(std::move(bytes));
    const auto& d = files_.back();
    RegisterEmbeddedFile(name, d.data(), d.size());
    return "incbin::" + name;
  }

  // The five game sounds, made from small sounds of our own.
  void LoadTestSounds() {
    sndPoof = TSound::Load(Embed("t/poof.wav", WavFile()), 0);
    sndBugDeath = TSound::Load(Embed("t/bugdeath.wav", WavFile()), 0);
    sndSpit = TSound::Load(Embed("t/spit.wav", WavFile()), 0);
    sndSwordSwish = TSound::Load(Embed("t/swordswish.wav", WavFile()), 0);
  }

  // An engine over a 200x150 map with a 640x480 viewport, `layers` empty
  // layers and tileset 0 with a 32x32 sheet of four frames.
  TMapEngineRef MakeEngine(int layers = 2) {
    auto e = std::make_shared<TMapEngine>();
    e->SetSize(200, 150);
    e->SetViewportSize(0.0f, 0.0f, 640, 480);
    e->SetLayerCount(layers);
    tileSheet = SolidSheet(4, 1, 32, 32);
    e->AddMapTileset(Tileset(0, tileSheet));
    return e;
  }

  // An avatar made the engine's way (its sheet path need not load), with a sword.
  static TPlayerRef MakeAvatar(TMapEngine& e, float x = 320.0f, float y = 240.0f) {
    e.AddAvatar("incbin::none/avatar.png", x, y, 32.0f, 32.0f, 0, 32);
    e.AddAvatarSword("incbin::none/sword.png", 32.0f, 32.0f, 8);
    return e.objAvatar;
  }

  static TEnemyRef LastBug(const TMapEngine& e) {
    auto bugs = ElementsOf<TEnemy>(e.objEnemyList);
    return bugs.empty() ? nullptr : bugs.back();
  }

  TImageRef tileSheet;

 private:
  std::deque<std::vector<unsigned char>> files_;
};

}  // namespace worldtest
