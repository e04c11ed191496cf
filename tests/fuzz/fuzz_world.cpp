// Fuzz target: the input takes the place of the embedded map, and the game
// is set up over it by the program's own steps (our real sounds and pictures
// for the avatar, the sword, the bugs, the spit and the life meter), then a
// few frames of the main loop run with keys held as the input's last byte
// says. A map the world refuses is fine; one it takes must play without a
// fault.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "shell/ProgramMain.h"

namespace {

constexpr int kFrames = 4;

TTestBackend* g_backend = nullptr;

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
  // Registered first, so the embedded map of the same name is refused.
  RegisterEmbeddedFile("maps/dovi.wdf", data, size);
  RegisterGameFiles();
  ResetRandomGenerator();
  InputReset();
  ResetGameGlobals();
  g_backend->soundsPlayed.clear();

  LoadGameSoundsAndWorld();
  intScreenCenterX = intScreenWidth / 2;
  intScreenCenterY = intScreenHeight / 2;
  if (LoadMapAndSetUpWorld() == 1) {
    TDelta::Start();
    const uint8_t keys = size ? data[size - 1] : 0;
    const int codes[8] = {vk::kLeft, vk::kUp, vk::kRight, vk::kDown, vk::kLeftCtrl, vk::kSpace, vk::kLeftAlt, vk::kRightCtrl};
    for (int k = 0; k < 8; ++k) g_backend->SetKey(codes[k], (keys >> k) & 1);
    for (int frame = 0; frame < kFrames; ++frame) RunGameFrame();
  }
  ResetGameGlobals();
  ClearEmbeddedFiles();
  return 0;
}
