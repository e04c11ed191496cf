// SDL scancodes to Windows virtual-key codes (by key position).
#pragma once

#include <SDL_scancode.h>

// 0 for a key without a code.
int VirtualKeyOf(SDL_Scancode scancode);
