// Pictures: decoding, damaged data, sheet cutting, handles and the
// pixel-exact frame collision test against a plain reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/collide.h"
#include "platform/image.h"
#include "platform/stream.h"
#include "tests/platform/PngTestFiles.h"
#include "tests/support/PlainCollision.h"

namespace {

// Checks pictures from PNG bytes through to collisions. Test pixels are encoded, registered under
// an incbin path, loaded whole or as a sheet, and compared with the source pixels. Damaged or
// impossible input must give a false result or a null image. The collision tests place image
// frames with TPlaced and pass them to Collide, first against answers worked out by hand and then
// against Reference, a separate plain implementation, over many placements.
std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) {
    rgba[i * 4 + 0] = static_cast<uint8_t>(i);
    rgba[i * 4 + 1] = static_cast<uint8_t>(i * 3);
    rgba[i * 4 + 2] = static_cast<uint8_t>(255 - i);
    rgba[i * 4 + 3] = static_cast<uint8_t>(i * 37);
  }
  return rgba;
}

std::string Register(const std::string& name, std::vector<unsigned char> bytes) {
  // Registration is given just a pointer and a length, so the bytes are first handed to
  // KeepForRun, and the registered pointer is taken from what it returns, not from the local
  // argument.
  const auto& kept = KeepForRun(std::move(bytes));
  RegisterEmbeddedFile(name, kept.data(), kept.size());
  return "incbin::" + name;
}

TEST(PngDecode, FormatsComeOutAsRgba) {
  const uint8_t grey[] = {0, 128, 255, 7};
  const uint8_t greyAlpha[] = {10, 20, 30, 40};
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  const uint16_t deep[] = {0xFFFF, 0x0000, 0x8000, 0xFFFF};
  // Index 1 is blue with alpha 0. Its colour must survive decoding, so the expected pixel is
  // 0x0000FF00 and not plain zero.
  const uint8_t palette[] = {255, 0, 0, 255, 0, 0, 255, 0};  // RGBA entries
  const uint8_t indices[] = {0, 1, 1, 0};
  struct Case {
    const char* what;
    std::vector<unsigned char> png;
    int w, h;
    // Row by row, with red in the top byte and alpha in the lowest: grey 10 with alpha 20 becomes
    // 0x0A0A0A14.
    std::vector<uint32_t> pixels;
    // The 16-bit case masks out the blue byte, because its middle value 0x8000 has no fixed 8-bit
    // result here.
    uint32_t compared = 0xFFFFFFFF;  // bits of each pixel that are checked
  };
  const Case cases[] = {
      {"grey", EncodePng(2, 2, PNG_FORMAT_GRAY, grey), 2, 2, {0x000000FF, 0x808080FF, 0xFFFFFFFF, 0x070707FF}},
      {"grey with alpha", EncodePng(2, 1, PNG_FORMAT_GA, greyAlpha), 2, 1, {0x0A0A0A14, 0x1E1E1E28}},
      {"rgb", EncodePng(2, 1, PNG_FORMAT_RGB, rgb), 2, 1, {0x010203FF, 0x040506FF}},
      // Linear light: only the extremes map to known 8-bit values.
      {"16-bit rgba", EncodePng(1, 1, PNG_FORMAT_LINEAR_RGB_ALPHA, deep), 1, 1, {0xFF0000FF}, 0xFFFF00FF},
      {"palette with transparency", EncodePng(2, 2, PNG_FORMAT_RGBA_COLORMAP, indices, palette, 2), 2, 2,
       {0xFF0000FF, 0x0000FF00, 0x0000FF00, 0xFF0000FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.png.empty());
    int w = 0, h = 0;
    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodePNG(c.png.data(), c.png.size(), &w, &h, &out));
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    TImageRef image = MakeImageFromRGBA(w, h, out);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < w * h; ++i) {
      EXPECT_EQ(image->PixelRGBA(0, i % w, i / w) & c.compared, c.pixels[static_cast<size_t>(i)]) << "pixel " << i;
    }
  }
}

