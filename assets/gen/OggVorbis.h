#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gen {

struct OggVorbisSettings {
    int channels = 2;
    long rate = 44100;
    float quality = 0.4f;  // libvorbisenc's VBR quality, -0.1..1
    int serial = 1;        // the stream's serial number: fixed, so the bytes are the same on every run
    std::vector<std::pair<std::string, std::string>> tags;
    // Frames handed to the encoder at a time; 0 hands it all at once. The
    // encoder's packets differ with this, so a file keeps its own.
    int feedFrames = 1024;
};

// Interleaved samples (`channels` a frame, -1..1) as a whole Ogg Vorbis file.
// Empty if the encoder refuses the settings.
std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& interleaved, const OggVorbisSettings& settings);

}  // namespace gen
