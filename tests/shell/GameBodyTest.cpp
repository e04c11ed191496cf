// The whole program on the test backend: start-up, the start screen's
// choice, the game display, the world's set-up, the frame loop and its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/EmbeddedAssets.h"
#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "level/TVOTileset.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/list.h"
#include "platform/stream.h"
#include "shell/ProgramMain.h"
#include "tests/shell/ShellFixture.h"
#include "world/TEnemy.h"
#include "world/TLifeMeter.h"
#include "world/TMapEngine.h"
#include "world/TPlayer.h"
#include "world/TVOEnemyTileset.h"
#include "world/TWeapon.h"
#include "world/TWorldMap.h"

namespace {

constexpr double kMsFactor = 0.0010000000474974513;

// Bytes that are no map: the reader finds no "WDF" at their start.
const unsigned char kDamagedMap[] = {'N', 'O', 'T', 'W', 'D', 'F', 0, 1, 2, 3};

enum class TMap { kGood, kDamaged, kMissing };

class GameBodyTest : public ShellTest {
 protected:
  // What a run of the program left behind.
  struct TRun {
    bool ended = false;  // EndProgram was reached
    int exitCode = -1;
    int32_t returned = -1;  // RunGame's result when it returned
    std::string output;     // standard output
    int gameFrames = 0;     // frames presented on the 640 by 480 display
  };

  // Per game frame, called at its present with the frame's number from 1.
  std::function<void(TTestBackend&, int)> onGameFrame;
  // Per start-screen frame, from 1.
  std::function<void(TTestBackend&, int)> onStartFrame;

  void ClickOnStartScreen(int x, int y) {
    onStartFrame = [x, y](TTestBackend& b, int frame) {
      if (frame == 1) {
        b.SetPointer(x, y);
        b.Click(1);
      }
    };
  }

  // ProgramMain as the executable runs it, or, for a missing map, the same
  // start-up without the map and then the game body alone.
  TRun RunProgram(TMap map) {
    TRun run;
    int startFrames = 0;
    tb->onPresent = [this, &run, &startFrames](TTestBackend& b, int) {
      if (b.displayWidth == 640) {
        ++run.gameFrames;
        if (run.gameFrames > 500) throw TScriptOverrun{run.gameFrames};
        if (onGameFrame) onGameFrame(b, run.gameFrames);
      } else {
        ++startFrames;
        if (startFrames > 20) throw TScriptOverrun{startFrames};
        if (onStartFrame) onStartFrame(b, startFrames);
      }
    };
    testing::internal::CaptureStdout();
    try {
      if (map == TMap::kMissing) {
        for (int i = 0; i < kEmbeddedAssetCount; ++i) {
          const std::string name = kEmbeddedAssets[i].name;
          if (name != "maps/dovi.wdf") {
            RegisterEmbeddedFile(name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
          }
        }
        StartPlatformModules();
        sndBackground = TSound::Load("incbin::sounds/background.ogg", kSoundLoop);
        objWorld = std::make_shared<TWorldMap>();
        ApplicationTitle = "Velmora";
        run.returned = RunGame();
      } else {
        if (map == TMap::kDamaged) {
          // Registered first, so the real map's registration is refused.
          RegisterEmbeddedFile("maps/dovi.wdf", kDamagedMap, sizeof kDamagedMap);
        }
        ProgramMain();
      }
    } catch (const TProgramExit& e) {
      run.ended = true;
      run.exitCode = e.exitCode;
    } catch (...) {
      run.output = testing::internal::GetCapturedStdout();
      throw;
    }
    run.output = testing::internal::GetCapturedStdout();
    return run;
  }

  std::vector<std::string> Opens() const {
    return DescribeAll(OfKind(tb->calls, TRecordedCall::kOpen));
  }
  std::vector<std::string> PointerCalls() const {
    return DescribeAll(OfKind(tb->calls, TRecordedCall::kPointer));
  }
};

// Start-up fills the globals before the start screen appears, whatever is chosen.
TEST_F(GameBodyTest, StartUpLoadsSoundsMakesTheWorldAndTitlesTheStartScreen) {
  ClickOnStartScreen(280, 65);  // "Quit"
  const TRun run = RunProgram(TMap::kGood);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);

