// Xlib's default handlers call exit(1) with the process in any state; ours
// let the backend end the program in order.
#include "platform/sdl/XDisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace {

TDisplayLostHandler g_onLost = nullptr;
XErrorHandler g_previousErrorHandler = nullptr;
unsigned long g_window = 0;
bool g_lost = false;

[[noreturn]] void Lost(const char* reason) {
  g_lost = true;
  g_onLost(reason);
  // The handler does not return; should it ever, end as Xlib would.
  std::_Exit(1);
}

int OnIoError(Display*) {
  // The connection is gone: nothing may touch it again.
  if (!g_lost && g_onLost) Lost("the connection to the X server ended");
  std::_Exit(1);
}

int OnError(Display* display, XErrorEvent* event) {
  // A request on the game's window that the server refuses because the
  // window no longer exists (BadWindow, BadDrawable, or GLX's own
  // drawable error from the swap).
  if (!g_lost && g_onLost && g_window != 0 && event->resourceid == g_window &&
      (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code >= 128)) {
    Lost("the game's window was destroyed");
  }
  return g_previousErrorHandler ? g_previousErrorHandler(display, event) : 0;
}

}  // namespace

void WatchXDisplay(TDisplayLostHandler onLost) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!onLost || !driver || std::strcmp(driver, "x11") != 0) return;
  g_onLost = onLost;
  XErrorHandler previous = XSetErrorHandler(&OnError);
  if (previous != &OnError) g_previousErrorHandler = previous;
  XSetIOErrorHandler(&OnIoError);
}

void WatchXWindow(SDL_Window* window) {
  g_window = 0;
  if (!window || !g_onLost) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) g_window = info.info.x11.window;
}