TEST(PngDecode, DamagedCutAndAbsurdDataGiveNoImage) {
  const std::vector<unsigned char> good = EncodeRgba(13, 7, Pattern(13, 7));
  int w = 0, h = 0;
  std::vector<uint8_t> out;
  ASSERT_TRUE(DecodePNG(good.data(), good.size(), &w, &h, &out));
  // Copied now because later decodes reuse out; the loaded file is compared with it at the end.
  const std::vector<uint8_t> expected = out;

  // Every cut short of the end.
  for (size_t cut = 0; cut < good.size() - 1; ++cut) {
    EXPECT_FALSE(DecodePNG(good.data(), cut, &w, &h, &out)) << "cut at " << cut;
  }
  // Single flipped bits: a result, or none, but never a crash.
  for (size_t at = 8; at < good.size(); ++at) {
    std::vector<unsigned char> bad = good;
    // Flips one bit per pass. The loop starts at 8 to leave the PNG signature whole, so that the
    // damage reaches the chunks behind it.
    bad[at] ^= 0x10;
    if (DecodePNG(bad.data(), bad.size(), &w, &h, &out)) {
      EXPECT_EQ(out.size(), size_t(w) * h * 4);
    }
  }
  const unsigned char text[] = "this is not a picture at all";
  EXPECT_FALSE(DecodePNG(text, sizeof text, &w, &h, &out));
  EXPECT_FALSE(DecodePNG(nullptr, 0, &w, &h, &out));

  // Sizes the data cannot hold are refused before anything is allocated.
  for (auto size : {std::pair<uint32_t, uint32_t>{100000, 100000}, {16385, 1}, {16384, 16384}, {0, 5}, {4000, 4000}}) {
    std::vector<unsigned char> lie = good;
    // Only the stated size changes. The data still holds 13 x 7 = 91 pixels, however large the
    // header claims the picture is.
    PatchPngSize(&lie, size.first, size.second);
    EXPECT_FALSE(DecodePNG(lie.data(), lie.size(), &w, &h, &out)) << size.first << "x" << size.second;
  }
  // A file that can be opened but is not a picture gives no image.
  EXPECT_EQ(LoadImageFile(Register("test/img/text.png", {text, text + sizeof text})), nullptr);
  // The signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes give a readable size but
  // break off inside the next chunk.
  EXPECT_EQ(LoadImageFile(Register("test/img/cut.png", {good.begin(), good.begin() + 40})), nullptr);
  EXPECT_EQ(LoadImageFile("incbin::test/img/none.png"), nullptr);
  TImageRef whole = LoadImageFile(Register("test/img/good.png", good));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->frames[0], expected);
}

