// Damaged PNG pictures through the real loaders, each in a watched child
// process: every one gives no image (and DecodePNG false), without a crash,
// a hang or memory its data cannot justify; the undamaged picture they are
// made from still loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/stream.h"
#include "tests/robust/Isolated.h"
#include "tests/support/FileBuilders.h"

namespace {

using robust::ByteWriter;
using robust::Bytes;

// "decode=0 file=none sheet=none" when nothing loads.
std::string LoadInChild(const std::string& name, const Bytes& bytes) {
  std::ostringstream s;
  // The picture is decoded straight from memory, then loaded by name as a whole image and as a
  // sheet. The name must already be registered with the same bytes, and the tests compare the text
  // exactly, so a change of format here changes their expected strings too.
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const bool decoded = DecodePNG(bytes.data(), bytes.size(), &width, &height, &rgba);
  s << "decode=" << decoded;
  if (decoded) s << ":" << width << "x" << height;
  TImageRef file = LoadImageFile("incbin::" + name);
  s << " file=";
  if (file) {
    s << file->width << "x" << file->height << "/" << file->FrameCount();
  } else {
    s << "none";
  }
  TImageRef sheet = LoadImageSheet("incbin::" + name, 32, 32, 0, 2);
  s << " sheet=";
  if (sheet) {
    s << sheet->width << "x" << sheet->height << "/" << sheet->FrameCount();
  } else {
    s << "none";
  }
  return s.str();
}

// Meant for shortening only: a size beyond the picture's would pad it with zeros.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// The picture with one chunk of the given type replaced.
Bytes WithChunk(const Bytes& png, const std::string& type, const Bytes& chunk) {
  // Chunks start after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte CRC, so an IHDR at 8 with 13 data bytes puts the next chunk at 8 + 12 +
  // 13 = 33.
  size_t at = 8;
  while (at + 8 <= png.size()) {
    const uint32_t length = (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                            (uint32_t{png[at + 2]} << 8) | uint32_t{png[at + 3]};
    const std::string t(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
    const size_t end = at + 12 + length;
    if (t == type) {
      Bytes out(png.begin(), png.begin() + static_cast<long>(at));
      // The replacement goes in as it is, with its own length and CRC, so it may be malformed.
      // Only the first chunk of the type is replaced.
      out.insert(out.end(), chunk.begin(), chunk.end());
      out.insert(out.end(), png.begin() + static_cast<long>(end), png.end());
      return out;
    }
    at = end;
  }
  return png;
}

// Signature, header, one IDAT of the given scanline bytes, end.
Bytes PictureOf(const Bytes& ihdr, const Bytes& scanlines, bool withPalette = false) {
  ByteWriter w;
  w.Raw(robust::PngSignature()).Raw(ihdr);
  // PNG wants the palette before the image data; this one has 256 entries of three bytes.
  if (withPalette) w.Raw(robust::PngChunk("PLTE", Bytes(3 * 256, 0x80)));
  w.Raw(robust::PngChunk("IDAT", robust::ZlibCompress(scanlines))).Raw(robust::PngChunk("IEND", {}));
  return w.bytes;
}

struct PictureCase {
  const char* name;
  Bytes bytes;
};

std::vector<PictureCase> DamagedPictures(const Bytes& good) {
  std::vector<PictureCase> cases;
  // One filter byte and 64 RGBA pixels make 257 bytes, a full row for the 64-pixel headers below.
  const Bytes oneRow(1 + 64 * 4, 0);
  cases.push_back({"empty", {}});
  {
    ByteWriter w;
    w.Raw("this is not a picture at all");
    cases.push_back({"not a PNG", w.bytes});
  }
  cases.push_back({"signature only", robust::PngSignature()});
  {
    ByteWriter w;
    w.Raw(robust::PngSignature()).Raw(robust::PngIHDR(64, 32, 8, 6));
    cases.push_back({"header only", w.bytes});
  }
  // Keeps the signature, the chunk's length and type, and 6 of the 13 header bytes: the width and
  // half of the height.
  cases.push_back({"cut in the header", Cut(good, 8 + 14)});
  cases.push_back({"cut in the image data", Cut(good, good.size() / 2)});
  // The end chunk has no data and takes 12 bytes, so all the image data is still there.
  cases.push_back({"cut before the end chunk", Cut(good, good.size() - 12)});
  {
    // One byte of the compressed data changed: the chunk's CRC no longer fits.
    Bytes b = good;
    // Counting back from the end, 12 bytes are the end chunk, 4 the CRC, and the fifth-last data
    // byte is just before zlib's 4-byte checksum.
    b[good.size() - 12 - 4 - 5] ^= 0x5A;
    cases.push_back({"image data CRC mismatch", b});
  }
  {
    Bytes b = good;
    // The width goes from 64 to 65, which is still a legal value.
    b[16 + 3] ^= 0x01;  // the width's low byte, CRC left as it was
    cases.push_back({"header CRC mismatch", b});
  }
  cases.push_back({"zero width", PictureOf(robust::PngIHDR(0, 32, 8, 6), oneRow)});
  cases.push_back({"zero height", PictureOf(robust::PngIHDR(64, 0, 8, 6), oneRow)});
  // As RGBA this would need 40 GB, against 257 bytes of scanlines.
  cases.push_back({"100000 by 100000 pixels, one row of data", PictureOf(robust::PngIHDR(100000, 100000, 8, 6), oneRow)});
  // The pixel count, 4,294,836,225, just fits 32 unsigned bits, but four bytes a pixel does not.
  cases.push_back({"65535 by 65535 pixels, one row of data", PictureOf(robust::PngIHDR(65535, 65535, 8, 6), oneRow)});
  cases.push_back({"width beyond 2^31", PictureOf(robust::PngIHDR(0x80000000u, 1, 8, 6), oneRow)});
  // The largest width PNG allows; a single RGBA row would take about 8.6 GB.
  cases.push_back({"2^31-1 by 1 pixels", PictureOf(robust::PngIHDR(0x7FFFFFFFu, 1, 8, 6), oneRow)});
  cases.push_back({"bit depth 3", PictureOf(robust::PngIHDR(64, 32, 3, 6), oneRow)});
  cases.push_back({"colour type 5", PictureOf(robust::PngIHDR(64, 32, 8, 5), oneRow)});
  // PNG allows palette indexes of at most 8 bits. The palette is supplied so that its absence is
  // not the reason for refusal.
  cases.push_back({"16-bit palette", PictureOf(robust::PngIHDR(64, 32, 16, 3), oneRow, true)});
  // All 32 rows of 65 bytes are present, leaving the palette as the only thing absent.
  cases.push_back({"palette picture without a palette", PictureOf(robust::PngIHDR(64, 32, 8, 3), Bytes(32 * 65, 0))});
  cases.push_back({"ten rows of data for 32", PictureOf(robust::PngIHDR(64, 32, 8, 6), Bytes(10 * (1 + 64 * 4), 0))});
  // Every byte is 9, including the four filter bytes, while PNG defines filters 0 to 4.
  cases.push_back({"bad filter type", PictureOf(robust::PngIHDR(4, 4, 8, 6), Bytes(4 * (1 + 16), 9))});
  {
    ByteWriter w;
    w.Raw(robust::PngSignature()).Raw(robust::PngIHDR(64, 32, 8, 6)).Raw(robust::PngChunk("IDAT", Bytes(300, 0xAB)));
    w.Raw(robust::PngChunk("IEND", {}));
    cases.push_back({"image data that is not zlib", w.bytes});
  }
  {
    ByteWriter chunk;
    // The length promises about 2 GB, but just 16 zeros and the rest of the good picture follow.
    chunk.U32BE(0x7FFFFFF0u).Raw("IDAT").Fill(16, 0);
    cases.push_back({"chunk length beyond the file", WithChunk(good, "IDAT", chunk.bytes)});
  }
  return cases;
}

class DamagedPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearEmbeddedFiles(); }
  void TearDown() override { ClearEmbeddedFiles(); }
};

TEST_F(DamagedPictureTest, DamagedPicturesGiveNoImage) {
  const Bytes good = robust::PngFile(64, 32);
  ASSERT_EQ(RegisterEmbeddedFile("graphics/good.png", good.data(), good.size()), 1);
  const auto control = robust::RunIsolated([&] { return LoadInChild("graphics/good.png", good); });
  ASSERT_EQ(control.outcome, robust::IsolatedResult::kFinished) << control.Describe();
  // Shows that all three ways of loading work, since otherwise "none" below would prove nothing.
  // The 64x32 picture gives one whole frame, or two frames of 32x32 as a sheet.
  ASSERT_EQ(control.result, "decode=1:64x32 file=64x32/1 sheet=32x32/2");

  for (const PictureCase& c : DamagedPictures(good)) {
    const std::string name = std::string("graphics/damaged-") + c.name + ".png";
    // Registered before the child starts, so that the child finds the file under this name.
    ASSERT_EQ(RegisterEmbeddedFile(name, c.bytes.data(), c.bytes.size()), 1) << c.name;
    const auto r = robust::RunIsolated([&] { return LoadInChild(name, c.bytes); }, 20000, 512);
    ASSERT_EQ(r.outcome, robust::IsolatedResult::kFinished) << c.name << ": " << r.Describe();
    EXPECT_FALSE(r.leaked) << c.name << ": leaked (see the report above)";
    EXPECT_EQ(r.result, "decode=0 file=none sheet=none") << c.name;
  }
}

}  // namespace
