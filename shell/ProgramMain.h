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

// The steps that build the game, as ProgramMain and RunGame run them. Tests,
// fuzzers and benchmarks that play the whole game call these too, so they
// play the game as it starts.

// The twelve embedded files, in table order; how many were taken (a name
// already registered is refused).
int32_t RegisterGameFiles();

// The five sounds (the music looping) and a new world in objWorld.
void LoadGameSoundsAndWorld();

// Loads the embedded map into objWorld; when it loaded, starts the music and
// hands the world its life meter, tile sheet, avatar at the screen centre,
// sword, bug and spit sheets and six bugs. The LoadMap flag.
uint8_t LoadMapAndSetUpWorld();

// One pass of the main loop: time step, alpha blending, Escape, the world's
// frame, the "FPS: " line, present, clear.
void RunGameFrame();
