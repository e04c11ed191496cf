// Fuzz target: a map file that the reader accepts is handed to a fresh world
// the way the game body does it (with our real pictures for the avatar, the
// sword, the bugs, the spit and the life meter), and a few frames of the
// world run over it with keys held as the input's last byte says. A map the
// world refuses is fine; one it takes must play without a fault.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "assets/EmbeddedAssets.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "platform/headless/test_backend.h"
#include "shell/GameGlobals.h"
#include "shell/TDelta.h"
#include "world/TWorldMap.h"

namespace {

constexpr int kFrames = 4;

TTestBackend* g_backend = nullptr;

void RegisterAssets() {
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_backend = InstallTestBackend();
  g_backend->recordCalls = false;
  g_backend->cadenceHertz = 60;
  StartPlatformModules();
  OpenGraphicsMode(640, 480, 0, 60, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearEmbeddedFiles();
  RegisterAssets();
  RegisterEmbeddedFile("maps/fuzz.wdf", data, size);
  ResetRandomGenerator();
  InputReset();
  TDelta::Reset();
  g_backend->soundsPlayed.clear();

  auto world = std::make_shared<TWorldMap>();
  objWorld = world;
  intScreenCenterX = 320;
  intScreenCenterY = 240;
  if (world->LoadMap("incbin::maps/fuzz.wdf", 640, 480, 0, 0) == 1) {
    world->AddLifeMeter("incbin::graphics/life_meter.png");
    world->SetTilesetImage(0, "incbin::graphics/dovi.png");
    world->AddAvatar("incbin::graphics/avatar.png", 320.0f, 240.0f, 32.0f, 32.0f, 0, 32);
    world->AddAvatarSword("incbin::graphics/sword.png", 32.0f, 32.0f, 8);
    world->AddEnemyTileset("incbin::graphics/baddies.png", 100, 32, 32);
    world->AddEnemyTileset("incbin::graphics/bug_spit.png", 150, 16, 16);
    world->AddBlackBug(200.0f, 300.0f);
    world->AddBlackBug(100.0f, -300.0f);
    TDelta::Start();
    const uint8_t keys = size ? data[size - 1] : 0;
    const int codes[8] = {vk::kLeft, vk::kUp, vk::kRight, vk::kDown, vk::kLeftCtrl, vk::kSpace, vk::kLeftAlt, vk::kRightCtrl};
    for (int k = 0; k < 8; ++k) g_backend->SetKey(codes[k], (keys >> k) & 1);
    for (int frame = 0; frame < kFrames; ++frame) {
      TDelta::Update();
      SetBlendMode(3);
      world->Render();
      DrawTextAt("FPS: 1", 100.0f, 10.0f);
      PresentFrame(1);
      ClearScreen();
    }
  }
  objWorld.reset();
  world.reset();
  ClearEmbeddedFiles();
  return 0;
}
