// The game's own start-up and world set-up, for tests and benchmarks that
// drive the world frame by frame on the test backend instead of through the
// start screen.
#pragma once

#include <cstdint>
#include <memory>

#include "assets/EmbeddedAssets.h"
#include "globals/GameGlobals.h"
#include "platform/audio.h"
#include "platform/stream.h"
#include "world/TWorldMap.h"

namespace gamesetup {

// The twelve embedded files, in table order; how many were taken.
inline int RegisterGameAssets() {
  int registered = 0;
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    registered += RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  }
  return registered;
}

// The five sounds and a new world, as the program's start-up makes them.
inline void LoadGameSoundsAndWorld() {
  sndPoof = TSound::Load("incbin::sounds/poof.wav", 0);
  sndBugDeath = TSound::Load("incbin::sounds/bugdeath.wav", 0);
  sndSpit = TSound::Load("incbin::sounds/spit.wav", 0);
  sndSwordSwish = TSound::Load("incbin::sounds/swordswish.wav", 0);
  sndBackground = TSound::Load("incbin::sounds/background.ogg", kSoundLoop);
  objWorld = std::make_shared<TWorldMap>();
}

inline constexpr float kBlackBugStarts[6][2] = {{200, 300}, {100, -300}, {-100, -500},
                                                {900, -300}, {800, -100}, {950, -350}};

// The game body's map load and set-up calls in their order, with the six
// black bugs; the LoadMap flag. Nothing after LoadMap runs when it gives 0.
inline uint8_t LoadMapAndSetUpWorld(bool playMusic) {
  const uint8_t loaded = objWorld->LoadMap("incbin::maps/dovi.wdf", intScreenWidth, intScreenHeight, 0, 0);
  if (loaded != 1) return loaded;
  if (playMusic) TSound::Play(sndBackground);
  objWorld->AddLifeMeter("incbin::graphics/life_meter.png");
  objWorld->SetTilesetImage(0, "incbin::graphics/dovi.png");
  objWorld->AddAvatar("incbin::graphics/avatar.png", static_cast<float>(intScreenCenterX),
                      static_cast<float>(intScreenCenterY), 32.0f, 32.0f, 0, 32);
  objWorld->AddAvatarSword("incbin::graphics/sword.png", 32.0f, 32.0f, 8);
  objWorld->AddEnemyTileset("incbin::graphics/baddies.png", 100, 32, 32);
  objWorld->AddEnemyTileset("incbin::graphics/bug_spit.png", 150, 16, 16);
  for (const auto& start : kBlackBugStarts) objWorld->AddBlackBug(start[0], start[1]);
  return loaded;
}

}  // namespace gamesetup
