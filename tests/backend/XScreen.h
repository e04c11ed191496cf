// What the X server shows in a window, read past the GL driver (apart from
// the tests, whose other headers Xlib's macros would trip over).
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

// 0xRRGGBB per pixel, rows top to bottom; false when it cannot be read.
bool ReadXWindow(SDL_Window* window, int width, int height, std::vector<uint32_t>* rgb);
