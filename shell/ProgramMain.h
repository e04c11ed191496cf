// The program's own entry, run once the platform's backend is installed, and
// the game body: start screen, game display, world set-up and the frame loop.
#pragma once

#include <cstdint>

// Registers the embedded files, starts the platform, loads the sounds, makes
// the world, runs the game and ends the process with exit code 0.
[[noreturn]] void ProgramMain();

// The game body. Returns 0 after the frame loop or the map-load notice; Quit
// on the start screen ends the program from here.
int32_t RunGame();
