// Where the picture goes on a screen of another size: the largest size that
// keeps its aspect, centred, black bars on the sides it does not fill.
// Pointer positions map back to picture pixels.
//
// A fractional scale is drawn "sharp bilinear": first by a whole number
// (`prescale`, the smallest that reaches the box) with nearest sampling,
// then down to the box with linear filtering, so every picture pixel keeps
// nearly the same size on the screen and edges blur by one screen pixel at
// most. The GL renderer does both steps in one pass (the look of the two
// without the large picture between them). A whole-number scale is drawn
// pixel for pixel.
#pragma once

struct TLetterbox {
  int x = 0, y = 0;            // top-left of the picture on the screen
  int width = 0, height = 0;   // its size on the screen
  double scale = 1.0;          // width / picture width
  int prescale = 1;            // whole-number scale of the nearest-sampled step

  static TLetterbox Fit(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight);
  // A screen pixel to the picture pixel under it, clamped to the picture.
  void ToPicture(int pictureWidth, int pictureHeight, int screenX, int screenY, int* x, int* y) const;
  bool IsIdentity(int pictureWidth, int pictureHeight) const {
    return x == 0 && y == 0 && width == pictureWidth && height == pictureHeight;
  }
  // The box is the picture times a whole number in both directions.
  bool WholeNumber(int pictureWidth, int pictureHeight) const {
    return width == pictureWidth * prescale && height == pictureHeight * prescale;
  }
};