  const struct {
    const TSoundRef& sound;
    const char* name;
    bool loop;
  } sounds[] = {
      {sndPoof, "incbin::sounds/poof.wav", false},
      {sndBugDeath, "incbin::sounds/bugdeath.wav", false},
      {sndSpit, "incbin::sounds/spit.wav", false},
      {sndSwordSwish, "incbin::sounds/swordswish.wav", false},
      {sndBackground, "incbin::sounds/background.ogg", true},
  };
  for (const auto& s : sounds) {
    ASSERT_NE(s.sound, nullptr) << s.name;
    EXPECT_EQ(s.sound->name, s.name);
    EXPECT_EQ(s.sound->loop, s.loop) << s.name;
  }
  ASSERT_NE(objWorld, nullptr);
  EXPECT_EQ(objWorld->objRespReadWDF, nullptr) << "Quit reads no map";
  EXPECT_EQ(ApplicationTitle, "Velmora");
  EXPECT_EQ(tb->title, "Velmora") << "the start screen's caption";

  // Every embedded file is reachable under its "incbin::" name.
  ASSERT_EQ(kEmbeddedAssetCount, 12);
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    EXPECT_NE(OpenInputStream(std::string("incbin::") + kEmbeddedAssets[i].name), nullptr) << kEmbeddedAssets[i].name;
  }

  // The start screen shows the title and a one-line credit (at most 42
  // characters), both centred in its 340 pixels with 8-pixel letters:
  // (340 - 7 * 8) / 2 = 142 and (340 - 19 * 8) / 2 = 94.
  const auto texts = OfKind(SplitFrames(tb->calls).at(0), TRecordedCall::kText);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(Describe(texts[0]), "text 'Velmora' 142,10 rgb 0,0,0");
  EXPECT_EQ(texts[1].text, "by the Velmora team");
  EXPECT_EQ(texts[1].x, 94.0f);
  EXPECT_EQ(texts[1].y, 34.0f);
}

