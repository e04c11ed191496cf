// Byte builders for the small map, picture and sound files that the tests
// and the fuzz seed generator make for themselves: little-endian fields and
// texts of the map format, its records, PNG chunks with their CRC, RIFF/WAVE
// files with any header values. Every test that writes such a file writes
// its bytes through these.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace robust {

using Bytes = std::vector<unsigned char>;

class ByteWriter {
 public:
  Bytes bytes;

  ByteWriter& U8(int v) {
    bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    return *this;
  }
  ByteWriter& U16(int v) { return U8(v).U8(v >> 8); }
  ByteWriter& I32(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    return U8(static_cast<int>(u)).U8(static_cast<int>(u >> 8)).U8(static_cast<int>(u >> 16)).U8(static_cast<int>(u >> 24));
  }
  ByteWriter& U32BE(uint32_t v) {
    return U8(static_cast<int>(v >> 24)).U8(static_cast<int>(v >> 16)).U8(static_cast<int>(v >> 8)).U8(static_cast<int>(v));
  }
  ByteWriter& Raw(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  ByteWriter& Fill(size_t n, int value) {
    bytes.insert(bytes.end(), n, static_cast<unsigned char>(value));
    return *this;
  }
  // A text of the map format: int32 count, then the characters.
  ByteWriter& Text(const std::string& s) { return I32(static_cast<int64_t>(s.size())).Raw(s); }
  // Overwrites an int32 already written (a count known only at the end).
  ByteWriter& PatchI32(size_t at, int64_t v) {
    ByteWriter field;
    field.I32(v);
    for (size_t i = 0; i < field.bytes.size(); ++i) bytes.at(at + i) = field.bytes[i];
    return *this;
  }
};

// ---------------------------------------------------------------- map files

struct WdfTile {
  int listindex = 0, value = 0, frame = 0;
  int32_t x = 0, y = 0;
  int w = 32, h = 32;
  int zorder = 0, passable = 0, collectable = 0, moveable = 0, destroyable = 0;
};

inline ByteWriter& WdfIdentification(ByteWriter& w, const std::string& version = "1.0.2",
                                     const std::string& magic = "WDF") {
  return w.Raw(magic).Text(version);
}

inline ByteWriter& WdfHeader(ByteWriter& w, const std::string& name, int32_t height, int32_t width, int tileHeight,
                             int tileWidth, int layers, int64_t tilesetCount) {
  return w.Text(name).I32(height).I32(width).U16(tileHeight).U16(tileWidth).U8(layers).I32(tilesetCount);
}

inline ByteWriter& WdfTileset(ByteWriter& w, const std::string& path, int index, int tileWidth, int tileHeight) {
  return w.Text(path).U16(index).U16(tileWidth).U16(tileHeight);
}

inline ByteWriter& WdfTileRecord(ByteWriter& w, const WdfTile& t) {
  return w.U16(t.listindex)
      .U16(t.value)
      .U16(t.frame)
      .I32(t.x)
      .I32(t.y)
      .U16(t.w)
      .U16(t.h)
      .U8(t.zorder)
      .U8(t.passable)
      .U8(t.collectable)
      .U8(t.moveable)
      .U8(t.destroyable);
}

// Identification, a 2-layer header of a 4 by 3 map, one tileset, then one
// tile group of `tiles` records alternating between the two layers.
inline Bytes SmallMap(int tiles = 4) {
  ByteWriter w;
  WdfIdentification(w);
  WdfHeader(w, "Small", 3, 4, 32, 32, 2, 1);
  WdfTileset(w, "", 0, 32, 32);
  w.I32(tiles);
  for (int i = 0; i < tiles; ++i) {
    WdfTile t;
    t.value = i;
    t.frame = i % 7;
    t.x = 32 * (i % 4);
    t.y = 32 * (i / 4 % 3);
    t.zorder = i % 2;
    t.passable = i % 3 == 0 ? 1 : 0;
    WdfTileRecord(w, t);
  }
  return w.bytes;
}

// ------------------------------------------------------------------- PNG

inline Bytes PngChunk(const std::string& type, const Bytes& data) {
  ByteWriter w;
  w.U32BE(static_cast<uint32_t>(data.size())).Raw(type).Raw(data);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  w.U32BE(static_cast<uint32_t>(crc));
  return w.bytes;
}

inline const Bytes& PngSignature() {
  static const Bytes sig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return sig;
}

inline Bytes PngIHDR(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0) {
  ByteWriter w;
  w.U32BE(width).U32BE(height).U8(depth).U8(colorType).U8(0).U8(0).U8(interlace);
  return PngChunk("IHDR", w.bytes);
}

inline Bytes ZlibCompress(const Bytes& raw, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

inline int PngChannels(int colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    default: return 4;
  }
}

// Scanline bytes (each row: a filter byte, then the samples) of a picture of
// the given format, interlaced or not, with samples from a fixed pattern.
inline Bytes PngScanlines(uint32_t width, uint32_t height, int depth, int colorType, int interlace, int seed = 1) {
  struct Pass { int x0, y0, dx, dy; };
  const Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Pass whole[1] = {{0, 0, 1, 1}};
  const Pass* passes = interlace ? adam7 : whole;
  const int passCount = interlace ? 7 : 1;
  const uint64_t bitsPerPixel = static_cast<uint64_t>(PngChannels(colorType)) * static_cast<uint64_t>(depth);
  Bytes raw;
  uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1u;
  for (int p = 0; p < passCount; ++p) {
    const Pass& pass = passes[p];
    if (width <= static_cast<uint32_t>(pass.x0) || height <= static_cast<uint32_t>(pass.y0)) continue;
    const uint64_t pw = (width - pass.x0 + pass.dx - 1) / pass.dx;
    const uint64_t ph = (height - pass.y0 + pass.dy - 1) / pass.dy;
    const uint64_t rowBytes = (pw * bitsPerPixel + 7) / 8;
    for (uint64_t y = 0; y < ph; ++y) {
      raw.push_back(static_cast<unsigned char>(y % 5));  // every filter type in turn
      for (uint64_t i = 0; i < rowBytes; ++i) {
        state = state * 1103515245u + 12345u;
        raw.push_back(static_cast<unsigned char>(state >> 16));
      }
    }
  }
  return raw;
}

// A complete PNG of the given format holding the given scanlines, packed at
// the given zlib level (palette pictures get a full palette and a tRNS chunk).
inline Bytes PngOfScanlines(uint32_t width, uint32_t height, int depth, int colorType, int interlace,
                            const Bytes& scanlines, int level = 9) {
  ByteWriter w;
  w.Raw(PngSignature()).Raw(PngIHDR(width, height, depth, colorType, interlace));
  if (colorType == 3) {
    Bytes palette, alpha;
    for (int i = 0; i < 256; ++i) {
      palette.push_back(static_cast<unsigned char>(i));
      palette.push_back(static_cast<unsigned char>(255 - i));
      palette.push_back(static_cast<unsigned char>(i * 7));
      alpha.push_back(static_cast<unsigned char>(i * 3));
    }
    w.Raw(PngChunk("PLTE", palette)).Raw(PngChunk("tRNS", alpha));
  }
  w.Raw(PngChunk("IDAT", ZlibCompress(scanlines, level)));
  w.Raw(PngChunk("IEND", {}));
  return w.bytes;
}

// A complete PNG of the given format, samples from a fixed pattern.
inline Bytes PngFile(uint32_t width, uint32_t height, int depth = 8, int colorType = 6, int interlace = 0, int seed = 1) {
  return PngOfScanlines(width, height, depth, colorType, interlace,
                        PngScanlines(width, height, depth, colorType, interlace, seed));
}

// ------------------------------------------------------------------- WAV

struct WavFormat {
  int format = 1;  // PCM
  int channels = 1;
  uint32_t rate = 22050;
  int bits = 8;
  int blockAlign = -1;     // -1: channels * bits / 8
  int64_t byteRate = -1;   // -1: rate * block align
  int64_t dataSize = -1;   // -1: the size of the samples given
  int64_t riffSize = -1;   // -1: the true size
  int fmtSize = 16;        // bytes of the fmt chunk's body written (16 or more; less cuts it)
};

inline Bytes WavFile(const WavFormat& f, const Bytes& samples, const Bytes& extraChunks = {}) {
  const int blockAlign = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
  const int64_t byteRate = f.byteRate >= 0 ? f.byteRate : static_cast<int64_t>(f.rate) * blockAlign;
  ByteWriter fmt;
  fmt.U16(f.format).U16(f.channels).I32(f.rate).I32(byteRate).U16(blockAlign).U16(f.bits);
  fmt.bytes.resize(static_cast<size_t>(f.fmtSize), 0);
  ByteWriter body;
  body.Raw("WAVE").Raw("fmt ").I32(f.fmtSize).Raw(fmt.bytes);
  if (f.fmtSize % 2) body.U8(0);
  body.Raw(extraChunks);
  body.Raw("data").I32(f.dataSize >= 0 ? f.dataSize : static_cast<int64_t>(samples.size())).Raw(samples);
  if (samples.size() % 2) body.U8(0);
  ByteWriter w;
  w.Raw("RIFF").I32(f.riffSize >= 0 ? f.riffSize : static_cast<int64_t>(body.bytes.size())).Raw(body.bytes);
  return w.bytes;
}

// A short tone of n frames for the given format.
inline Bytes WavSamples(const WavFormat& f, int frames) {
  Bytes out;
  const int bytesPerSample = f.bits / 8 > 0 ? f.bits / 8 : 1;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < f.channels; ++c) {
      const int level = (i / 8 + c) % 2 ? 0x30 : -0x30;
      if (bytesPerSample == 1) {
        out.push_back(static_cast<unsigned char>(128 + level));
      } else {
        for (int b = 0; b < bytesPerSample - 1; ++b) out.push_back(0);
        out.push_back(static_cast<unsigned char>(level));
      }
    }
  }
  return out;
}

}  // namespace robust