TEST(ImageSheets, CellsAreCutRowByRow) {
  const std::string tiles = Register("test/img/tiles.png", EncodeRgba(320, 416, Pattern(320, 416)));
  const std::string odd = Register("test/img/odd.png", EncodeRgba(100, 70, Pattern(100, 70)));
  struct Case {
    std::string path;
    int cell, count;
  };
  // Only whole cells count. For 320 x 416, cell 32 gives 10 * 13 = 130, cell 30 also gives 10 *
  // 13, and cell 33 gives 9 * 12 = 108. For 100 x 70, cell 32 gives 3 * 2 = 6.
  const Case cases[] = {{tiles, 32, 130}, {tiles, 30, 130}, {tiles, 33, 108}, {odd, 32, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " cell " + std::to_string(c.cell));
    TImageRef picture = LoadImageFile(c.path);
    ASSERT_NE(picture, nullptr);
    const int columns = picture->width / c.cell;
    EXPECT_EQ(columns * (picture->height / c.cell), c.count);
    TImageRef sheet = LoadImageSheet(c.path, c.cell, c.cell, 0, c.count);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->FrameCount(), c.count);
    EXPECT_EQ(sheet->width, c.cell);
    EXPECT_EQ(sheet->height, c.cell);
    EXPECT_EQ(sheet->handleX, 0.0f);
    // Cell n lies in column n mod columns and row n div columns.
    for (int n : {0, columns - 1, columns, c.count - 1}) {
      // With cell 33 there are 9 columns, so n = 107 is column 8, row 11, and starts at 264, 363.
      const int left = (n % columns) * c.cell, top = (n / columns) * c.cell;
      // Two opposite corners catch a wrong offset or size; the uneven point 3, 1 catches swapped
      // axes.
      for (auto [x, y] : {std::pair{0, 0}, {c.cell - 1, c.cell - 1}, {3, 1}}) {
        EXPECT_EQ(sheet->PixelRGBA(n, x, y), picture->PixelRGBA(0, left + x, top + y)) << "cell " << n;
      }
    }
    // Asking for one cell too many refuses the whole sheet; it does not return a shorter one.
    EXPECT_EQ(LoadImageSheet(c.path, c.cell, c.cell, 0, c.count + 1), nullptr) << "beyond the picture";
    // Starts two cells before the end, so its frame 1 must equal the last cell of the full sheet.
    TImageRef tail = LoadImageSheet(c.path, c.cell, c.cell, c.count - 2, 2);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->frames[1], sheet->frames[static_cast<size_t>(c.count - 1)]);
  }
  // Zero cells is a valid request that gives an image without frames, unlike the null result for a
  // bad cell size or a missing file below.
  TImageRef none = LoadImageSheet(odd, 32, 32, 0, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->FrameCount(), 0);
  TImageRef tooSmall = LoadImageSheet(odd, 128, 128, 0, 0);
  ASSERT_NE(tooSmall, nullptr) << "a picture smaller than a cell holds no cell";
  EXPECT_EQ(tooSmall->FrameCount(), 0);
  EXPECT_EQ(LoadImageSheet(odd, 0, 32, 0, 0), nullptr);
  EXPECT_EQ(LoadImageSheet(odd, 32, -1, 0, 0), nullptr);
  EXPECT_EQ(LoadImageSheet("incbin::test/img/none.png", 32, 32, 0, 0), nullptr);

  TImageRef cells15 = LoadImageSheet(odd, 15, 16, 0, 6);
  CenterImageHandle(cells15);
  // Half of 15 is kept as 7.5 and not cut to a whole number.
  EXPECT_EQ(cells15->handleX, 7.5f);
  EXPECT_EQ(cells15->handleY, 8.0f);
  CenterImageHandle(nullptr);
}

// ------------------------------------------------------------ collisions

TImageRef Solid(int w, int h, uint8_t alpha = 255) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
  for (int i = 0; i < w * h; ++i) rgba[i * 4 + 3] = alpha;
  return MakeImageFromRGBA(w, h, rgba);
}

TImageRef Centred(TImageRef image) {
  CenterImageHandle(image);
  return image;
}

// The defaults let a case give only image and position. Frame comes last, so a case that needs one
// must also spell out rotation and both scales: {twoFrames, 0, 0, 0, 1, 1, 1} means frame 1.
struct TPlaced {
  TImageRef image;
  float x, y, rotation = 0, xscale = 1, yscale = 1;
  int frame = 0;
};

// ImageFramesCollide takes the frame straight after the position, while TPlaced stores it last, so
// the fields can't be passed in order.
int Collide(const TPlaced& a, const TPlaced& b) {
  return ImageFramesCollide(a.image, a.x, a.y, a.frame, a.rotation, a.xscale, a.yscale, b.image, b.x, b.y, b.frame,
                            b.rotation, b.xscale, b.yscale);
}

