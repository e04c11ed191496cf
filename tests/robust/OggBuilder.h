// A small Ogg Vorbis file encoded here: a quiet tone of the given length,
// channel count and rate, for tests and fuzz seeds. Empty if the encoder
// refuses the format.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/robust/FileBuilders.h"

namespace robust {

inline Bytes OggFile(int channels, long rate, int frames, int serial = 1234) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  Bytes out;
  auto append = [&out](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) append(page);

  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      buffer[c][i] = 0.4f * static_cast<float>(std::sin(0.05 * i * (c + 1)));
    }
  }
  vorbis_analysis_wrote(&vd, frames);
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet packet;
  bool done = false;
  while (!done && vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet)) {
      ogg_stream_packetin(&os, &packet);
      while (!done && ogg_stream_pageout(&os, &page) != 0) {
        append(page);
        if (ogg_page_eos(&page)) done = true;
      }
    }
  }
  while (ogg_stream_flush(&os, &page) != 0) append(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// The pages of an Ogg file, each whole.
inline std::vector<Bytes> OggPages(const Bytes& ogg) {
  std::vector<Bytes> pages;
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
inline Bytes ChainedOggCutInSecondLink() {
  const std::vector<Bytes> first = OggPages(OggFile(2, 44100, 4 * 44100));
  const std::vector<Bytes> second = OggPages(OggFile(1, 8000, 2000, 4321));
  if (first.size() < 2 || second.size() < 2) return {};
  Bytes chained = first[0];
  chained.insert(chained.end(), first[1].begin(), first[1].end());
  chained.insert(chained.end(), second[0].begin(), second[0].end());
  chained.insert(chained.end(), second[1].begin(), second[1].begin() + static_cast<long>(second[1].size() / 2));
  return chained;
}

}  // namespace robust
