// The game's globals: screen geometry, the world and the five sounds. Set by
// the shell, read directly by the world.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio.h"

class TWorldMap;

extern int32_t intScreenWidth;     // 640
extern int32_t intScreenHeight;    // 480
extern int32_t intScreenDepth;     // 16, the full-screen colour depth
extern int32_t intGraphicsMode;    // the start screen's choice
extern uint8_t blnRunning;         // main-loop condition, compared with 1
extern std::shared_ptr<TWorldMap> objWorld;
extern int32_t intScreenCenterX;   // 320 once the game body has set it
extern int32_t intScreenCenterY;   // 240 once the game body has set it

extern TSoundRef sndPoof;          // a bug is hit
extern TSoundRef sndBugDeath;      // a dead bug is removed
extern TSoundRef sndSpit;          // a bug spits
extern TSoundRef sndSwordSwish;    // a swing starts
extern TSoundRef sndBackground;    // the looping music

// Back to the values at program start (tests).
void ResetGameGlobals();
