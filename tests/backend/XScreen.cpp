/*
 * Reads a window's pixels back through Xlib, over the X connection SDL already holds, and packs
 * them row by row into the caller's vector.
 */
#include "XScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool ReadXWindow(SDL_Window* window, int width, int height, std::vector<uint32_t>* rgb) {
  SDL_SysWMinfo wm;
  // SDL checks this version stamp before filling wm, so it has to be set first.
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  Display* x = wm.info.x11.display;
  XSync(x, False);
  XImage* image = XGetImage(x, wm.info.x11.window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  rgb->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int col = 0; col < width; ++col) {
      (*rgb)[static_cast<size_t>(y) * width + col] = static_cast<uint32_t>(XGetPixel(image, col, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return true;
}
