#pragma once

#include <cstdint>
#include <vector>

namespace gen {

// Sound effects as complete WAV files, 8-bit PCM.
std::vector<uint8_t> makePoof();        // mono, 22050 Hz
std::vector<uint8_t> makeSwordSwish();  // stereo, 8000 Hz
std::vector<uint8_t> makeSpit();        // stereo, 8000 Hz
std::vector<uint8_t> makeBugDeath();    // stereo, 8000 Hz

// The town's music as a complete Ogg Vorbis file, stereo, 44100 Hz.
std::vector<uint8_t> makeBackgroundMusic();

}  // namespace gen
