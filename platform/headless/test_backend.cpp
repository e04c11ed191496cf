// The headless test backend: a record of every call with the drawing state
// in force, a manual clock, scripted input, and optional rasterising.
#include "platform/headless/test_backend.h"

#include <cmath>
#include <utility>

#include "platform/input.h"
#include "platform/system.h"

// Acts as the display for tests: drawing calls are optionally rasterised into a canvas and, while
// recordCalls is on, appended to one list in call order. Shape, image and text calls record the
// state passed to them; the others record the module's current state. Time moves when Present runs
// or a test sets the clock, and Present ends by calling the script that supplies input. Tests
// begin with InstallTestBackend and read the public fields through the pointer it returns.
TTestBackend::TTestBackend() = default;
TTestBackend::~TTestBackend() = default;

namespace {

// Adds in 64 bits and keeps the low 32, so a clock at 2147483647 plus 1 becomes -2147483648
// without signed overflow.
int32_t WrapAdd(int32_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) + b));
}

// The braces matter: kind has no default of its own, and they zero it. The state is copied, so
// later setters do not alter the record.
TRecordedCall Call(TRecordedCall::Kind kind, const TDrawState& state) {
  TRecordedCall call{};
  call.kind = kind;
  call.state = state;
  return call;
}

}  // namespace

void TTestBackend::SetKey(int key, bool down) { InputKeyEvent(key, down); }

void TTestBackend::PressKey(int key) {
  InputKeyEvent(key, true);
  InputKeyEvent(key, false);
}

void TTestBackend::SetPointer(int x, int y) { InputPointerMoved(x, y); }

void TTestBackend::Click(int button) {
  InputMouseButtonEvent(button, true);
  InputMouseButtonEvent(button, false);
}

// Empties only the lists. The clock, presentCount and the canvas carry on.
void TTestBackend::ClearRecord() {
  calls.clear();
  soundsPlayed.clear();
  notices.clear();
}

bool TTestBackend::OpenDisplay(int width, int height, int depth, int hertz, int flags, const std::string& caption,
                               std::string* error) {
  (void)flags;
  // Refuses before any field changes, so a failed opening leaves no record and the generation
  // stays the same. The flag is not reset here: opening keeps failing until the test sets it back.
  if (!displayCanOpen) {
    if (error) *error = "the test backend was told to refuse the display";
    return false;
  }
  displayOpen = true;
  displayWidth = width;
  displayHeight = height;
  displayDepth = depth;
  hertz_ = hertz > 0 ? hertz : 60;
  // Restarts the cadence, so the next Present takes its starting time from the clock as it then
  // stands.
  cadenceFrames_ = 0;
  // A new number marks textures made for an earlier display as out of date.
  ++generation_;
  title = caption;
  if (rasterise) canvas.Resize(width, height);
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kOpen, CurrentDrawState());
    call.width = static_cast<float>(width);
    call.height = static_cast<float>(height);
    call.depth = depth;
    call.text = caption;
    calls.push_back(std::move(call));
  }
  return true;
}

// The canvas and the display size are kept, so pixels can still be read after closing.
void TTestBackend::CloseDisplay() {
  displayOpen = false;
  if (recordCalls) calls.push_back(Call(TRecordedCall::kClose, CurrentDrawState()));
}

void TTestBackend::Present(int sync) {
  ++presentCount;
  if (cadenceHertz > 0) {
    // Each time is worked out from the start rather than from the previous frame, so rounding
    // never builds up. At 60 Hz from 0 the clock reads 17, 33, 50. A value the test writes to the
    // clock in mid-cadence is overwritten at the next Present.
    if (cadenceFrames_ == 0) cadenceStart_ = clock;
    ++cadenceFrames_;
    clock = WrapAdd(cadenceStart_, std::llround(cadenceFrames_ * 1000.0 / cadenceHertz));
  } else {
    clock = WrapAdd(clock, msPerPresent);
  }
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kPresent, CurrentDrawState());
    call.sync = sync;
    calls.push_back(std::move(call));
  }
  // Runs last, so the script sees the advanced clock and this frame's record, and its key presses
  // are in place when the game continues.
  if (onPresent) onPresent(*this, presentCount);
}

void TTestBackend::Clear(uint8_t red, uint8_t green, uint8_t blue) {
  if (rasterise) {
    // Covers rasterise being switched on after the display was opened. Only an empty canvas is
    // sized here, since Resize blanks it and would wipe earlier drawing. The draw methods below do
    // the same.
    if (canvas.width == 0 && displayOpen) canvas.Resize(displayWidth, displayHeight);
    canvas.Clear(red, green, blue);
  }
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kClear, CurrentDrawState());
    call.clearRed = red;
    call.clearGreen = green;
    call.clearBlue = blue;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::FillRect(const TDrawState& state, float x, float y, float width, float height) {
  if (rasterise) {
    if (canvas.width == 0 && displayOpen) canvas.Resize(displayWidth, displayHeight);
    canvas.FillRect(state, x, y, width, height);
  }
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kFillRect, state);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel) {
  if (rasterise) {
    if (canvas.width == 0 && displayOpen) canvas.Resize(displayWidth, displayHeight);
    canvas.DrawLine(state, x1, y1, x2, y2, lastPixel);
  }
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kLine, state);
    call.x = x1;
    call.y = y1;
    call.endX = x2;
    call.endY = y2;
    call.lastPixel = lastPixel;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y) {
  if (rasterise) {
    if (canvas.width == 0 && displayOpen) canvas.Resize(displayWidth, displayHeight);
    canvas.DrawImage(state, image, frame, x, y);
  }
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kImage, state);
    call.x = x;
    call.y = y;
    call.frame = frame;
    call.handleX = image.handleX;
    call.handleY = image.handleY;
    // A borrowed pointer, valid only while the image lives. The handle and source are copied, so
    // they stay readable and unchanged afterwards.
    call.image = &image;
    call.text = image.source;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::DrawText(const TDrawState& state, const std::string& text, float x, float y) {
  if (rasterise) {
    if (canvas.width == 0 && displayOpen) canvas.Resize(displayWidth, displayHeight);
    canvas.DrawText(state, text, x, y);
  }
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kText, state);
    call.x = x;
    call.y = y;
    call.text = text;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::SetPointerVisible(bool visible) {
  pointerVisible = visible;
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kPointer, CurrentDrawState());
    call.visible = visible;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::OnSoundPlayed(const std::string& name) {
  // Kept even when recordCalls is off, as notices are.
  soundsPlayed.push_back(name);
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kSound, CurrentDrawState());
    call.text = name;
    calls.push_back(std::move(call));
  }
}

void TTestBackend::ShowNotice(const std::string& caption, const std::string& text, int serious) {
  notices.push_back(text);
  title = caption;
  if (recordCalls) {
    TRecordedCall call = Call(TRecordedCall::kNotice, CurrentDrawState());
    call.text = text;
    call.serious = serious;
    calls.push_back(std::move(call));
  }
}

TTestBackend* InstallTestBackend() {
  ShutdownPlatform();
  auto backend = std::make_unique<TTestBackend>();
  // Taken before the move, which empties the unique_ptr. InstallBackend receives ownership, so
  // callers must not delete the pointer.
  TTestBackend* raw = backend.get();
  InstallBackend(std::move(backend));
  StartPlatformModules();
  // Lets a test catch the end of the program as an exception instead of losing the whole test
  // process.
  SetEndProgramThrows(true);
  InputReset();
  ResetRandomGenerator();
  return raw;
}