TEST_F(GameBodyTest, FlowForEachChoiceAndMapOutcome) {
  struct TCase {
    const char* name;
    int clickX, clickY;
    TMap map;
    bool gameDisplayFails;
    int exitCode;  // -1: RunGame returned 0 instead
    std::vector<std::string> opens;
    std::vector<std::string> sounds;
    std::vector<std::string> notices;
    std::vector<std::string> pointer;
    int gameFrames;
  };
  const std::vector<std::string> kMusic = {"incbin::sounds/background.ogg"};
  const std::vector<std::string> kHideShow = {"pointer hidden", "pointer shown"};
  const std::vector<std::string> kNotice = {"Unable to load mapfile!"};
  const TCase cases[] = {
      {"Quit", 280, 65, TMap::kGood, false, 0, {"open 340x100 depth 0"}, {}, {}, {}, 0},
      {"window", 60, 65, TMap::kGood, false, 0,
       {"open 340x100 depth 0", "open 640x480 depth 0"}, kMusic, {}, kHideShow, 3},
      {"full screen", 170, 65, TMap::kGood, false, 0,
       {"open 340x100 depth 0", "open 640x480 depth 16"}, kMusic, {}, kHideShow, 3},
      {"damaged map, window", 60, 65, TMap::kDamaged, false, 0,
       {"open 340x100 depth 0", "open 640x480 depth 0"}, {}, kNotice, {}, 0},
      {"missing map, full screen", 170, 65, TMap::kMissing, false, -1,
       {"open 340x100 depth 0", "open 640x480 depth 16"}, {}, kNotice, {}, 0},
      {"game display cannot be opened", 60, 65, TMap::kGood, true, 1, {"open 340x100 depth 0"}, {}, {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    onStartFrame = [&c](TTestBackend& b, int frame) {
      if (frame == 1) {
        b.SetPointer(c.clickX, c.clickY);
        b.Click(1);
        if (c.gameDisplayFails) b.displayCanOpen = false;
      }
    };
    onGameFrame = [](TTestBackend& b, int frame) {
      if (frame == 2) b.PressKey(vk::kEscape);
    };
    const TRun run = RunProgram(c.map);
    if (c.exitCode < 0) {
      EXPECT_FALSE(run.ended);
      EXPECT_EQ(run.returned, 0);
    } else {
      EXPECT_TRUE(run.ended);
      EXPECT_EQ(run.exitCode, c.exitCode);
    }
    EXPECT_EQ(Opens(), c.opens);
    EXPECT_EQ(tb->soundsPlayed, c.sounds);
    EXPECT_EQ(tb->notices, c.notices);
    EXPECT_EQ(PointerCalls(), c.pointer);
    EXPECT_EQ(run.gameFrames, c.gameFrames);
    if (!c.notices.empty()) {
      EXPECT_EQ(tb->title, "Velmora") << "the notice's caption";
      // Flag 0: not serious, the information icon.
      std::vector<int> flags;
      for (const TRecordedCall& call : tb->calls) {
        if (call.kind == TRecordedCall::kNotice) flags.push_back(call.serious);
      }
      EXPECT_EQ(flags, std::vector<int>(c.notices.size(), 0));
    }
    if (c.gameDisplayFails) {
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
  }
}

TEST_F(GameBodyTest, StartScreenDisplayThatCannotOpenEndsWithCodeOne) {
  tb->displayCanOpen = false;
  const TRun run = RunProgram(TMap::kGood);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_EQ(tb->presentCount, 0);
  EXPECT_TRUE(tb->soundsPlayed.empty());
}

// The world as the set-up calls leave it, seen at the end of the first frame
// (whose time step is 0, so nothing has moved yet).
TEST_F(GameBodyTest, SetUpHandsTheWorldItsPicturesAvatarAndSixBlackBugs) {
  struct TBug {
    float x, y;
  };
  std::vector<TBug> bugs;
  std::vector<std::string> seen;
  float avatarX = 0, avatarY = 0;
  double firstStep = -1;
  ClickOnStartScreen(60, 65);
  onGameFrame = [&](TTestBackend& b, int frame) {
    if (frame != 1) return;
    firstStep = TDelta::Time();
    const TMapEngineRef& e = objWorld->objMapEngine;
    auto source = [](const TImageRef& image) { return image ? image->source : std::string("(none)"); };
    seen.push_back("life meter " + (e->objLifeMeter ? source(e->objLifeMeter->image) : "(none)"));
    for (const auto& t : e->objMapTilesets->Each<TVOTileset>()) {
      seen.push_back("tileset " + std::to_string(t->index) + " " + source(t->image));
    }
    if (e->objAvatar) {
      seen.push_back("avatar " + source(e->objAvatar->image));
      seen.push_back("sword " + (e->objAvatar->weapon ? source(e->objAvatar->weapon->image) : "(none)"));
      avatarX = e->objAvatar->x;
      avatarY = e->objAvatar->y;
    }
    for (const auto& s : e->objEnemyTilesets->Each<TVOEnemyTileset>()) {
      seen.push_back("sheet " + std::to_string(s->index) + " " + std::to_string(s->tilewidth) + "x" +
                     std::to_string(s->tileheight) + " " + source(s->image));
    }
    for (const auto& bug : e->objEnemyList->Each<TEnemy>()) {
      bugs.push_back({bug->intMapPosX, bug->intMapPosY});
      seen.push_back("bug first frame " + std::to_string(bug->StillFrame) + " speed " + Num(bug->speed) +
                     " spit damage " + Num(bug->spitdamage));
    }
    b.PressKey(vk::kEscape);
  };
  const TRun run = RunProgram(TMap::kGood);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.gameFrames, 2);

  const std::string black = "bug first frame 0 speed 40 spit damage 0.5";
  const std::vector<std::string> expected = {
      "life meter incbin::graphics/life_meter.png",
      "tileset 0 incbin::graphics/dovi.png",
      "avatar incbin::graphics/avatar.png",
      "sword incbin::graphics/sword.png",
      "sheet 100 32x32 incbin::graphics/baddies.png",
      "sheet 150 16x16 incbin::graphics/bug_spit.png",
      black, black, black, black, black, black,
  };
  EXPECT_EQ(seen, expected);
  const float starts[6][2] = {{200, 300}, {100, -300}, {-100, -500}, {900, -300}, {800, -100}, {950, -350}};
  ASSERT_EQ(bugs.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(bugs[i].x, starts[i][0]) << "bug " << i;
    EXPECT_EQ(bugs[i].y, starts[i][1]) << "bug " << i;
  }
  EXPECT_EQ(avatarX, 320.0f);
  EXPECT_EQ(avatarY, 240.0f);
  EXPECT_EQ(intScreenCenterX, 320);
  EXPECT_EQ(intScreenCenterY, 240);
  EXPECT_EQ(firstStep, 0.0) << "the timer starts after the set-up";
}

// Each frame: alpha blending for all of it, the world, then "FPS: " with the
// count last and in white, the flip synchronised, and a black clear.
TEST_F(GameBodyTest, FrameOrderAndTheFpsLine) {
  ClickOnStartScreen(60, 65);
  std::vector<double> steps;
  tb->msPerPresent = 17;
  onGameFrame = [&steps](TTestBackend& b, int frame) {
    steps.push_back(TDelta::Time());
    if (frame == 60) b.PressKey(vk::kEscape);
  };
  const TRun run = RunProgram(TMap::kGood);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.gameFrames, 61);

  // Everything after the game display opened.
  std::vector<TRecordedCall> game;
  bool open = false;
  for (const auto& c : tb->calls) {
    if (c.kind == TRecordedCall::kOpen && c.width == 640) open = true;
    if (open) game.push_back(c);
  }
  // open, music, pointer hidden, then the frames; each frame's clear opens
  // the next slice, the last one is followed by the pointer shown.
  const auto frames = SplitFrames(game);
  ASSERT_EQ(frames.size(), 61u);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const auto& f = frames[i];
    size_t first = 0;
    if (i == 0) {
      ASSERT_GE(f.size(), 3u);
      EXPECT_EQ(Describe(f[0]), "open 640x480 depth 0");
      EXPECT_EQ(Describe(f[1]), "sound incbin::sounds/background.ogg");
      EXPECT_EQ(Describe(f[2]), "pointer hidden");
      first = 3;
    } else {
      EXPECT_EQ(Describe(f[0]), "clear 0,0,0");
      first = 1;
    }
    ASSERT_GE(f.size(), first + 3);
    const TRecordedCall& fps = f[f.size() - 2];
    const std::string count = i + 1 < 60 ? "1" : "59";
    EXPECT_EQ(Describe(fps), "text 'FPS: " + count + "' 100,10 rgb 255,255,255");
    EXPECT_EQ(fps.state.alpha, 1.0f);
    EXPECT_EQ(fps.state.rotation, 0.0f);
    EXPECT_EQ(Describe(f.back()), "present 1");
    EXPECT_EQ(f[f.size() - 3].kind, TRecordedCall::kText);
    EXPECT_EQ(f[f.size() - 3].text.rfind("Tile Value:", 0), 0u) << "the world's line comes just before";
    int images = 0;
    for (size_t k = first; k + 1 < f.size(); ++k) {
      EXPECT_EQ(f[k].state.blend, kAlphaBlend) << Describe(f[k]);
      if (f[k].kind == TRecordedCall::kImage) ++images;
    }
    EXPECT_GT(images, 0) << "the world drew its tiles and actors";
  }
  // The exit steps close the display last.
  const auto tail = DescribeAll(std::vector<TRecordedCall>(game.end() - 3, game.end()));
  EXPECT_EQ(tail, (std::vector<std::string>{"clear 0,0,0", "pointer shown", "close"}));

  ASSERT_EQ(steps.size(), 61u);
  EXPECT_EQ(steps[0], 0.0);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i], 17 * kMsFactor) << "frame " << i + 1;
}

