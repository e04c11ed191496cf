// The start screen on the test backend: what one frame draws, where clicks
// count, which mouse button is taken when, and the pressed last frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/input.h"
#include "shell/TWindowMode.h"
#include "tests/shell/ShellFixture.h"

namespace {

class TWindowModeTest : public ShellTest {
 protected:
  struct TOutcome {
    int32_t result;
    int frames;  // frames presented before the window closed
  };

  // Runs the start screen with a script called at every present; a screen
  // still open after 20 frames fails the test.
  TOutcome Run(const std::function<void(TTestBackend&, int)>& script, const std::string& title = "Velmora",
               const std::string& credit = "a credit line") {
    InputReset();  // nothing left over from an earlier run
    const int before = tb->presentCount;
    tb->onPresent = [script, before](TTestBackend& b, int presented) {
      const int frame = presented - before;
      if (frame > 20) throw TScriptOverrun{frame};
      script(b, frame);
    };
    const int32_t result = TWindowMode::GetMode(title, credit);
    return {result, tb->presentCount - before};
  }

  // One click of `button` at (x, y) after the first frame; if the screen is
  // still open after the second, a left click on "Quit" ends it.
  TOutcome ClickAt(int x, int y, int button) {
    return Run([=](TTestBackend& b, int frame) {
      if (frame == 1) {
        b.SetPointer(x, y);
        b.Click(button);
      } else if (frame == 2) {
        b.SetPointer(280, 65);
        b.Click(1);
      }
    });
  }
};

// The five shapes and the text of one button, from the layout's own numbers.
std::vector<std::string> ButtonLines(const std::string& text, int x, int textX, bool pressed) {
  const std::string face = pressed ? "175,175,175" : "220,220,220";
  const std::string r = std::to_string(x + 100);
  const std::string xs = std::to_string(x);
  return {
      "rect " + xs + ",60 100x24 rgb " + face,
      "line " + xs + ",60-" + r + ",60 last 1 rgb 245,245,245",
      "line " + xs + ",60-" + xs + ",84 last 1 rgb 245,245,245",
      "line " + r + ",61-" + r + ",84 last 1 rgb 150,150,150",
      "line " + std::to_string(x + 1) + ",84-" + r + ",84 last 1 rgb 150,150,150",
      "text '" + text + "' " + std::to_string(textX) + ",66 rgb 0,0,0",
  };
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

TEST_F(TWindowModeTest, DrawsTheScreenAndShowsThePressedButtonForOneFrame) {
  struct TTitleCase {
    std::string title;
    int titleX;
  };
  const TTitleCase titles[] = {
      {"Velmora", 142},
      {std::string(42, 'W'), 2},
      {std::string(43, 'W'), -2},  // wider than the window: starts left of it
  };
  ApplicationTitle = "Velmora";
  for (const auto& t : titles) {
    SCOPED_TRACE(t.title);
    tb->ClearRecord();
    // Click "Quit" after the first frame.
    const TOutcome out = Run(
        [](TTestBackend& b, int frame) {
          if (frame == 1) {
            b.SetPointer(280, 65);
            b.Click(1);
          }
        },
        t.title, "by someone");

    std::vector<std::string> frame = {
        "clear 215,215,215",
        "text '" + t.title + "' " + std::to_string(t.titleX) + ",10 rgb 0,0,0",
        "text 'by someone' 130,34 rgb 0,0,0",
    };
    Append(frame, ButtonLines("Windowed", 10, 28, false));
    Append(frame, ButtonLines("Full Screen", 120, 126, false));
    Append(frame, ButtonLines("Quit", 230, 264, false));

    std::vector<std::string> expected = {"open 340x100 depth 0"};
    Append(expected, frame);
    expected.push_back("present -1");
    Append(expected, frame);
    Append(expected, ButtonLines("Quit", 230, 264, true));
    expected.push_back("present -1");
    expected.push_back("close");

    EXPECT_EQ(DescribeAll(tb->calls), expected);
    EXPECT_EQ(out.result, TWindowMode::C_Cancelled);
    EXPECT_EQ(out.frames, 2);
    EXPECT_EQ(tb->title, "Velmora");
    EXPECT_FALSE(tb->displayOpen);
  }
}

// Every pixel of the window, clicked with the left button: only the inside
// of a button's upper part counts, its border rows and columns do not.
TEST_F(TWindowModeTest, ClickAreasAreStrictAndEndAtY74) {
  auto expectedAt = [](int x, int y) -> int {
    if (y < 61 || y > 73) return -1;
    if (x >= 11 && x <= 109) return TWindowMode::C_Window;
    if (x >= 121 && x <= 219) return TWindowMode::C_FullScreen;
    if (x >= 231 && x <= 329) return TWindowMode::C_Cancelled;
    return -1;
  };
  tb->recordCalls = false;
  int mismatches = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 340; ++x) {
      const int want = expectedAt(x, y);
      const TOutcome out = ClickAt(x, y, 1);
      // A miss is spent; the fallback click on "Quit" ends the next frame.
      const TOutcome wantOut = want < 0 ? TOutcome{TWindowMode::C_Cancelled, 3} : TOutcome{want, 2};
      if (out.result != wantOut.result || out.frames != wantOut.frames) {
        if (++mismatches <= 10) {
          ADD_FAILURE() << "click at (" << x << ", " << y << "): result " << out.result << " after "
                        << out.frames << " frames, expected " << wantOut.result << " after " << wantOut.frames;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(TWindowModeTest, RightAndMiddleClicksChooseLikeTheLeft) {
  struct TCase {
    int x, y, button;
    int32_t result;
    int frames;
  };
  const TCase cases[] = {
      {60, 65, 2, TWindowMode::C_Window, 2},     {170, 70, 3, TWindowMode::C_FullScreen, 2},
      {300, 61, 2, TWindowMode::C_Cancelled, 2}, {170, 65, 2, TWindowMode::C_FullScreen, 2},
      {60, 65, 3, TWindowMode::C_Window, 2},     {10, 65, 2, TWindowMode::C_Cancelled, 3},
      {170, 80, 3, TWindowMode::C_Cancelled, 3}, {115, 65, 3, TWindowMode::C_Cancelled, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                 ")");
    const TOutcome out = ClickAt(c.x, c.y, c.button);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.frames, c.frames);
  }
}

// A left click is taken first; a right click of the same frame is not
// queried then, stays counted and is tested in the next frame against the
// pointer read at that frame's start.
TEST_F(TWindowModeTest, RightClickWaitsBehindASpentLeftClick) {
  const TOutcome out = Run([](TTestBackend& b, int frame) {
    if (frame == 1) {
      b.SetPointer(300, 20);  // outside every button
      b.Click(1);
      b.Click(2);
    } else if (frame == 2) {
      b.SetPointer(60, 65);  // "Windowed"
    }
  });
  EXPECT_EQ(out.result, TWindowMode::C_Window);
  EXPECT_EQ(out.frames, 3);
  const auto frames = SplitFrames(tb->calls);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(OfKind(frames[1], TRecordedCall::kFillRect).size(), 3u) << "the spent click draws nothing pressed";
  EXPECT_EQ(OfKind(frames[2], TRecordedCall::kFillRect).size(), 4u);
}

TEST_F(TWindowModeTest, MiddleClickStaysCountedWhenARightClickChooses) {
  const TOutcome out = Run([](TTestBackend& b, int frame) {
    if (frame == 1) {
      b.SetPointer(170, 65);
      b.Click(3);
      b.Click(2);
    }
  });
  EXPECT_EQ(out.result, TWindowMode::C_FullScreen);
  EXPECT_EQ(out.frames, 2);
  EXPECT_EQ(TakeMouseClicks(3), 1);
  EXPECT_EQ(TakeMouseClicks(2), 0);
}

// The position tested is the one read at the start of the frame in which the
// click is taken, not where the pointer was when the button went down; keys
// do nothing.
TEST_F(TWindowModeTest, TestsThePointerReadAtTheFrameStart) {
  const TOutcome out = Run([](TTestBackend& b, int frame) {
    if (frame == 1) {
      b.PressKey(vk::kEscape);
      b.PressKey(vk::kSpace);
    } else if (frame == 3) {
      b.SetPointer(60, 65);  // "Windowed" when the button goes down...
      b.Click(1);
      b.SetPointer(280, 65);  // ...but "Quit" when the next frame starts
    }
  });
  EXPECT_EQ(out.result, TWindowMode::C_Cancelled);
  EXPECT_EQ(out.frames, 4);
}

TEST_F(TWindowModeTest, DrawButtonPlacesTextWithTruncatingDivision) {
  struct TCase {
    std::string text;
    int x, y, w, h;
    uint8_t pressed;
    std::vector<std::string> lines;
  };
  const TCase cases[] = {
      {"Windowed", 10, 60, 100, 24, 0, ButtonLines("Windowed", 10, 28, false)},
      // Any non-zero flag is pressed; (5 - 16) / 2 is -5 and (3 - 12) / 2 is -4.
      {"ab", 7, 9, 5, 3, 7,
       {"rect 7,9 5x3 rgb 175,175,175", "line 7,9-12,9 last 1 rgb 245,245,245",
        "line 7,9-7,12 last 1 rgb 245,245,245", "line 12,10-12,12 last 1 rgb 150,150,150",
        "line 8,12-12,12 last 1 rgb 150,150,150", "text 'ab' 2,5 rgb 0,0,0"}},
      // Negative places: (9 - 16) / 2 is -3, not -4.
      {"xy", -20, -10, 9, 13, 1,
       {"rect -20,-10 9x13 rgb 175,175,175", "line -20,-10--11,-10 last 1 rgb 245,245,245",
        "line -20,-10--20,3 last 1 rgb 245,245,245", "line -11,-9--11,3 last 1 rgb 150,150,150",
        "line -19,3--11,3 last 1 rgb 150,150,150", "text 'xy' -23,-10 rgb 0,0,0"}},
  };
  OpenGraphicsMode(340, 100, 0, 60, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tb->ClearRecord();
    SetDrawColor(1, 2, 3);
    EXPECT_EQ(TWindowMode::DrawButton(c.text, c.x, c.y, c.w, c.h, c.pressed), 0);
    EXPECT_EQ(DescribeAll(tb->calls), c.lines);
    const TDrawState& s = CurrentDrawState();
    EXPECT_EQ(Rgb(s), "rgb 0,0,0") << "the drawing colour is left black";
  }
}

TEST_F(TWindowModeTest, PointToBoxIsStrictAndSigned) {
  struct TCase {
    int px, py, x1, y1, x2, y2;
    uint8_t inside;
  };
  const TCase cases[] = {
      {5, 5, 0, 0, 10, 10, 1},     {0, 5, 0, 0, 10, 10, 0},     {10, 5, 0, 0, 10, 10, 0},
      {5, 0, 0, 0, 10, 10, 0},     {5, 10, 0, 0, 10, 10, 0},    {1, 9, 0, 0, 10, 10, 1},
      {-1, -1, -2, -2, 0, 0, 1},   {-2, -1, -2, -2, 0, 0, 0},   {5, 5, 10, 10, 0, 0, 0},
      {1, 1, 0, 0, 2, 2, 1},       {1, 1, 0, 0, 1, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TWindowMode::PointToBox(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.inside)
        << "(" << c.px << ", " << c.py << ") in (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
  }
}

}  // namespace
