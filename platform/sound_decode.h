// Sound files in memory: WAV (PCM 8 and 16-bit, mono or stereo, any rate)
// and Ogg Vorbis (mono or stereo, any rate), and the sources that play them
// at the mixer's rate.
//
// Nothing is decoded ahead: a sound keeps its file's bytes, and each voice
// converts (WAV) or decodes (Ogg, through vorbisfile over the bytes) as the
// mixer pulls, resampling to 44100 Hz where the file has another rate. A
// long music track thus costs its compressed size plus one decoder per
// voice, and its decoding runs on the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixer.h"

struct TSoundData {
  enum class Format { kPcm8, kPcm16, kVorbis };
  Format format = Format::kPcm16;
  int channels = 0;  // 1 or 2
  int rate = 0;      // frames per second of the file
  std::vector<unsigned char> bytes;  // the whole file
  // PCM: where the samples lie in `bytes` and how many frames there are.
  size_t pcmOffset = 0;
  int64_t pcmFrames = 0;
};
using TSoundDataRef = std::shared_ptr<const TSoundData>;

// Highest file rate accepted.
inline constexpr int kMaxSoundRate = 768000;

// Parses a WAV or Ogg Vorbis file. Null, with the reason in *error, when the
// data is not one that decodes. Allocates nothing beyond the bytes handed in.
TSoundDataRef ParseSoundData(std::vector<unsigned char> bytes, std::string* error);

// A fresh source for one voice, at 44100 Hz stereo; a looping source wraps
// from the last frame straight to the first. Null if the decoder cannot
// start.
std::unique_ptr<TSoundSource> CreateSoundSource(const TSoundDataRef& data, bool loop);

// The whole sound at 44100 Hz stereo, decoded in one go (tests, benchmarks).
std::vector<float> DecodeWholeSound(const TSoundDataRef& data);
