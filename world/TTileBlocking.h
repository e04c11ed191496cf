// The eight-flag tile blocking, shared by the avatar and the bug: this
// frame's step (xspeed, yspeed) tried against non-passable tiles one at a
// time, in list order. Eight free flags start at 1; each tile may clear
// them with three box tests (the diagonal step, the vertical, the
// horizontal) and then zeroes a speed, which holds for the following tiles.
// The actor supplies its trial box for a step (dx, dy) (the avatar's foot
// box, the bug's whole cell), each tile's box and the walk over its tiles.
#pragma once

#include <cstdint>

#include "world/TCollision.h"

// TrialBox: TBox(double dx, double dy), whose left edge rests on dx alone
// and its top edge on dy alone.
template <class TrialBox>
class TTileBlocking {
 public:
  // Works on the actor's own speeds; a zeroed speed is the actor's.
  TTileBlocking(float& xspeed, float& yspeed, TrialBox trialBox)
      : xspeed_(xspeed), yspeed_(yspeed), trialBox_(trialBox) {
    PlaceTrialBoxes();
  }

  // The three trial boxes for the speeds as they stand. They change only
  // when a speed is zeroed, and then each becomes one of the first three,
  // so the first ones bound all the rest.
  const TBox& Diagonal() const { return diagonal_; }
  const TBox& Vertical() const { return vertical_; }
  const TBox& Horizontal() const { return horizontal_; }

  // One non-passable tile's turn. probe(trialBox) runs on each overlap
  // found, before its flag is cleared. True once nothing further can
  // change: both speeds 0, no test left to run, so the walk may stop.
  template <class Probe>
  bool Block(const TBox& tile, Probe&& probe) {
    if (xspeed_ != 0.0f && yspeed_ != 0.0f) {
      if (Overlap(diagonal_, tile)) {
        probe(diagonal_);
        if (yspeed_ > 0 && xspeed_ > 0) blnCanDownRight = 0;
        else if (yspeed_ > 0 && xspeed_ < 0) blnCanDownLeft = 0;
        else if (yspeed_ < 0 && xspeed_ > 0) blnCanUpRight = 0;
        else blnCanUpLeft = 0;
      }
    } else {
      blnCanUpLeft = blnCanUpRight = blnCanDownLeft = blnCanDownRight = 0;
    }
    if ((yspeed_ > 0 && blnCanDown == 1) || (yspeed_ < 0 && blnCanUp == 1)) {
      if (Overlap(vertical_, tile)) {
        probe(vertical_);
        if (yspeed_ > 0) blnCanDown = 0;
        else blnCanUp = 0;
      }
    }
    if ((xspeed_ > 0 && blnCanRight == 1) || (xspeed_ < 0 && blnCanLeft == 1)) {
      if (Overlap(horizontal_, tile)) {
        probe(horizontal_);
        if (xspeed_ > 0) blnCanRight = 0;
        else blnCanLeft = 0;
      }
    }
    if (blnCanUpLeft == 0 || blnCanUpRight == 0 || blnCanDownLeft == 0 || blnCanDownRight == 0) {
      // A straight flag is cleared only while its speed is not 0, and a
      // zeroed speed is +0: testing for 0 first leaves every outcome as
      // the plain "speed = 0" gives it.
      bool zeroed = false;
      if ((blnCanLeft == 0 || blnCanRight == 0) && xspeed_ != 0.0f) {
        xspeed_ = 0.0f;
        zeroed = true;
      }
      if ((blnCanUp == 0 || blnCanDown == 0) && yspeed_ != 0.0f) {
        yspeed_ = 0.0f;
        zeroed = true;
      }
      if (zeroed) PlaceTrialBoxes();
    }
    return xspeed_ == 0.0f && yspeed_ == 0.0f;
  }

  bool Block(const TBox& tile) {
    return Block(tile, [](const TBox&) {});
  }

 private:
  void PlaceTrialBoxes() {
    diagonal_ = trialBox_(xspeed_, yspeed_);
    vertical_ = trialBox_(0.0, yspeed_);
    horizontal_ = trialBox_(xspeed_, 0.0);
  }

  float& xspeed_;
  float& yspeed_;
  TrialBox trialBox_;
  TBox diagonal_{}, vertical_{}, horizontal_{};
  uint8_t blnCanUp = 1, blnCanDown = 1, blnCanLeft = 1, blnCanRight = 1;
  uint8_t blnCanUpLeft = 1, blnCanUpRight = 1, blnCanDownLeft = 1, blnCanDownRight = 1;
};
