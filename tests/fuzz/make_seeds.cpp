// Writes the small hand-made seed inputs of the fuzzers into a folder:
// maps (the reader's edge cases), PNG pictures of every colour type, depth
// and interlacing, WAV files of every sample format, and tiny Ogg Vorbis
// files encoded here. Usage: make_seeds OUTDIR (makes OUTDIR/wdf, /png, /sound).
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/robust/FileBuilders.h"

namespace fs = std::filesystem;
using robust::ByteWriter;
using robust::Bytes;

namespace {

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void MapSeeds(const fs::path& dir) {
  Write(dir / "empty.wdf", {});
  Write(dir / "small.wdf", robust::SmallMap(6));
  {
    ByteWriter w;
    w.Raw("wdf");
    Write(dir / "lower_magic.wdf", w.bytes);
  }
  {
    ByteWriter w;
    w.Raw("WDF");
    Write(dir / "magic_only.wdf", w.bytes);
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w, "1.0.3");
    Write(dir / "other_version.wdf", w.bytes);
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w, std::string("1.0.2\0", 6));
    Write(dir / "version_nul.wdf", w.bytes);
  }
  {
    // Counts of 0 and -5, then a tile group.
    ByteWriter w;
    robust::WdfIdentification(w);
    robust::WdfHeader(w, "", 1, 1, 32, 32, 1, -5);
    w.I32(0).I32(-5).I32(1);
    robust::WdfTileRecord(w, robust::WdfTile{});
    Write(dir / "counts.wdf", w.bytes);
  }
  {
    // Ten tiles promised, four present.
    ByteWriter w;
    robust::WdfIdentification(w);
    robust::WdfHeader(w, "Cut", 2, 2, 32, 32, 2, 1);
    robust::WdfTileset(w, "tiles.png", 3, 32, 32);
    w.I32(10);
    for (int i = 0; i < 4; ++i) {
      robust::WdfTile t;
      t.x = i * 32;
      t.zorder = i % 2;
      robust::WdfTileRecord(w, t);
    }
    Write(dir / "cut_tiles.wdf", w.bytes);
  }
  {
    // Two tile groups, a tile on layer 3 of a 2-layer map, trailing bytes.
    Bytes b = robust::SmallMap(2);
    ByteWriter w;
    w.Raw(b).I32(1);
    robust::WdfTile t;
    t.zorder = 3;
    t.value = 1000;
    robust::WdfTileRecord(w, t);
    w.U8(7).U8(0);
    Write(dir / "groups.wdf", w.bytes);
  }
  {
    // Several tilesets, names with every byte value.
    ByteWriter w;
    robust::WdfIdentification(w);
    std::string name;
    for (int c = 0; c < 256; ++c) name.push_back(static_cast<char>(c));
    robust::WdfHeader(w, name, 150, 200, 32, 32, 2, 3);
    robust::WdfTileset(w, "a.png", 0, 32, 32);
    robust::WdfTileset(w, "b.png", 65535, 16, 16);
    robust::WdfTileset(w, "", 0, 0, 0);
    w.I32(0);
    Write(dir / "tilesets.wdf", w.bytes);
  }
}

void PngSeeds(const fs::path& dir) {
  struct Format { int depth, colorType; };
  const Format formats[] = {{8, 6}, {16, 6}, {8, 2}, {16, 2}, {1, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0},
                            {8, 4}, {16, 4}, {1, 3}, {2, 3}, {4, 3}, {8, 3}};
  for (const Format& f : formats) {
    for (int interlace = 0; interlace < 2; ++interlace) {
      const std::string name = "c" + std::to_string(f.colorType) + "_d" + std::to_string(f.depth) +
                               (interlace ? "_i" : "") + ".png";
      Write(dir / name, robust::PngFile(13, 9, f.depth, f.colorType, interlace, f.depth + f.colorType));
    }
  }
  Write(dir / "sheet_64x32.png", robust::PngFile(64, 32));
  Write(dir / "one_pixel.png", robust::PngFile(1, 1));
}

Bytes EncodeOgg(int channels, long rate, int frames) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
    std::fprintf(stderr, "make_seeds: vorbis encoder refused %d channels at %ld Hz\n", channels, rate);
    std::exit(1);
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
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

void SoundSeeds(const fs::path& dir) {
  struct Format { int channels; uint32_t rate; int bits; };
  const Format formats[] = {{1, 22050, 8}, {2, 8000, 8}, {1, 44100, 16}, {2, 44100, 16}, {2, 11025, 16}};
  for (const Format& f : formats) {
    robust::WavFormat w;
    w.channels = f.channels;
    w.rate = f.rate;
    w.bits = f.bits;
    const std::string name = "pcm" + std::to_string(f.bits) + "_" + std::to_string(f.channels) + "ch_" +
                             std::to_string(f.rate) + ".wav";
    Write(dir / name, robust::WavFile(w, robust::WavSamples(w, 301)));
  }
  {
    // A list chunk before the data, an odd-sized chunk with its pad byte.
    robust::WavFormat w;
    ByteWriter extra;
    extra.Raw("LIST").I32(5).Raw("INFOx").U8(0);
    Write(dir / "extra_chunk.wav", robust::WavFile(w, robust::WavSamples(w, 99), extra.bytes));
  }
  {
    robust::WavFormat w;
    w.fmtSize = 18;
    Write(dir / "fmt18.wav", robust::WavFile(w, robust::WavSamples(w, 64)));
  }
  Write(dir / "mono_8000.ogg", EncodeOgg(1, 8000, 2000));
  Write(dir / "stereo_44100.ogg", EncodeOgg(2, 44100, 4000));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  for (const char* sub : {"wdf", "png", "sound"}) fs::create_directories(out / sub);
  MapSeeds(out / "wdf");
  PngSeeds(out / "png");
  SoundSeeds(out / "sound");
  return 0;
}
