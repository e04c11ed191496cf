// Sound files made in memory for the audio tests, the damaged-file tests, the
// fuzz seeds and the benchmarks: PCM WAV from samples (FileBuilders.h makes
// WAV with any header values), and Ogg Vorbis through the assets' encoder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/gen/OggVorbis.h"

namespace soundfiles {

inline void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void Put32(std::vector<unsigned char>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutTag(std::vector<unsigned char>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(tag[i]));
}

// A PCM WAV. `samples` are interleaved, in the file's own unit (0..255 for
// 8-bit, -32768..32767 for 16-bit).
inline std::vector<unsigned char> MakeWav(int bits, int channels, int rate, const std::vector<int>& samples) {
  std::vector<unsigned char> data;
  for (int s : samples) {
    if (bits == 8) {
      data.push_back(static_cast<unsigned char>(s));
    } else {
      Put16(data, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(s))));
    }
  }
  std::vector<unsigned char> b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<unsigned>(channels * bits / 8));
  Put16(b, static_cast<unsigned>(bits));
  PutTag(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Interleaved stereo floats (-1..1) to Ogg Vorbis at the given rate; a mono
// file takes the left channel.
inline std::vector<unsigned char> MakeOgg(const std::vector<float>& stereo, int channels, int rate,
                                          float quality = 0.4f) {
  gen::OggVorbisSettings settings;
  settings.channels = channels;
  settings.rate = rate;
  settings.quality = quality;
  std::vector<float> samples;
  if (channels == 1) {
    for (size_t i = 0; i < stereo.size() / 2; ++i) samples.push_back(stereo[2 * i]);
  }
  return gen::encodeOggVorbis(channels == 1 ? samples : stereo, settings);
}

// A small Ogg Vorbis file: a quiet tone of the given length, channel count
// and rate, for the damaged-file tests and the fuzz seeds. Empty if the
// encoder refuses the format.
inline std::vector<unsigned char> OggTone(int channels, long rate, int frames, int serial = 1234) {
  gen::OggVorbisSettings settings;
  settings.channels = channels;
  settings.rate = rate;
  settings.quality = 0.1f;
  settings.serial = serial;
  settings.feedFrames = 0;
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) samples.push_back(0.4f * static_cast<float>(std::sin(0.05 * i * (c + 1))));
  }
  return gen::encodeOggVorbis(samples, settings);
}

// The pages of an Ogg file, each whole.
inline std::vector<std::vector<unsigned char>> OggPages(const std::vector<unsigned char>& ogg) {
  std::vector<std::vector<unsigned char>> pages;
  size_t at = 0;
  while (at + 27 <= ogg.size()) {
    const int segments = ogg[at + 26];
    size_t length = 27 + static_cast<size_t>(segments);
    for (int i = 0; i < segments && at + 27 + static_cast<size_t>(i) < ogg.size(); ++i) length += ogg[at + 27 + i];
    length = std::min(length, ogg.size() - at);
    pages.emplace_back(ogg.begin() + static_cast<long>(at), ogg.begin() + static_cast<long>(at + length));
    at += length;
  }
  return pages;
}

// A chained stream whose second link is cut in its headers: the two header
// pages of a first link, the first page of a second link and half of its
// next page.
inline std::vector<unsigned char> ChainedOggCutInSecondLink() {
  const auto first = OggPages(OggTone(2, 44100, 4 * 44100));
  const auto second = OggPages(OggTone(1, 8000, 2000, 4321));
  if (first.size() < 2 || second.size() < 2) return {};
  std::vector<unsigned char> chained = first[0];
  chained.insert(chained.end(), first[1].begin(), first[1].end());
  chained.insert(chained.end(), second[0].begin(), second[0].end());
  chained.insert(chained.end(), second[1].begin(), second[1].begin() + static_cast<long>(second[1].size() / 2));
  return chained;
}

// A few seconds of something music-like: two detuned tones and a beat.
inline std::vector<float> MakeMusic(int rate, double seconds) {
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<float> s(frames * 2);
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    double beat = std::exp(-8.0 * std::fmod(t, 0.5));
    double l = 0.3 * std::sin(2 * pi * 220.0 * t) + 0.2 * std::sin(2 * pi * 331.0 * t) * beat;
    double r = 0.3 * std::sin(2 * pi * 221.5 * t) + 0.2 * std::sin(2 * pi * 442.0 * t) * beat;
    s[2 * i] = static_cast<float>(l);
    s[2 * i + 1] = static_cast<float>(r);
  }
  return s;
}

}  // namespace soundfiles