// Escape: the frame in which it is seen runs to its end and no other starts.
// An Escape pressed on the start screen is not meant for the game.
TEST_F(GameBodyTest, EscapeEndsTheGameAfterTheFrameThatSeesIt) {
  struct TCase {
    const char* name;
    bool onStartScreen;  // an Escape press together with the click
    std::function<void(TTestBackend&, int)> script;
    int gameFrames;
  };
  const TCase cases[] = {
      {"once", false, [](TTestBackend& b, int f) { if (f == 4) b.PressKey(vk::kEscape); }, 5},
      {"held over many frames", false, [](TTestBackend& b, int f) { if (f == 4) b.SetKey(vk::kEscape, true); }, 5},
      {"twice between two frames", false,
       [](TTestBackend& b, int f) {
         if (f == 4) {
           b.PressKey(vk::kEscape);
           b.PressKey(vk::kEscape);
         }
       },
       5},
      {"pressed on the start screen, then once", true,
       [](TTestBackend& b, int f) { if (f == 4) b.PressKey(vk::kEscape); }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    onStartFrame = [&c](TTestBackend& b, int frame) {
      if (frame == 1) {
        if (c.onStartScreen) b.PressKey(vk::kEscape);
        b.SetPointer(60, 65);
        b.Click(1);
      }
    };
    onGameFrame = c.script;
    const TRun run = RunProgram(TMap::kGood);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.gameFrames, c.gameFrames);
    EXPECT_EQ(blnRunning, 0);
    // The last frame was cleared, then the pointer came back; the exit
    // steps closed the display.
    ASSERT_GE(tb->calls.size(), 3u);
    const auto tail = DescribeAll(std::vector<TRecordedCall>(tb->calls.end() - 3, tb->calls.end()));
    EXPECT_EQ(tail, (std::vector<std::string>{"clear 0,0,0", "pointer shown", "close"}));
  }
}

}  // namespace
