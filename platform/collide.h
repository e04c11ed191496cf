// The pixel-exact frame collision test.
#pragma once

#include "platform/image.h"

// Do two frames, placed as DrawImageFrame would place them (handle on the
// point, rotated in degrees clockwise about the handle, scaled), share a
// screen pixel that is solid (alpha >= 128) in both? 1 or 0. A null image or
// a frame number outside an image collides with nothing.
int ImageFramesCollide(const TImageRef& image1, float x1, float y1, int frame1, float rotation1, float xscale1,
                       float yscale1, const TImageRef& image2, float x2, float y2, int frame2, float rotation2,
                       float xscale2, float yscale2);