TEST(FrameCollision, CasesByHand) {
  // The alphas 127 and 128 lie on either side of the limit from which a pixel counts as solid.
  TImageRef square = Solid(4, 4), dot = Solid(1, 1), faint = Solid(1, 1, 127), half = Solid(1, 1, 128);
  TImageRef bar = Solid(4, 1), centred = Centred(Solid(10, 10)), twoFrames = CutImageSheet(*Solid(8, 4), 4, 4, 0, 2);
  twoFrames->frames[1].assign(4 * 4 * 4, 0);  // frame 1 fully transparent
  struct Case {
    const char* what;
    TPlaced a, b;
    int expected;
  };
  // Pixels are judged by their centres, with y pointing down. The 4 x 1 bar at 10, 10 turned by 90
  // covers x 9 to 10 and y 10 to 14, so dots at 9, 12 hit and at 10, 12 or 9, 14 miss. The centred
  // square turned by 45 reaches 7.07 along the axis: dot 6, 0 has its centre at 6.5, 0.5, just
  // inside the slanted edge, while 4, 4 is well outside.
  const Case cases[] = {
      {"edges touching share no pixel", {square, 0, 0}, {square, 4, 0}, 0},
      {"one column shared", {square, 0, 0}, {square, 3, 0}, 1},
      {"corner pixel shared", {square, 0, 0}, {square, 3, 3}, 1},
      {"diagonal neighbours", {square, 0, 0}, {square, 4, 4}, 0},
      {"half a pixel over: the centre decides", {square, 0, 0}, {square, 3.5f, 0}, 1},
      {"just under half a pixel short", {square, 0, 0}, {square, 4.49f, 0}, 0},
      {"alpha 127 is not solid", {faint, 2, 2}, {square, 0, 0}, 0},
      {"alpha 128 is solid", {half, 2, 2}, {square, 0, 0}, 1},
      {"both faint", {faint, 0, 0}, {faint, 0, 0}, 0},
      {"bar turned 90 covers a column left of its handle", {bar, 10, 10, 90}, {dot, 9, 12}, 1},
      {"bar turned 90: not right of the handle", {bar, 10, 10, 90}, {dot, 10, 12}, 0},
      {"bar turned 90: four pixels long", {bar, 10, 10, 90}, {dot, 9, 14}, 0},
      {"bar turned -270 is the same", {bar, 10, 10, -270}, {dot, 9, 13}, 1},
      {"bar turned 180 lies left and above", {bar, 10, 10, 180}, {dot, 6, 9}, 1},
      {"bar turned 270 runs upward", {bar, 10, 10, 270}, {dot, 10, 6}, 1},
      {"unturned centred square spans -5..4", {centred, 0, 0}, {dot, 4, 4}, 1},
      {"turned 45 its corner is cut away", {centred, 0, 0, 45}, {dot, 4, 4}, 0},
      {"turned 45 it reaches further along the axis", {centred, 0, 0, 45}, {dot, 6, 0}, 1},
      {"unturned it does not", {centred, 0, 0}, {dot, 6, 0}, 0},
      {"the handle offsets the frame", {centred, 20, 20}, {dot, 15, 15}, 1},
      {"handle offset: beyond the left edge", {centred, 20, 20}, {dot, 14, 20}, 0},
      {"scaled twice as large", {square, 0, 0, 0, 2, 2}, {dot, 7, 7}, 1},
      {"scaled: not beyond", {square, 0, 0, 0, 2, 2}, {dot, 8, 7}, 0},
      {"mirrored by a negative scale", {square, 10, 0, 0, -1, 1}, {dot, 6, 0}, 1},
      {"scale 0 covers nothing", {square, 0, 0, 0, 0, 1}, {square, 0, 0}, 0},
      {"transparent frame", {twoFrames, 0, 0, 0, 1, 1, 1}, {square, 0, 0}, 0},
      {"solid frame of the same sheet", {twoFrames, 0, 0, 0, 1, 1, 0}, {square, 0, 0}, 1},
      {"a frame outside the image", {twoFrames, 0, 0, 0, 1, 1, 2}, {square, 0, 0}, 0},
      {"no image", {nullptr, 0, 0}, {square, 0, 0}, 0},
      {"far away", {square, 1e30f, -1e30f, 90}, {square, 0, 0}, 0},
      {"not a number", {square, NAN, 0}, {square, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Collide(c.a, c.b), c.expected) << c.what;
    // The answer must not depend on which frame is given first, even when one image is null or a
    // position is not a number.
    EXPECT_EQ(Collide(c.b, c.a), c.expected) << c.what << " (swapped)";
  }
}

int Reference(const TPlaced& a, const TPlaced& b) {
  return PlainCollide(TPlainPlacement{a.image, a.frame, a.x, a.y, a.rotation, a.xscale, a.yscale},
                      TPlainPlacement{b.image, b.frame, b.x, b.y, b.rotation, b.xscale, b.yscale});
}

TEST(FrameCollision, AgreesWithThePlainRuleAcrossPlacements) {
  // Speckled frames, so that overlaps hinge on single pixels.
  auto speckled = [](int w, int h, unsigned seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 200);
    for (int i = 0; i < w * h; ++i) {
      // Unsigned arithmetic wraps by definition, so a seed gives the same speckles on every run
      // and platform with 32-bit unsigned.
      seed = seed * 1103515245u + 12345u;
      rgba[i * 4 + 3] = ((seed >> 16) % 5 == 0) ? 255 : ((seed >> 8) % 7 == 0 ? 128 : 127);
    }
    return MakeImageFromRGBA(w, h, rgba);
  };
  TImageRef a = speckled(7, 5, 1), b = speckled(6, 9, 2), big = speckled(70, 3, 3);
  // Same seed, hence the same pixels as a, but a separate image, so centring it leaves the handle
  // of a alone.
  TImageRef ac = speckled(7, 5, 1);
  CenterImageHandle(ac);
  TImageRef bOdd = speckled(6, 9, 2);
  // An off-centre handle with fractions makes the turned frame land between whole pixels.
  SetImageHandle(bOdd, 1.25f, 7.5f);

  // Includes equal turns written differently, such as -90 and 270, or 90 and 450, beside angles
  // that don't follow the pixel grid.
  const float rotations[] = {0, 90, 180, 270, -90, 450, 45, 30, 315};
  const float offsets[] = {0, 0.25f, 0.5f, 0.75f};
  int collisions = 0, checked = 0;
  unsigned step = 0;
  for (const TImageRef& first : {a, ac}) {
    for (const TImageRef& second : {b, bOdd, big}) {
      for (float r1 : rotations) {
        for (float r2 : rotations) {
          for (float off : offsets) {
            ++step;
            // The casts come before the subtraction because step is unsigned and would wrap below
            // zero. Step 25 with off 0 gives 25 % 11 - 5 = -2 here and (25 / 11) % 9 - 4 = -2 for
            // y2.
            float x2 = static_cast<float>(static_cast<int>(step % 11) - 5) + off;
            float y2 = static_cast<float>(static_cast<int>((step / 11) % 9) - 4) - off;
            float scale = (step % 13 == 0) ? 2.0f : 1.0f;
            TPlaced pa{first, 0.5f * (step % 3), 0.0f, r1};
            TPlaced pb{second, x2, y2, r2, scale, scale};
            int expected = Reference(pa, pb);
            // Stops at the first disagreement and prints the placement, which recurs on the next
            // run because everything follows from step.
            ASSERT_EQ(Collide(pa, pb), expected)
                << "r1 " << r1 << " r2 " << r2 << " at " << x2 << "," << y2 << " scale " << scale;
            collisions += expected;
            ++checked;
          }
        }
      }
    }
  }
  // Both outcomes occur, so the table tests something.
  EXPECT_GT(collisions, checked / 10);
  // The loops make 2 * 3 * 9 * 9 * 4 = 1944 placements, so the collisions must number from 195 to
  // 1749. Changing the tables can move the count out of that range.
  EXPECT_LT(collisions, checked - checked / 10);
}

}  // namespace
