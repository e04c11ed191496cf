// What the replay hash and the frame benchmark's digests take from a
// recorded call besides its position: one pair of values and one whole
// number, which fields they are depending on the call's kind. Both digests
// read them through here, so their values stay what they have always been.
#pragma once

#include "platform/headless/test_backend.h"

struct TCallDigestFields {
  float pairA = 0, pairB = 0;  // rect, open: size; line: end
  int number = 0;              // image: frame; line: lastPixel; open: depth; present: sync; ...
};

inline TCallDigestFields CallDigestFields(const TRecordedCall& c) {
  TCallDigestFields d;
  switch (c.kind) {
    case TRecordedCall::kOpen:
      d = {c.width, c.height, c.depth};
      break;
    case TRecordedCall::kFillRect:
      d = {c.width, c.height, 0};
      break;
    case TRecordedCall::kLine:
      d = {c.endX, c.endY, c.lastPixel};
      break;
    case TRecordedCall::kImage:
      d.number = c.frame;
      break;
    case TRecordedCall::kPresent:
      d.number = c.sync;
      break;
    case TRecordedCall::kPointer:
      d.number = c.visible ? 1 : 0;
      break;
    case TRecordedCall::kNotice:
      d.number = c.serious;
      break;
    default:
      break;
  }
  return d;
}
