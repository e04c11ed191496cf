// Input polling by Windows virtual-key code. Left and right Ctrl and Alt are
// told apart (162/163, 164/165). Presses are counted since the last query;
// key repeat does not count.
#pragma once

namespace vk {
inline constexpr int kEscape = 27, kSpace = 32, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
inline constexpr int kLeftCtrl = 162, kRightCtrl = 163, kLeftAlt = 164, kRightAlt = 165;
}  // namespace vk

int KeyIsDown(int key);
// Presses of the key since the last query of that key; resets its count.
int TakeKeyPresses(int key);
int PointerX();
int PointerY();
// Presses of mouse button 1 (left), 2 (right) or 3 (middle) since its last query; resets its count.
int TakeMouseClicks(int button);
void HidePointer();
void ShowPointer();

// Where backends report what happened (shared bookkeeping; used by backends and tests).
void InputKeyEvent(int key, bool down);
void InputMouseButtonEvent(int button, bool down);
void InputPointerMoved(int x, int y);
// Everything up (focus lost, display closed); counts are kept.
void InputReleaseAll();
// Test hook: forget all keys, counts and the pointer.
void InputReset();
