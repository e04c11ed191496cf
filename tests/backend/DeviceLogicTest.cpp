// The backend's pure parts: where a scaled picture goes and how the pointer
// maps back, key codes, the pacing schedule.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/KeyMap.h"
#include "platform/sdl/Letterbox.h"

TEST(Letterbox, LargestAspectKeptSizeWithTheWholeNumberStepThatCoversIt) {
  struct Case {
    int sw, sh;
    TLetterbox expected;
    bool wholeNumber;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480, 1.0, 1}, true},
      {1024, 768, {0, 0, 1024, 768, 1.6, 2}, false},        // the whole screen
      {1366, 768, {171, 0, 1024, 768, 1.6, 2}, false},      // bars left and right
      {1920, 1080, {240, 0, 1440, 1080, 2.25, 3}, false},
      {2560, 1440, {320, 0, 1920, 1440, 3.0, 3}, true},
      {1280, 1024, {0, 32, 1280, 960, 2.0, 2}, true},       // bars above and below
      {1280, 960, {0, 0, 1280, 960, 2.0, 2}, true},
      {800, 600, {0, 0, 800, 600, 1.25, 2}, false},
      {641, 480, {0, 0, 640, 480, 1.0, 1}, true},           // one column left over
      {320, 240, {0, 0, 320, 240, 0.5, 1}, false},          // smaller screen: filtered down
      {400, 480, {0, 90, 400, 300, 0.625, 1}, false},
  };
  for (const Case& c : cases) {
    TLetterbox box = TLetterbox::Fit(640, 480, c.sw, c.sh);
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh);
    EXPECT_EQ(box.x, c.expected.x);
    EXPECT_EQ(box.y, c.expected.y);
    EXPECT_EQ(box.width, c.expected.width);
    EXPECT_EQ(box.height, c.expected.height);
    EXPECT_DOUBLE_EQ(box.scale, c.expected.scale);
    EXPECT_EQ(box.prescale, c.expected.prescale);
    EXPECT_EQ(box.WholeNumber(640, 480), c.wholeNumber);
  }
}

TEST(Letterbox, PointerMapsBackToPicturePixelsAndStaysOnThePicture) {
  struct Case {
    int sw, sh, sx, sy, px, py;
  };
  const Case cases[] = {
      // 2.25x at (240, 0)
      {1920, 1080, 960, 540, 320, 240},  {1920, 1080, 240, 0, 0, 0},     {1920, 1080, 241, 1, 0, 0},
      {1920, 1080, 242, 2, 1, 1},        {1920, 1080, 1679, 1079, 639, 479},
      {1920, 1080, 0, 0, 0, 0},          {1920, 1080, 1919, 1079, 639, 479},  // bars clamp to the edge
      // 1.6x over the whole screen
      {1024, 768, 512, 384, 320, 240},   {1024, 768, 0, 0, 0, 0},        {1024, 768, 1, 1, 0, 0},
      {1024, 768, 2, 2, 1, 1},           {1024, 768, 1023, 767, 639, 479},
      // 2x at (0, 32)
      {1280, 1024, 640, 512, 320, 240},  {1280, 1024, 1, 33, 0, 0},      {1280, 1024, 2, 34, 1, 1},
      {1280, 1024, 1279, 991, 639, 479}, {1280, 1024, 0, 1023, 0, 479},
  };
  for (const Case& c : cases) {
    const TLetterbox box = TLetterbox::Fit(640, 480, c.sw, c.sh);
    int px = -1, py = -1;
    box.ToPicture(640, 480, c.sx, c.sy, &px, &py);
    EXPECT_EQ(px, c.px) << c.sw << "x" << c.sh << " at " << c.sx << "," << c.sy;
    EXPECT_EQ(py, c.py) << c.sw << "x" << c.sh << " at " << c.sx << "," << c.sy;
  }
}

TEST(KeyMap, ScancodesGiveWindowsVirtualKeys) {
  struct Case {
    SDL_Scancode scancode;
    int key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_LEFT, vk::kLeft},       {SDL_SCANCODE_UP, vk::kUp},         {SDL_SCANCODE_RIGHT, vk::kRight},
      {SDL_SCANCODE_DOWN, vk::kDown},       {SDL_SCANCODE_SPACE, vk::kSpace},   {SDL_SCANCODE_ESCAPE, vk::kEscape},
      {SDL_SCANCODE_LCTRL, vk::kLeftCtrl},  {SDL_SCANCODE_RCTRL, vk::kRightCtrl},
      {SDL_SCANCODE_LALT, vk::kLeftAlt},    {SDL_SCANCODE_RALT, vk::kRightAlt},
      {SDL_SCANCODE_A, 'A'},                {SDL_SCANCODE_Z, 'Z'},              {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_1, '1'},                {SDL_SCANCODE_9, '9'},              {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F12, 123},              {SDL_SCANCODE_RETURN, 13},          {SDL_SCANCODE_KP_0, 96},
      {SDL_SCANCODE_KP_9, 105},             {SDL_SCANCODE_LSHIFT, 160},         {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
}

TEST(FramePacer, DeadlinesAreAbsoluteAndALateFrameStartsAfresh) {
  constexpr int64_t kMs = 1000000;
  TFramePacer pacer;
  pacer.StartAt(60, 1000 * kMs);
  // Whatever time each frame took, the deadlines stay on the 60 Hz grid.
  EXPECT_EQ(pacer.NextDeadline(1000 * kMs), 1000 * kMs + 16666666);
  EXPECT_EQ(pacer.NextDeadline(1030 * kMs), 1000 * kMs + 33333333);  // late, within a period: no sleep
  EXPECT_EQ(pacer.NextDeadline(1034 * kMs), 1000 * kMs + 50000000);
  int64_t d = 0;
  for (int frame = 4; frame <= 60; ++frame) d = pacer.NextDeadline(d);
  EXPECT_EQ(d, 2000 * kMs);  // 60 frames: exactly one second, no drift
  // More than a whole period late: no burst of catch-up frames.
  EXPECT_EQ(pacer.NextDeadline(2100 * kMs), 2100 * kMs);
  EXPECT_EQ(pacer.NextDeadline(2100 * kMs), 2100 * kMs + 16666666);
  // Hertz 0 paces at 60.
  pacer.StartAt(0, 0);
  EXPECT_EQ(pacer.Hertz(), 60);
}
