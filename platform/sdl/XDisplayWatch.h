// Watches the X connection under SDL's x11 video driver: a server that goes
// away, or a game window destroyed by another client, ends in one call of
// the handler instead of Xlib's own exit.
#pragma once

struct SDL_Window;

// Called once, from inside Xlib, when the display is lost; must not return
// and must not call into Xlib. reason: what happened, for the player.
using TDisplayLostHandler = void (*)(const char* reason);

// Installs the handlers for the current video driver's connection (nothing
// when it is not x11). Errors that do not concern the watched window go on
// to the handler that was there before.
void WatchXDisplay(TDisplayLostHandler onLost);
// The window whose destruction means the display is lost (null: none).
void WatchXWindow(SDL_Window* window);
