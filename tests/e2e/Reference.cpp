/*
 * Runs the whole program once on the test backend and keeps what it drew, so that tests have a
 * picture to compare a real window with. A present callback steers that run: it saves the start
 * screen, clicks a button, saves the first game frame and presses Escape. Pictures and sounds are
 * then loaded directly, and the result is cached for the process. The two text readers turn
 * screenshot pixels back into characters by matching them against the built-in font.
 */
#include "tests/e2e/Reference.h"

#include <gtest/gtest.h>

#include "assets/EmbeddedAssets.h"
#include "globals/GameGlobals.h"
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/sound_decode.h"
#include "platform/stream.h"
#include "shell/ProgramMain.h"

namespace e2e {

namespace {

const EmbeddedAsset* Asset(const std::string& name) {
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    if (name == kEmbeddedAssets[i].name) return &kEmbeddedAssets[i];
  }
  return nullptr;
}

std::vector<float> DecodeAsset(const std::string& name) {
  const EmbeddedAsset* a = Asset(name);
  if (!a) return {};
  std::string error;
  TSoundDataRef data = ParseSoundData(std::vector<unsigned char>(a->data, a->data + a->size), &error);
  return data ? DecodeWholeSound(data) : std::vector<float>();
}

TReference Make() {
  TReference ref;
  ShutdownPlatform();
  ClearEmbeddedFiles();
  ResetGameGlobals();
  ApplicationTitle = "";
  TTestBackend* tb = InstallTestBackend();
  // Ending the program then throws TProgramExit, caught below, so control comes back here with the
  // frames saved.
  SetEndProgramThrows(true);
  tb->rasterise = true;
  tb->clock = 100000;
  tb->cadenceHertz = 60;
  int startFrames = 0;
  tb->onPresent = [&](TTestBackend& b, int) {
    if (b.displayWidth == 340) {
      if (++startFrames == 1) {
        ref.startScreen = b.canvas;
        // The credit is the second line the start screen writes.
        int texts = 0;
        for (const TRecordedCall& c : b.calls) {
          if (c.kind == TRecordedCall::kText && ++texts == 2) ref.credit = c.text;
        }
        // (60, 66) lies on the "Windowed" button, which spans x 10 to 110 from y 60.
        b.SetPointer(60, 66);
        b.Click(1);
      }
    } else if (ref.firstGameFrame.width == 0) {
      ref.firstGameFrame = b.canvas;
      b.PressKey(vk::kEscape);
    }
    b.ClearRecord();
  };
  testing::internal::CaptureStdout();
  try {
    ProgramMain();
  } catch (const TProgramExit&) {
  }
  testing::internal::GetCapturedStdout();

  // Must come before ClearEmbeddedFiles below: incbin:: paths name registered files, while
  // DecodeAsset reads the built-in table itself.
  ref.lifeMeter = LoadImageSheet("incbin::graphics/life_meter.png", 16, 16, 0, 3);
  ref.sword = LoadImageSheet("incbin::graphics/sword.png", 32, 32, 0, 8);
  ref.avatar = LoadImageSheet("incbin::graphics/avatar.png", 32, 32, 0, 32);
  ref.music = DecodeAsset("sounds/background.ogg");
  for (const char* name : {"sounds/poof.wav", "sounds/swordswish.wav", "sounds/spit.wav", "sounds/bugdeath.wav"}) {
    ref.effects.push_back({name, DecodeAsset(name)});
  }

  ShutdownPlatform();
  ClearEmbeddedFiles();
  ResetGameGlobals();
  return ref;
}

// Bit 7 is the leftmost pixel: a row of 0x80 is set only at x 0. x must be 0 to 7.
bool GlyphBit(int character, int x, int y) {
  return (FontGlyphRows(character)[y] >> (7 - x) & 1) != 0;
}

}  // namespace

// The first call resets the platform, embedded files and game globals, so it must not fall amid
// their use.
const TReference& Reference() {
  static const TReference ref = Make();
  return ref;
}

std::string ReadTextOnPlainPaper(const TShot& shot, int x, int y, int cells, uint32_t ink, uint32_t paper) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    // '\1' lies outside the range tried, so it doubles as the "no match yet" flag that ends the
    // search.
    char found = '\1';
    for (int c = 32; c < 127 && found == '\1'; ++c) {
      bool all = true;
      for (int gy = 0; gy < kFontCellHeight && all; ++gy) {
        for (int gx = 0; gx < kFontCellWidth && all; ++gx) {
          all = shot.At(x + i * 8 + gx, y + gy) == (GlyphBit(c, gx, gy) ? ink : paper);
        }
      }
      if (all) found = static_cast<char>(c);
    }
    text += found;
  }
  return text;
}

std::string ReadTextOverPicture(const TShot& shot, int x, int y, int cells, uint32_t ink) {
  std::string text;
  for (int i = 0; i < cells; ++i) {
    char best = ' ';
    int bestBits = 0;
    for (int c = 33; c < 127; ++c) {
      int bits = 0;
      bool all = true;
      for (int gy = 0; gy < kFontCellHeight && all; ++gy) {
        for (int gx = 0; gx < kFontCellWidth && all; ++gx) {
          if (!GlyphBit(c, gx, gy)) continue;
          ++bits;
          all = shot.At(x + i * 8 + gx, y + gy) == ink;
        }
      }
      // A glyph whose bits all lie within another's matches too, hence the larger count wins; on a
      // tie the lower code stays.
      if (all && bits > bestBits) {
        best = static_cast<char>(c);
        bestBits = bits;
      }
    }
    text += best;
  }
  return text;
}

}  // namespace e2e
