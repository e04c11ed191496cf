// Displays, drawing state, the test backend's record, clock and input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/PlatformFixture.h"

namespace {

// Drives the drawing, clock and input functions and reads back what the test backend tb saw.
// Drawing functions put entries in tb->calls, and an entry keeps the drawing state in force when
// its call was made, so later changes don't alter it. Input goes the other way: events come in
// through tb or the Input functions and are read with KeyIsDown and the Take functions. Drawing
// state, held keys and press counts are shared by the whole program, so what a step finds depends
// on the steps before it.
void ExpectFreshState(const TDrawState& s) {
  EXPECT_EQ(s.red, 255);
  EXPECT_EQ(s.green, 255);
  EXPECT_EQ(s.blue, 255);
  EXPECT_EQ(s.alpha, 1.0f);
  EXPECT_EQ(s.blend, kMaskBlend);
  EXPECT_EQ(s.rotation, 0.0f);
}

TImageRef Square(int size) {
  return MakeImageFromRGBA(size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 255));
}

using GraphicsTest = PlatformTest;

TEST_F(GraphicsTest, EveryDisplayStartsFreshAndCallsCarryTheStateInForce) {
  SelectGraphicsDriver(OpenGL2DDriver(), kBackBufferGraphics);
  ApplicationTitle = "Velmora";
  TGraphicsRef start = OpenGraphicsMode(340, 100, 0, 60, 0);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->flags, kBackBufferGraphics) << "the driver's default flags apply";
  EXPECT_EQ(tb->title, "Velmora");
  SetClearColor(215, 215, 215);
  SetDrawColor(0, 0, 0);
  SetBlendMode(kAlphaBlend);
  SetDrawAlpha(0.5f);
  SetDrawRotation(45);
  DrawTextAt("Quit", 264, 66);
  ClearScreen();
  CloseGraphicsMode(start);
  EXPECT_FALSE(tb->displayOpen);

  // Drops the first display's entries, so the emptiness check covers only calls made after
  // closing, and the later indices count from the second open.
  tb->ClearRecord();
  DrawTextAt("after close", 0, 0);
  ClearScreen();
  EXPECT_TRUE(tb->calls.empty()) << "nothing is drawn without a display";

  TGraphicsRef game = OpenGraphicsMode(640, 480, 16, 60, 0);
  // The first display was left with black, alpha blending, alpha 0.5 and rotation 45, so this
  // passes only if opening a display resets them.
  ExpectFreshState(CurrentDrawState());
  ClearScreen();
  SetBlendMode(kAlphaBlend);
  SetBlendMode(99);  // unknown: no change
  // Out-of-range values are held to the nearest limit: alpha 2.0 becomes 1.0, red 300 becomes 255
  // and green -4 becomes 0, while blue 128 stays. The recorded image call shows the result.
  SetDrawAlpha(2.0f);
  SetDrawColor(300, -4, 128);
  TImageRef image = Square(32);
  CenterImageHandle(image);
  image->source = "incbin::graphics/x.png";
  SetDrawRotation(90);
  DrawImageFrame(image, 100, 50, 0);
  // The image has only frame 0. This call and the next must leave no entry, which keeps the total
  // at six: open, clear, image, rectangle, line and present.
  DrawImageFrame(image, 100, 50, 1);    // no such frame
  DrawImageFrame(nullptr, 100, 50, 0);  // no image
  SetDrawRotation(0);
  FillRectangle(1, 2, 3, 4);
  DrawLineSegment(5, 6, 7, 8, 0);
  PresentFrame(1);

  ASSERT_EQ(tb->calls.size(), 6u);
  const TRecordedCall& open = tb->calls[0];
  EXPECT_EQ(open.kind, TRecordedCall::kOpen);
  EXPECT_EQ(open.width, 640);
  EXPECT_EQ(open.depth, 16);
  const TRecordedCall& clear = tb->calls[1];
  EXPECT_EQ(clear.kind, TRecordedCall::kClear);
  EXPECT_EQ(clear.clearRed + clear.clearGreen + clear.clearBlue, 0) << "black clear colour on a new display";
  const TRecordedCall& drawn = tb->calls[2];
  EXPECT_EQ(drawn.kind, TRecordedCall::kImage);
  EXPECT_EQ(drawn.image, image.get());
  EXPECT_EQ(drawn.text, "incbin::graphics/x.png");
  EXPECT_EQ(drawn.handleX, 16.0f);
  EXPECT_EQ(drawn.state.rotation, 90.0f);
  EXPECT_EQ(drawn.state.blend, kAlphaBlend);
  EXPECT_EQ(drawn.state.alpha, 1.0f);
  EXPECT_EQ(drawn.state.red, 255);
  EXPECT_EQ(drawn.state.green, 0);
  EXPECT_EQ(drawn.state.blue, 128);
  EXPECT_EQ(tb->calls[3].kind, TRecordedCall::kFillRect);
  EXPECT_EQ(tb->calls[3].state.rotation, 0.0f);
  EXPECT_EQ(tb->calls[3].height, 4.0f);
  EXPECT_EQ(tb->calls[4].kind, TRecordedCall::kLine);
  EXPECT_EQ(tb->calls[4].lastPixel, 0);
  EXPECT_EQ(tb->calls[5].kind, TRecordedCall::kPresent);
  EXPECT_EQ(tb->calls[5].sync, 1);
  EXPECT_EQ(tb->presentCount, 1);
  CloseGraphicsMode(game);
}

