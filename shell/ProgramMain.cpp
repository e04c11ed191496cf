#include "shell/ProgramMain.h"

#include <memory>

#include "assets/EmbeddedAssets.h"
#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/notice.h"
#include "platform/runtime.h"
#include "platform/stream.h"
#include "shell/TWindowMode.h"
#include "world/TWorldMap.h"

namespace {

constexpr const char* kGameTitle = "Velmora";
constexpr const char* kCredit = "by the Velmora team";

// Where the six bugs start, in map terms the bug itself interprets.
constexpr float kBlackBugStarts[][2] = {
    {200.0f, 300.0f}, {100.0f, -300.0f}, {-100.0f, -500.0f}, {900.0f, -300.0f}, {800.0f, -100.0f}, {950.0f, -350.0f},
};

}  // namespace

int32_t RegisterGameFiles() {
  int32_t registered = 0;
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    const EmbeddedAsset& asset = kEmbeddedAssets[i];
    registered += RegisterEmbeddedFile(asset.name, asset.data, asset.size);
  }
  return registered;
}

void LoadGameSoundsAndWorld() {
  sndPoof = TSound::Load("incbin::sounds/poof.wav", 0);
  sndBugDeath = TSound::Load("incbin::sounds/bugdeath.wav", 0);
  sndSpit = TSound::Load("incbin::sounds/spit.wav", 0);
  sndSwordSwish = TSound::Load("incbin::sounds/swordswish.wav", 0);
  sndBackground = TSound::Load("incbin::sounds/background.ogg", kSoundLoop);
  objWorld = std::make_shared<TWorldMap>();
}

uint8_t LoadMapAndSetUpWorld() {
  const uint8_t loaded = objWorld->LoadMap("incbin::maps/dovi.wdf", intScreenWidth, intScreenHeight, 0, 0);
  if (loaded != 1) return loaded;
  TSound::Play(sndBackground);
  objWorld->AddLifeMeter("incbin::graphics/life_meter.png");
  objWorld->SetTilesetImage(0, "incbin::graphics/dovi.png");
  objWorld->AddAvatar("incbin::graphics/avatar.png", static_cast<float>(intScreenCenterX),
                      static_cast<float>(intScreenCenterY), 32.0f, 32.0f, 0, 32);
  objWorld->AddAvatarSword("incbin::graphics/sword.png", 32.0f, 32.0f, 8);
  objWorld->AddEnemyTileset("incbin::graphics/baddies.png", 100, 32, 32);
  objWorld->AddEnemyTileset("incbin::graphics/bug_spit.png", 150, 16, 16);
  for (const auto& start : kBlackBugStarts) {
    objWorld->AddBlackBug(start[0], start[1]);
  }
  return loaded;
}

void RunGameFrame() {
  TDelta::Update();
  SetBlendMode(kAlphaBlend);
  // The frame in which Escape is seen still runs to its end.
  if (TakeKeyPresses(vk::kEscape) != 0) blnRunning = 0;
  objWorld->Render();
  DrawTextAt(ConcatText("FPS: ", IntToText(TDelta::FPS())), 100.0f, 10.0f);
  PresentFrame(1);
  ClearScreen();
}

void ProgramMain() {
  RegisterGameFiles();

  StartPlatformModules();

  SelectGraphicsDriver(OpenGL2DDriver(), kBackBufferGraphics);

  LoadGameSoundsAndWorld();

  // Before the start screen, so its window carries the title too.
  ApplicationTitle = kGameTitle;

  RunGame();

  EndProgram(0);
}

int32_t RunGame() {
  intGraphicsMode = TWindowMode::GetMode(kGameTitle, kCredit);

  if (intGraphicsMode == TWindowMode::C_Cancelled) {
    EndProgram(0);
  } else if (intGraphicsMode == TWindowMode::C_Window) {
    OpenGraphicsMode(intScreenWidth, intScreenHeight, 0, 60, 0);
  } else if (intGraphicsMode == TWindowMode::C_FullScreen) {
    OpenGraphicsMode(intScreenWidth, intScreenHeight, intScreenDepth, 60, 0);
  }

  intScreenCenterX = intScreenWidth / 2;
  intScreenCenterY = intScreenHeight / 2;

  blnRunning = LoadMapAndSetUpWorld();

  if (blnRunning == 1) {
    HidePointer();
    // An Escape pressed on the start screen or during loading was not meant
    // for the game: drop it, so the first frame does not end the game.
    TakeKeyPresses(vk::kEscape);
    // Only now, so the first time step leaves out the loading.
    TDelta::Start();

    while (blnRunning == 1) RunGameFrame();

    ShowPointer();
  } else {
    ShowNotice("Unable to load mapfile!", 0);
  }

  return 0;
}
