// Sounds: WAV (PCM 8/16-bit, mono/stereo, any rate) and Ogg Vorbis, decoded
// and played through a mixer of free voices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"

inline constexpr int kSoundLoop = 1;  // flag bit 0

class TChannel : public Object {};
using TChannelRef = std::shared_ptr<TChannel>;

class TSound;
using TSoundRef = std::shared_ptr<TSound>;

class TSound : public Object {
 public:
  // Loads a sound from a path ("incbin::" names or disk). Null when the data
  // cannot be decoded. Flag bit 0: the sound loops.
  static TSoundRef Load(const std::string& path, int flags);
  // Starts a new voice at full volume on every call; null is ignored.
  static TChannelRef Play(const TSoundRef& sound);

  std::string name;  // the path it was loaded from
  bool loop = false;
  // Implementation detail of the audio module (decoded or streamed data).
  std::shared_ptr<void> data;
};
