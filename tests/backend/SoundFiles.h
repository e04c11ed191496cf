// Sound files made in memory for the audio tests and benchmarks: WAV of any
// layout, and Ogg Vorbis through libvorbisenc.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundfiles {

// Builds complete sound files as byte vectors, so that tests need no files on disk. The small
// writers append little-endian numbers and four-letter tags, and the WAV builder lays out its
// header with them around samples converted beforehand, because the sizes come first in the file.
// The Ogg builder feeds floats through libvorbis in blocks and collects the finished pages in one
// vector. The music generator supplies stereo floats in the form the Ogg builder takes.
inline void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void Put32(std::vector<unsigned char>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the tag must have at least four; "fmt "
// needs its trailing space.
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
      // Going through int16_t and uint16_t keeps the two's complement bits: -100 becomes 0xFF9C
      // and is stored as 9C FF.
      Put16(data, static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(s))));
    }
  }
  std::vector<unsigned char> b;
  PutTag(b, "RIFF");
  // Counts what follows this field: "WAVE", the format chunk's header and body, the data header
  // and the samples. Three 8-bit mono samples give 36 + 3 = 39.
  Put32(b, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400.
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<unsigned>(channels * bits / 8));
  Put16(b, static_cast<unsigned>(bits));
  PutTag(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Interleaved stereo floats (-1..1) to Ogg Vorbis at the given rate.
inline std::vector<unsigned char> MakeOgg(const std::vector<float>& stereo, int channels, int rate,
                                          float quality = 0.4f) {
  std::vector<unsigned char> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Settings the encoder refuses yield an empty vector, which callers can test for.
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_page og;
  ogg_packet op;
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  {
    // Vorbis needs its three header packets first, and flushing them here makes the audio start on
    // a fresh page.
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    while (ogg_stream_flush(&os, &og)) append(og);
  }
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) append(og);
      }
    }
  };
  const size_t frames = stereo.size() / 2;
  for (size_t at = 0; at < frames; at += 1024) {
    const int n = static_cast<int>(std::min<size_t>(1024, frames - at));
    float** buffer = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; ++i) {
      buffer[0][i] = stereo[2 * (at + i)];
      // The input has two floats per frame even for a mono file, which takes the left one and
      // ignores the right.
      if (channels > 1) buffer[1][i] = stereo[2 * (at + i) + 1];
    }
    vorbis_analysis_wrote(&vd, n);
    drain();
  }
  // A count of zero tells the encoder that the input has ended, so the drain after it also brings
  // out the last blocks.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og)) append(og);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A few seconds of something music-like: two detuned tones and a beat.
inline std::vector<float> MakeMusic(int rate, double seconds) {
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<float> s(frames * 2);
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    // The beat restarts at 1 every half second and decays; the two amplitudes add up to 0.5 at
    // most, so nothing clips.
    double beat = std::exp(-8.0 * std::fmod(t, 0.5));
    double l = 0.3 * std::sin(2 * pi * 220.0 * t) + 0.2 * std::sin(2 * pi * 331.0 * t) * beat;
    double r = 0.3 * std::sin(2 * pi * 221.5 * t) + 0.2 * std::sin(2 * pi * 442.0 * t) * beat;
    s[2 * i] = static_cast<float>(l);
    s[2 * i + 1] = static_cast<float>(r);
  }
  return s;
}

}  // namespace soundfiles