TEST_F(GraphicsTest, ADisplayThatCannotOpenIsOneLineAndExitCodeOne) {
  tb->displayCanOpen = false;
  testing::internal::CaptureStdout();
  // Starts at a value other than 1, so the test fails if no TProgramExit is thrown.
  int code = -1;
  try {
    OpenGraphicsMode(640, 480, 0, 60, 0);
  } catch (const TProgramExit& e) {
    code = e.exitCode;
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out.find("Unable to open a 640 x 480 display"), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(GraphicsTest, ManualClockCadenceAndScriptedInput) {
  OpenGraphicsMode(640, 480, 0, 60, 0);
  tb->clock = 1000;
  tb->cadenceHertz = 60;
  std::vector<int32_t> seen;
  // Runs inside PresentFrame after the clock has moved, with frames counted from 1. Frame 2 is
  // therefore loop step i == 1, where the Escape press is taken.
  tb->onPresent = [&](TTestBackend& b, int frame) {
    seen.push_back(MillisecondClock());
    if (frame == 2) b.PressKey(vk::kEscape);
    if (frame == 3) b.SetKey(vk::kRight, true);
    if (frame == 4) b.SetKey(vk::kRight, true);  // held: a repeat, no new press
  };
  for (int i = 0; i < 6; ++i) {
    PresentFrame(1);
    if (i == 1) {
      EXPECT_EQ(TakeKeyPresses(vk::kEscape), 1);
    }
    if (i == 4) {
      EXPECT_EQ(KeyIsDown(vk::kRight), 1);
    }
  }
  // At 60 Hz a frame lasts 16.67 ms. Times are rounded from the exact total, not summed from
  // rounded steps: 1016.67 gives 1017, 1033.33 gives 1033, and three frames make exactly 1050.
  EXPECT_EQ(seen, (std::vector<int32_t>{1017, 1033, 1050, 1067, 1083, 1100}));
  EXPECT_EQ(TakeKeyPresses(vk::kEscape), 0);
  EXPECT_EQ(TakeKeyPresses(vk::kRight), 1);

  tb->cadenceHertz = 0;
  tb->msPerPresent = 5;
  // Adding 5 passes the maximum by 3. The first step beyond it is INT32_MIN, so the third is
  // INT32_MIN + 2.
  tb->clock = INT32_MAX - 2;
  PresentFrame(1);
  EXPECT_EQ(MillisecondClock(), INT32_MIN + 2) << "the 32-bit count wraps";
}

TEST_F(GraphicsTest, InputBookkeeping) {
  struct Step {
    const char* what;
    int key;
    bool down;
  };
  // Presses count transitions to down; up and repeats do not.
  const Step steps[] = {{"down", vk::kLeftCtrl, true},  {"repeat", vk::kLeftCtrl, true},
                        {"up", vk::kLeftCtrl, false},   {"down again", vk::kLeftCtrl, true},
                        {"other ctrl", vk::kRightCtrl, true}, {"out of range", 300, true},
                        {"negative", -1, true}};
  for (const Step& s : steps) InputKeyEvent(s.key, s.down);
  EXPECT_EQ(KeyIsDown(vk::kLeftCtrl), 1);
  EXPECT_EQ(TakeKeyPresses(vk::kLeftCtrl), 2);
  EXPECT_EQ(TakeKeyPresses(vk::kLeftCtrl), 0) << "taking resets";
  EXPECT_EQ(KeyIsDown(vk::kRightCtrl), 1);
  EXPECT_EQ(KeyIsDown(vk::kLeftAlt), 0);
  EXPECT_EQ(KeyIsDown(300), 0);
  EXPECT_EQ(TakeKeyPresses(-1), 0);

  tb->SetPointer(120, 66);
  tb->Click(2);
  tb->Click(2);
  tb->Click(3);
  // Only buttons 1 to 3 are counted; 0 and 4 must be ignored on input and read as zero.
  InputMouseButtonEvent(0, true);
  InputMouseButtonEvent(4, true);
  EXPECT_EQ(PointerX(), 120);
  EXPECT_EQ(PointerY(), 66);
  EXPECT_EQ(TakeMouseClicks(1), 0);
  EXPECT_EQ(TakeMouseClicks(2), 2);
  EXPECT_EQ(TakeMouseClicks(2), 0);
  EXPECT_EQ(TakeMouseClicks(3), 1);
  EXPECT_EQ(TakeMouseClicks(0) + TakeMouseClicks(4), 0);

  InputReleaseAll();
  EXPECT_EQ(KeyIsDown(vk::kRightCtrl), 0);
  // Releasing made the key count as up, so this is a new transition. Added to the untaken press
  // from the table, it gives 2.
  InputKeyEvent(vk::kRightCtrl, true);
  EXPECT_EQ(TakeKeyPresses(vk::kRightCtrl), 2) << "counts are kept over a release";

  HidePointer();
  EXPECT_FALSE(tb->pointerVisible);
  ShowPointer();
  EXPECT_TRUE(tb->pointerVisible);
  ASSERT_EQ(CallsOf(TRecordedCall::kPointer).size(), 2u);

  ApplicationTitle = "Velmora";
  ShowNotice("Unable to load mapfile!", 0);
  EXPECT_EQ(tb->notices, (std::vector<std::string>{"Unable to load mapfile!"}));
  EXPECT_EQ(tb->title, "Velmora");
}

TEST_F(GraphicsTest, InstallingAgainStartsClean) {
  OpenGraphicsMode(64, 64, 0, 60, 0);
  SetDrawColor(1, 2, 3);
  InputKeyEvent(vk::kSpace, true);
  RandomIntBetween(0, 1000);
  // Static storage outlives the test body, as does the registry entry that refers to these bytes.
  static const unsigned char bytes[] = {1};
  RegisterEmbeddedFile("test/kept.bin", bytes, 1);

  tb = InstallTestBackend();
  ExpectFreshState(CurrentDrawState());
  EXPECT_EQ(KeyIsDown(vk::kSpace), 0);
  EXPECT_FALSE(tb->displayOpen);
  EXPECT_NE(OpenInputStream("incbin::test/kept.bin"), nullptr) << "the registry is kept";
  // The first number after an install must repeat after the next install, which shows that
  // installing restarts the random sequence.
  const int32_t first = RandomIntBetween(0, 1000000);
  tb = InstallTestBackend();
  EXPECT_EQ(RandomIntBetween(0, 1000000), first);
  EXPECT_THROW(EndProgram(0), TProgramExit);
}

}  // namespace
