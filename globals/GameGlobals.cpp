/*
 * Defines the state shared across the game and a reset that writes the start values back one by
 * one, so a changed start value has to be changed in both places.
 */
#include "globals/GameGlobals.h"

#include "globals/TDelta.h"

int32_t intScreenWidth = 640;
int32_t intScreenHeight = 480;
int32_t intScreenDepth = 16;
int32_t intGraphicsMode = 0;
uint8_t blnRunning = 1;
std::shared_ptr<TWorldMap> objWorld;
int32_t intScreenCenterX = 0;
int32_t intScreenCenterY = 0;

TSoundRef sndPoof;
TSoundRef sndBugDeath;
TSoundRef sndSpit;
TSoundRef sndSwordSwish;
TSoundRef sndBackground;

void ResetGameGlobals() {
  intScreenWidth = 640;
  intScreenHeight = 480;
  intScreenDepth = 16;
  intGraphicsMode = 0;
  blnRunning = 1;
  // Drops this reference only; the world lives on while another holds it.
  objWorld.reset();
  intScreenCenterX = 0;
  intScreenCenterY = 0;
  sndPoof.reset();
  sndBugDeath.reset();
  sndSpit.reset();
  sndSwordSwish.reset();
  sndBackground.reset();
  TDelta::Reset();
}
