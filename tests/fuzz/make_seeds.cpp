// Writes the small hand-made seed inputs of the fuzzers into a folder:
// maps (the reader's edge cases), PNG pictures of every colour type, depth
// and interlacing, WAV files of every sample format, and tiny Ogg Vorbis
// files encoded here. Usage: make_seeds OUTDIR (makes OUTDIR/wdf, /png, /sound).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/FileBuilders.h"
#include "tests/support/SoundFiles.h"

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
  Write(dir / "mono_8000.ogg", soundfiles::OggTone(1, 8000, 2000));
  Write(dir / "stereo_44100.ogg", soundfiles::OggTone(2, 44100, 4000));
  Write(dir / "chained_cut.ogg", soundfiles::ChainedOggCutInSecondLink());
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
