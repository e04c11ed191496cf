// Input bookkeeping shared by every backend: keys held, presses counted
// since the last query (key repeat does not count), mouse buttons 1 to 3 and
// the pointer.
#include "platform/input.h"

#include <array>
#include <chrono>

#include "platform/backend.h"

namespace {

constexpr int kKeyCount = 256;
constexpr int kButtonCount = 4;  // 1..3 used

struct TInputState {
  std::array<bool, kKeyCount> keyDown{};
  std::array<int, kKeyCount> keyPresses{};
  std::array<bool, kButtonCount> buttonDown{};
  std::array<int, kButtonCount> buttonPresses{};
  int pointerX = 0, pointerY = 0;
};

TInputState g_input;

bool ValidKey(int key) { return key >= 0 && key < kKeyCount; }
bool ValidButton(int button) { return button >= 1 && button < kButtonCount; }

// Queries pump the backend's events too, so input is fresh even between
// presents; at most once a millisecond, since the game asks several keys a frame.
void PumpBeforeQuery() {
  static std::chrono::steady_clock::time_point last;
  const auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(1)) return;
  last = now;
  if (TBackend* backend = CurrentBackend()) backend->PumpEvents();
}

}  // namespace

int KeyIsDown(int key) {
  PumpBeforeQuery();
  return ValidKey(key) && g_input.keyDown[key] ? 1 : 0;
}

int TakeKeyPresses(int key) {
  PumpBeforeQuery();
  if (!ValidKey(key)) return 0;
  int presses = g_input.keyPresses[key];
  g_input.keyPresses[key] = 0;
  return presses;
}

int PointerX() {
  PumpBeforeQuery();
  return g_input.pointerX;
}

int PointerY() {
  PumpBeforeQuery();
  return g_input.pointerY;
}

int TakeMouseClicks(int button) {
  PumpBeforeQuery();
  if (!ValidButton(button)) return 0;
  int presses = g_input.buttonPresses[button];
  g_input.buttonPresses[button] = 0;
  return presses;
}

void HidePointer() {
  if (TBackend* backend = CurrentBackend()) backend->SetPointerVisible(false);
}

void ShowPointer() {
  if (TBackend* backend = CurrentBackend()) backend->SetPointerVisible(true);
}

void InputKeyEvent(int key, bool down) {
  if (!ValidKey(key)) return;
  if (down && !g_input.keyDown[key]) ++g_input.keyPresses[key];  // a repeat is no new press
  g_input.keyDown[key] = down;
}

void InputMouseButtonEvent(int button, bool down) {
  if (!ValidButton(button)) return;
  if (down && !g_input.buttonDown[button]) ++g_input.buttonPresses[button];
  g_input.buttonDown[button] = down;
}

void InputPointerMoved(int x, int y) {
  g_input.pointerX = x;
  g_input.pointerY = y;
}

void InputReleaseAll() {
  g_input.keyDown.fill(false);
  g_input.buttonDown.fill(false);
}

void InputReset() { g_input = TInputState(); }
