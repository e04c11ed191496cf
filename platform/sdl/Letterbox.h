// Where the picture goes on a screen of another size: aspect kept, centred,
// black bars; the largest whole-number scale that fits, a fractional one
// only when the screen is smaller than the picture. Pointer positions map
// back to picture pixels.
#pragma once

struct TLetterbox {
  int x = 0, y = 0;            // top-left of the picture on the screen
  int width = 0, height = 0;   // its size on the screen
  double scale = 1.0;

  static TLetterbox Fit(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight);
  // A screen pixel to the picture pixel under it, clamped to the picture.
  void ToPicture(int pictureWidth, int pictureHeight, int screenX, int screenY, int* x, int* y) const;
  bool IsIdentity(int pictureWidth, int pictureHeight) const {
    return x == 0 && y == 0 && width == pictureWidth && height == pictureHeight;
  }
};
