// Where a frame lands when drawn, and the turn it is drawn at. The software
// rasteriser, the GL renderer and ImageFramesCollide all take their rotation
// from TurnOf, so what collides is what is seen on either renderer.
#pragma once

// A clockwise turn: its cosine and sine, exact for the quarter turns so that
// their pixels line up exactly.
struct TTurn {
  double cosr = 1, sinr = 0;
  // 0..3 when the turn is a multiple of 90 degrees, else -1.
  int quarterTurns = 0;
};

// The turn of `degrees` clockwise, any angle (fmod into 0..360); a rotation
// that is not finite does not turn.
TTurn TurnOfAnyAngle(float degrees);
// The same; the four quarter turns as given are answered without the fmod.
inline TTurn TurnOf(float degrees) {
  if (degrees == 0.0f) return TTurn{1, 0, 0};
  if (degrees == 90.0f) return TTurn{0, 1, 1};
  if (degrees == 180.0f) return TTurn{-1, 0, 2};
  if (degrees == 270.0f) return TTurn{0, -1, 3};
  return TurnOfAnyAngle(degrees);
}

// Where a frame lands when drawn: its handle on (x, y), turned clockwise by
// `rotation` degrees about the handle and scaled. A screen pixel belongs to
// the frame when its centre (X + 0.5, Y + 0.5) maps back inside the frame,
// and it shows the frame pixel it maps into (nearest). Drawing and
// ImageFramesCollide both use this rule, so what collides is what is seen.
struct TFrameTransform {
  TFrameTransform(int width, int height, float handleX, float handleY, float x, float y, float rotation,
                  float xscale, float yscale);
  // The frame pixel under screen pixel (X, Y); false when outside the frame.
  bool Map(int X, int Y, int* fx, int* fy) const;
  // Screen pixels that may belong to the frame: [x0, x1) by [y0, y1); empty
  // when x0 >= x1 or y0 >= y1.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width = 0, height = 0;
  double px = 0, py = 0, hx = 0, hy = 0, cosr = 1, sinr = 0, sx = 1, sy = 1;
  // Quarter turns (0..3) when the rotation is a multiple of 90 degrees, else -1.
  int quarterTurns = 0;
};
