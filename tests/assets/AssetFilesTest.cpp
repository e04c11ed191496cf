// The generated assets, read back the way the game will read them: the map
// with a small reader of its own, the pictures with libpng, the sounds by
// their headers and the music with vorbisfile.
#include "assets/EmbeddedAssets.h"

#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <vector>

namespace {

// The order counts: the embedding test compares entry i of kEmbeddedAssets with entry i here, so a
// new asset goes in the same place in both. The generator test uses the same names as paths below
// each output directory.
const char* const kNames[12] = {"maps/dovi.wdf",         "graphics/dovi.png",     "graphics/avatar.png",
                                "graphics/baddies.png",  "graphics/bug_spit.png", "graphics/life_meter.png",
                                "graphics/sword.png",    "sounds/poof.wav",       "sounds/swordswish.wav",
                                "sounds/spit.wav",       "sounds/bugdeath.wav",   "sounds/background.ogg"};

// A path that cannot be opened gives an empty vector and no error, so a lost asset shows up later
// as a failed size or signature check. The callers that index into the bytes check the length
// first.
std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the copy on disk and not kEmbeddedAssets, which is what lets the embedding test compare
// two separate sources.
std::vector<uint8_t> asset(const std::string& name) { return readFile(std::filesystem::path(VELMORA_ASSET_DIR) / name); }

// ---- A small WDF reader of the test's own.
struct Cursor {
    // Held by reference, so the bytes must outlive the cursor. Reading moves only pos, and ok goes
    // from true to false once and is not set back.
    const std::vector<uint8_t>& d;
    size_t pos = 0;
    bool ok = true;
    // Builds a little-endian number of n bytes, n at most 4: the bytes 94 79 00 00 (hex) give
    // 0x7994, which is 31124. If the data ends midway the bytes already taken are dropped, the
    // result is 0 and ok turns false. As pos then stays at the end, later reads give 0 too.
    uint32_t u(int n) {
        uint32_t v = 0;
        for (int k = 0; k < n; ++k) {
            if (pos >= d.size()) {
                ok = false;
                return 0;
            }
            v |= static_cast<uint32_t>(d[pos++]) << (8 * k);
        }
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u(4)); }
    // A signed 32-bit length, then that many characters, without a terminator. A negative length
    // gives an empty text. A length larger than the data stops at the first failed read because of
    // the test of ok, so a damaged length cannot make the loop run on for billions of rounds.
    std::string text() {
        int32_t n = i32();
        std::string s;
        for (int32_t k = 0; k < n && ok; ++k) s.push_back(static_cast<char>(u(1)));
        return s;
    }
};

// One tile record, with the fields in the order they have in the data. They take 23 bytes there
// (three 16-bit, two 32-bit, two 16-bit and five single bytes), but the struct may be padded, so
// it is filled field by field and not copied as a block.
struct Rec {
    uint16_t tileset, value, frame;
    int32_t x, y;
    uint16_t w, h;
    uint8_t layer, passable, collectable, moveable, destroyable;
    // True for a filler record, one with 0 in each of its fields. Callers must skip these before
    // they look at the position or layer, since a filler would otherwise pass for a blocking tile
    // of layer 0 at (0, 0).
    bool zero() const {
        return !tileset && !value && !frame && !x && !y && !w && !h && !layer && !passable && !collectable &&
               !moveable && !destroyable;
    }
};

// The parsed map. The ts fields describe a single tile group, and count is that group's record
// count as stored, while recs holds the records that could be read whole; the two differ when the
// data is cut short. recordsStart and end are byte offsets.
struct Wdf {
    std::string magic, version, name;
    int32_t rows = 0, cols = 0, tilesets = 0, count = 0;
    uint16_t tileH = 0, tileW = 0;
    uint8_t layers = 0;
    std::string tsPath;
    uint16_t tsIndex = 0, tsW = 0, tsH = 0;
    size_t recordsStart = 0, end = 0;
    std::vector<Rec> recs;
};

// Reads the fields strictly in sequence, since the texts have varying lengths and each offset
// depends on the reads before it. It handles exactly one tile group, whatever the tileset count
// says. Nothing is reported on short data: the caller sees it from recs.size() and end.
Wdf readWdf(const std::vector<uint8_t>& bytes) {
    Wdf w;
    Cursor c{bytes};
    for (int k = 0; k < 3; ++k) w.magic.push_back(static_cast<char>(c.u(1)));
    w.version = c.text();
    w.name = c.text();
    w.rows = c.i32();
    w.cols = c.i32();
    // The map's tile size is stored height first, while the group's size further down is stored
    // width first. With 32 for each of them, the tests would not notice a swap.
    w.tileH = static_cast<uint16_t>(c.u(2));
    w.tileW = static_cast<uint16_t>(c.u(2));
    w.layers = static_cast<uint8_t>(c.u(1));
    w.tilesets = c.i32();
    w.tsPath = c.text();
    w.tsIndex = static_cast<uint16_t>(c.u(2));
    w.tsW = static_cast<uint16_t>(c.u(2));
    w.tsH = static_cast<uint16_t>(c.u(2));
    w.count = c.i32();
    w.recordsStart = c.pos;
    // Testing ok as well as the count ends the loop at the first short read, however large the
    // stored count is. A negative count reads no record.
    for (int32_t k = 0; k < w.count && c.ok; ++k) {
        Rec r{};
        r.tileset = static_cast<uint16_t>(c.u(2));
        r.value = static_cast<uint16_t>(c.u(2));
        r.frame = static_cast<uint16_t>(c.u(2));
        r.x = c.i32();
        r.y = c.i32();
        r.w = static_cast<uint16_t>(c.u(2));
        r.h = static_cast<uint16_t>(c.u(2));
        r.layer = static_cast<uint8_t>(c.u(1));
        r.passable = static_cast<uint8_t>(c.u(1));
        r.collectable = static_cast<uint8_t>(c.u(1));
        r.moveable = static_cast<uint8_t>(c.u(1));
        r.destroyable = static_cast<uint8_t>(c.u(1));
        // A record cut by the end of the data has zeros in its last fields, so it is dropped and
        // not kept half filled.
        if (c.ok) w.recs.push_back(r);
    }
    w.end = c.pos;
    return w;
}

// Parses the map once for the whole suite, as googletest runs the suite set-up a single time
// before the first of its tests. The tests only read the shared data, so their order does not
// matter.
class TownMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes_ = new std::vector<uint8_t>(asset("maps/dovi.wdf"));
        map_ = new Wdf(readWdf(*bytes_));
    }
    static void TearDownTestSuite() {
        delete map_;
        delete bytes_;
    }
    // Finds the layer 0 tile of a column and row, or null where the map has none. The first call
    // builds the index from pixel positions: a tile at (512, 480) is stored under (16, 15). Should
    // two tiles share a cell, the later one would win; the figures test checks that none do.
    static const Rec* groundAt(int c, int r) {
        static std::map<std::pair<int, int>, const Rec*> index;
        if (index.empty())
            for (const Rec& rec : map_->recs)
                if (!rec.zero() && rec.layer == 0) index[{rec.x / 32, rec.y / 32}] = &rec;
        auto it = index.find({c, r});
        return it == index.end() ? nullptr : it->second;
    }
    static std::vector<uint8_t>* bytes_;
    static Wdf* map_;
};
std::vector<uint8_t>* TownMapTest::bytes_ = nullptr;
Wdf* TownMapTest::map_ = nullptr;

TEST_F(TownMapTest, HeaderAndTilesetAreThoseOfTheTownOfDovi) {
    const Wdf& m = *map_;
    // The size follows from the layout: 59 header bytes plus 31124 records of 23 bytes each, 59 +
    // 715852 = 715911.
    EXPECT_EQ(bytes_->size(), 715911u);
    EXPECT_EQ(m.magic, "WDF");
    EXPECT_EQ(m.version, "1.0.2");
    EXPECT_EQ(m.name, "Town of Dovi");
    EXPECT_EQ(m.rows, 150);
    EXPECT_EQ(m.cols, 200);
    EXPECT_EQ(m.tileH, 32);
    EXPECT_EQ(m.tileW, 32);
    EXPECT_EQ(m.layers, 2);
    EXPECT_EQ(m.tilesets, 1);
    EXPECT_EQ(m.tsPath, "");
    EXPECT_EQ(m.tsIndex, 0);
    EXPECT_EQ(m.tsW, 32);
    EXPECT_EQ(m.tsH, 32);
    EXPECT_EQ(m.recordsStart, 59u);
    EXPECT_EQ(m.count, 31124);
    // Stops the test here if records are lacking, before the finer byte comparisons below.
    ASSERT_EQ(m.recs.size(), 31124u);
    EXPECT_EQ(m.end, bytes_->size()) << "the one tile group ends exactly at the end of the data";
    // the worked example's bytes of the header
    const uint8_t head[] = {0x57, 0x44, 0x46, 5, 0, 0, 0, '1', '.', '0', '.', '2', 12, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes_->begin()));
    // The record count is the last header field, four bytes in front of the records, hence offset
    // 59 - 4 = 55.
    const uint8_t count[] = {0x94, 0x79, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(count), std::end(count), bytes_->begin() + 55));
}

TEST_F(TownMapTest, RecordsHaveTheFiguresOfTheEmbeddedMap) {
    const auto& recs = map_->recs;
    // Must stop the test when it fails, since recs.front() further down needs at least one record.
    ASSERT_EQ(recs.size(), 31124u);
    // layer 0 first, then layer 1
    size_t firstUpper = 0;
    while (firstUpper < recs.size() && recs[firstUpper].layer == 0) ++firstUpper;
    // Filler records have layer 0 and so do not end the run. The remaining 31124 - 29957 = 1167
    // records are the upper layer, which the count of upper confirms below.
    EXPECT_EQ(firstUpper, 29957u);
    int upper = 0, zero = 0, passable = 0, ones = 0;
    // The minima start above and the maxima below any value found in the map, so the first real
    // tile sets them both.
    int minFrame = 1 << 30, maxFrame = -1, minValue = 1 << 30, maxValue = -1;
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    std::set<std::tuple<int, int, int>> cells;
    for (size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        EXPECT_EQ(r.collectable, 0);
        EXPECT_EQ(r.moveable, 0);
        EXPECT_EQ(r.destroyable, 0);
        EXPECT_EQ(r.tileset, 0);
        // The fillers leave the loop here, because the checks on tile size and the set of occupied
        // cells hold for real tiles only.
        if (r.zero()) {
            ++zero;
            EXPECT_GT(i, 0u);
            EXPECT_LT(i, firstUpper) << "all-zero records lie inside layer 0's run";
            continue;
        }
        if (i >= firstUpper) {
            EXPECT_EQ(r.layer, 1) << "record " << i;
            ++upper;
        }
        EXPECT_EQ(r.w, 32);
        EXPECT_EQ(r.h, 32);
        EXPECT_EQ(r.x % 32, 0);
        EXPECT_EQ(r.y % 32, 0);
        EXPECT_TRUE(r.passable == 0 || r.passable == 1);
        if (r.passable) {
            ++passable;
            EXPECT_EQ(r.layer, 0) << "passable tiles are all in layer 0";
        }
        if (r.value == 1000) ++ones;
        minFrame = std::min<int>(minFrame, r.frame);
        maxFrame = std::max<int>(maxFrame, r.frame);
        minValue = std::min<int>(minValue, r.value);
        maxValue = std::max<int>(maxValue, r.value);
        minX = std::min(minX, r.x);
        maxX = std::max(maxX, r.x);
        minY = std::min(minY, r.y);
        maxY = std::max(maxY, r.y);
        // insert reports false in second when the key is already there, which is how a doubled
        // tile is caught. The layer is part of the key, so an upper tile may lie over a ground
        // tile.
        EXPECT_TRUE(cells.insert({r.layer, r.x, r.y}).second) << "two tiles of one layer at " << r.x << "," << r.y;
    }
    EXPECT_EQ(upper, 1167);
    EXPECT_EQ(zero, 308);
    EXPECT_EQ(passable, 19109);
    EXPECT_EQ(minFrame, 0);
    EXPECT_EQ(maxFrame, 120);
    EXPECT_EQ(minValue, 0);
    EXPECT_EQ(maxValue, 1000);
    EXPECT_EQ(ones, 1);
    EXPECT_EQ(minX, 0);
    // The left edge of the last column, 199 * 32; the largest y is the top edge of the last row,
    // 149 * 32 = 4768.
    EXPECT_EQ(maxX, 6368);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 4768);
    // Layer 0 holds 29957 records less 308 fillers, 29649 tiles, on a grid of 150 * 200 = 30000
    // cells.
    EXPECT_EQ(static_cast<int>(cells.size()), 29649 + 1167) << "351 cells of layer 0 stay empty";

    const Rec& first = recs.front();
    EXPECT_EQ(first.tileset, 0);
    EXPECT_EQ(first.value, 2);
    EXPECT_EQ(first.frame, 2);
    EXPECT_EQ(first.x, 32);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.w, 32);
    EXPECT_EQ(first.h, 32);
    EXPECT_EQ(first.layer, 0);
    EXPECT_EQ(first.passable, 0);

    // The figures above show that one tile only has the value 1000; this pins its place, which the
    // walking test below relies on.
    const Rec* change = groundAt(16, 15);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->value, 1000);
    EXPECT_EQ(change->x, 512);
    EXPECT_EQ(change->y, 480);
    EXPECT_EQ(change->frame, 119);
    EXPECT_EQ(change->layer, 0);
}

// Around where the avatar and the bugs start, nothing of layer 0 blocks
// within 64 pixels of their boxes, and there is ground under them.
TEST_F(TownMapTest, StartPlacesAreOnOpenGround) {
    struct Box {
        const char* who;
        int l, t, r, b;
    };
    std::vector<Box> boxes = {{"avatar's feet", 1215 + 8, 3290 + 24, 1215 + 24, 3290 + 32}};
    // Each pair equals 895 + 2x and 3050 + 2y for the matching entry of kBlackBugStarts in
    // ProgramMain.cpp: (200, 300) gives (1295, 3650). The numbers are written out here, so a
    // change to those starts has to be carried over by hand.
    const int bugs[6][2] = {{1295, 3650}, {1095, 2450}, {695, 2050}, {2695, 2450}, {2495, 2850}, {2795, 2350}};
    for (const auto& b : bugs) boxes.push_back({"bug", b[0] - 16, b[1] - 16, b[0] + 16, b[1] + 16});
    for (const Box& b : boxes) {
        // For the avatar's feet, the box 1223..1239 by 3314..3322 grows to 1159..1303 by
        // 3250..3386, which is columns 36 to 40 and rows 101 to 105 in the ground check below.
        int l = b.l - 64, t = b.t - 64, r = b.r + 64, bo = b.b + 64;
        for (const Rec& rec : map_->recs) {
            if (rec.zero() || rec.layer != 0 || rec.passable) continue;
            // The comparisons include equality, so a blocking tile that merely touches the widened
            // box counts as near.
            bool near = rec.x <= r && rec.x + rec.w >= l && rec.y <= bo && rec.y + rec.h >= t;
            EXPECT_FALSE(near) << b.who << " at " << b.l << "," << b.t << ": blocking frame " << rec.frame << " at "
                               << rec.x << "," << rec.y;
        }
        for (int y = t / 32; y <= bo / 32; ++y)
            for (int x = l / 32; x <= r / 32; ++x) EXPECT_NE(groundAt(x, y), nullptr) << b.who << " near the void";
    }
}

// The stair down (value 1000) can be walked up to from the start.
TEST_F(TownMapTest, MapChangeTileIsReachableOnFoot) {
    // A cell without ground counts as closed, just like a blocking one, so the search cannot cross
    // gaps in the map.
    auto open = [&](int c, int r) {
        const Rec* g = groundAt(c, r);
        return g && g->passable == 1;
    };
    std::set<std::pair<int, int>> seen;
    std::queue<std::pair<int, int>> todo;
    // The middle of the avatar's feet, (1231, 3318), lies in cell (38, 103). This cell enters the
    // search without being tested for openness itself.
    todo.push({(1215 + 16) / 32, (3290 + 28) / 32});
    seen.insert(todo.front());
    while (!todo.empty()) {
        auto [c, r] = todo.front();
        todo.pop();
        for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            std::pair<int, int> n{c + dc, r + dr};
            // Keeps the search on the grid of 200 columns and 150 rows.
            if (n.first < 0 || n.second < 0 || n.first >= 200 || n.second >= 150) continue;
            // The order matters: a closed cell is turned away before the insert, so seen.size()
            // counts only cells that were reached. The insert then fails for a cell met before, so
            // a cell is queued at most once and the search ends.
            if (!open(n.first, n.second) || !seen.insert(n).second) continue;
            todo.push(n);
        }
    }
    // the tile's probe reaches from the south or the west side
    EXPECT_TRUE(seen.count({16, 16}) || seen.count({15, 15})) << "no way from the start to the stair at (512, 480)";
    EXPECT_GT(seen.size(), 5000u) << "the start is walled in";
}

// ---- Pictures.
struct Png {
    // The starting values match no expected picture, so data that cannot be decoded fails the
    // checks on size and type instead of needing an error path.
    int w = 0, h = 0, depth = 0, type = -1, interlace = -1;
    bool hasTime = false;
    std::vector<uint8_t> rgba;
    // Pixels lie row by row with four bytes each and alpha last. The position is not checked, so
    // rgba must have been filled and (x, y) must lie inside the picture.
    uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]; }
};

struct PngSource {
    const std::vector<uint8_t>* d;
    size_t pos;
};

// Decodes a picture held in memory. Data without the PNG signature and data that libpng rejects
// midway both give a default Png; a picture of another pixel format gives its header figures but
// an empty rgba.
Png readPng(const std::vector<uint8_t>& bytes) {
    Png p;
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource src{&bytes, 0};
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero. It
    // has to be set before the first reading call, and the partly filled p is left behind for a
    // fresh one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Png{};
    }
    png_set_read_fn(png, &src, [](png_structp ps, png_bytep out, png_size_t n) {
        auto* s = static_cast<PngSource*>(png_get_io_ptr(ps));
        // libpng expects exactly n bytes, so a short source must go through png_error, which does
        // not return here.
        if (s->pos + n > s->d->size()) png_error(ps, "short");
        std::memcpy(out, s->d->data() + s->pos, n);
        s->pos += n;
    });
    png_read_info(png, info);
    p.w = static_cast<int>(png_get_image_width(png, info));
    p.h = static_cast<int>(png_get_image_height(png, info));
    p.depth = png_get_bit_depth(png, info);
    p.type = png_get_color_type(png, info);
    p.interlace = png_get_interlace_type(png, info);
    // The buffer has room for four bytes a pixel, so rows are decoded only for this format,
    // without conversions. The empty rgba otherwise left is stopped by the size assertion in the
    // picture test.
    if (p.depth == 8 && p.type == PNG_COLOR_TYPE_RGBA) {
        p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
        std::vector<png_bytep> rows(p.h);
        // libpng writes through one pointer per row; all of them point into the one buffer. In a
        // picture 320 pixels wide, row 2 starts at byte 2 * 320 * 4 = 2560.
        for (int y = 0; y < p.h; ++y) rows[y] = p.rgba.data() + static_cast<size_t>(y) * p.w * 4;
        png_read_image(png, rows.data());
    }
    png_read_end(png, info);
    // Read only after png_read_end, since a time chunk may follow the image data and is put into
    // info by that call.
    p.hasTime = png_get_valid(png, info, PNG_INFO_tIME) != 0;
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

// cells is how many cells are checked, counted from the top left, and may be less than the picture
// holds: dovi.png has room for 10 * 13 = 130, and its 121 match the map's frames 0 to 120.
struct PictureCase {
    const char* name;
    int w, h, cellW, cellH, cells;
};

// googletest finds this by its name and uses it in messages, where it would otherwise print the
// struct's raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, IsAnRgbaPngOfItsSizeWithSolidOrClearPixels) {
    const PictureCase& pc = GetParam();
    Png p = readPng(asset(pc.name));
    EXPECT_EQ(p.w, pc.w);
    EXPECT_EQ(p.h, pc.h);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.type, PNG_COLOR_TYPE_RGBA);
    EXPECT_EQ(p.interlace, PNG_INTERLACE_NONE);
    EXPECT_FALSE(p.hasTime);
    // Has to stop the test, because the loops below index rgba by the expected cell sizes.
    ASSERT_EQ(p.rgba.size(), static_cast<size_t>(pc.w) * pc.h * 4);
    int odd = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.alpha(x, y) != 0 && p.alpha(x, y) != 255) ++odd;
    EXPECT_EQ(odd, 0) << "pixels are either solid or clear";
    // every cell the game cuts holds something to draw
    int across = pc.w / pc.cellW;
    for (int n = 0; n < pc.cells; ++n) {
        // Cells are numbered along the rows: in dovi.png, with ten across, cell 120 starts at (0,
        // 384).
        int cx = (n % across) * pc.cellW, cy = (n / across) * pc.cellH, solid = 0;
        for (int y = 0; y < pc.cellH; ++y)
            for (int x = 0; x < pc.cellW; ++x) solid += p.alpha(cx + x, cy + y) == 255;
        EXPECT_GT(solid, 0) << "cell " << n << " is empty";
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest,
                         ::testing::Values(PictureCase{"graphics/dovi.png", 320, 416, 32, 32, 121},
                                           PictureCase{"graphics/avatar.png", 128, 256, 32, 32, 32},
                                           PictureCase{"graphics/baddies.png", 96, 256, 32, 32, 24},
                                           PictureCase{"graphics/bug_spit.png", 128, 16, 16, 16, 8},
                                           PictureCase{"graphics/life_meter.png", 48, 16, 16, 16, 3},
                                           PictureCase{"graphics/sword.png", 128, 64, 32, 32, 8}),
                         [](const auto& info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, so the directory and the ending are cut off:
                             // "graphics/bug_spit.png" becomes "bug_spit".
                             std::string n = info.param.name;
                             n = n.substr(n.find('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

TEST(PictureDetails, GroundTilesAreOpaqueAndPicturesFitTheirUse) {
    Png sheet = readPng(asset("graphics/dovi.png"));
    Wdf m = readWdf(asset("maps/dovi.wdf"));
    // The factor 10 in the frame arithmetic below is this width divided by 32.
    ASSERT_EQ(sheet.w, 320);
    // A set, so that each picture is examined once and not for each of the thousands of tiles that
    // show it.
    std::set<int> groundFrames;
    for (const Rec& r : m.recs)
        if (!r.zero() && r.layer == 0) groundFrames.insert(r.frame);
    for (int f : groundFrames) {
        int clear = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) clear += sheet.alpha((f % 10) * 32 + x, (f / 10) * 32 + y) == 0;
        EXPECT_EQ(clear, 0) << "ground frame " << f << " would show the black screen through it";
    }
    // the empty life container is clear inside, the full one solid
    Png life = readPng(asset("graphics/life_meter.png"));
    EXPECT_EQ(life.alpha(8, 8), 0);
    EXPECT_EQ(life.alpha(4, 8), 255) << "the half container is filled on its left";
    EXPECT_EQ(life.alpha(32 + 8, 8), 255);
    // the sword is held at the centre of each cell
    Png sword = readPng(asset("graphics/sword.png"));
    // Four frames a row: frame 5 has its centre at (48, 48).
    for (int n = 0; n < 8; ++n) EXPECT_EQ(sword.alpha((n % 4) * 32 + 16, (n / 4) * 32 + 16), 255) << "frame " << n;
    // frames 0 to 3 turn the blade from up to right: its tip moves there
    EXPECT_EQ(sword.alpha(16, 2), 255);
    EXPECT_EQ(sword.alpha(3 * 32 + 29, 16), 255);
    EXPECT_EQ(sword.alpha(32 + 2, 32 + 16) + sword.alpha(3 * 32 + 2, 32 + 16), 255) << "frame 7 points left";
    // the spit flies point first, upward
    Png spit = readPng(asset("graphics/bug_spit.png"));
    // Starts one row below the picture, so a sheet with no solid pixel in its first cell fails the
    // check. The rows are scanned from the bottom up, which leaves the topmost solid row in top.
    int top = 16;
    for (int y = 15; y >= 0; --y)
        for (int x = 0; x < 16; ++x)
            if (spit.alpha(x, y) == 255) top = y;
    EXPECT_LT(top, 5);
}

// ---- Sounds.
struct WavCase {
    const char* name;
    int channels, rate;
};

void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

class WavTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavTest, HeaderIsEightBitPcm) {
    const WavCase& wc = GetParam();
    std::vector<uint8_t> d = asset(wc.name);
    // The header fields read below reach up to byte 43.
    ASSERT_GE(d.size(), 44u);
    auto u16 = [&](size_t o) { return d[o] | d[o + 1] << 8; };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | u16(o + 2) << 16); };
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), d.size() - 8);
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), wc.channels);
    EXPECT_EQ(u32(24), static_cast<uint32_t>(wc.rate));
    // With one byte a sample, the bytes per second are rate times channels, 16000 for stereo at
    // 8000, and one sample frame takes as many bytes as there are channels.
    EXPECT_EQ(u32(28), static_cast<uint32_t>(wc.rate * wc.channels));
    EXPECT_EQ(u16(32), wc.channels);
    EXPECT_EQ(u16(34), 8);
    EXPECT_EQ(std::string(d.begin() + 36, d.begin() + 40), "data");
    uint32_t size = u32(40);
    // Not an equality: a RIFF chunk of odd length is followed by a padding byte that its size
    // leaves out.
    EXPECT_LE(44 + size, d.size());
    double seconds = static_cast<double>(size) / (wc.rate * wc.channels);
    EXPECT_GT(seconds, 0.15);
    EXPECT_LT(seconds, 2.0);
    // it is heard: the samples swing well away from the silent 128
    int loud = 0;
    for (size_t i = 44; i < 44 + size; ++i) loud = std::max(loud, std::abs(d[i] - 128));
    EXPECT_GT(loud, 60);
}

INSTANTIATE_TEST_SUITE_P(Sounds, WavTest,
                         ::testing::Values(WavCase{"sounds/poof.wav", 1, 22050},
                                           WavCase{"sounds/swordswish.wav", 2, 8000},
                                           WavCase{"sounds/spit.wav", 2, 8000},
                                           WavCase{"sounds/bugdeath.wav", 2, 8000}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             n = n.substr(n.find('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

// The position that the three vorbisfile callbacks share; the decoder gets a pointer to it, so it
// must live until ov_clear.
struct MemFile {
    const std::vector<uint8_t>* d;
    size_t pos;
};

TEST(Music, IsStereoVorbisOfAMinuteOrMoreThatLoopsWithoutASeam) {
    std::vector<uint8_t> d = asset("sounds/background.ogg");
    ASSERT_GT(d.size(), 4u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "OggS");
    MemFile mf{&d, 0};
    // The close callback stays null, so ov_clear releases the decoder's own state and leaves the
    // bytes to the test.
    ov_callbacks cb{};
    cb.read_func = [](void* ptr, size_t size, size_t n, void* src) -> size_t {
        auto* m = static_cast<MemFile*>(src);
        size_t want = size * n, left = m->d->size() - m->pos, take = std::min(want, left);
        std::memcpy(ptr, m->d->data() + m->pos, take);
        m->pos += take;
        // Like fread, the result counts items and not bytes, and 0 tells the decoder that the data
        // has ended.
        return size ? take / size : 0;
    };
    cb.seek_func = [](void* src, ogg_int64_t off, int whence) -> int {
        auto* m = static_cast<MemFile*>(src);
        ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                         : static_cast<ogg_int64_t>(m->d->size());
        // A target outside the data is refused and the position stays as it was. The very end is
        // allowed, since the decoder seeks there to learn the length, and ov_pcm_total needs a
        // stream that can seek.
        if (base + off < 0 || base + off > static_cast<ogg_int64_t>(m->d->size())) return -1;
        m->pos = static_cast<size_t>(base + off);
        return 0;
    };
    cb.tell_func = [](void* src) -> long { return static_cast<long>(static_cast<MemFile*>(src)->pos); };
    OggVorbis_File vf;
    ASSERT_EQ(ov_open_callbacks(&mf, &vf, nullptr, 0, cb), 0);
    vorbis_info* vi = ov_info(&vf, -1);
    EXPECT_EQ(vi->channels, 2);
    EXPECT_EQ(vi->rate, 44100);
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    EXPECT_GE(frames, 60 * 44100);
    std::vector<float> l, r;
    for (;;) {
        float** pcm;
        int section;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        // Both the end (0) and a decoding error (negative) leave the loop; the comparison with
        // frames below tells them apart, as an error leaves samples lacking.
        if (n <= 0) break;
        // The decoder owns the buffers behind pcm and reuses them on the next read, so the samples
        // are copied out at once.
        l.insert(l.end(), pcm[0], pcm[0] + n);
        r.insert(r.end(), pcm[1], pcm[1] + n);
    }
    ov_clear(&vf);
    ASSERT_EQ(static_cast<ogg_int64_t>(l.size()), frames);
    // music, not silence: loud enough, and never clipped
    float peak = 0;
    for (size_t i = 0; i < l.size(); ++i) peak = std::max({peak, std::abs(l[i]), std::abs(r[i])});
    EXPECT_GT(peak, 0.4f);
    EXPECT_LT(peak, 1.0f);
    // the loop point: the jump from the last sample to the first is no
    // bigger than the music's own steps around it
    auto step = [&](const std::vector<float>& s) {
        // The largest change between neighbouring samples in the last 2000 and the first 2000,
        // about 45 milliseconds on either side of the loop point.
        double biggest = 0;
        for (size_t i = s.size() - 2000; i + 1 < s.size(); ++i) biggest = std::max(biggest, std::abs(double(s[i + 1]) - s[i]));
        for (size_t i = 0; i < 2000; ++i) biggest = std::max(biggest, std::abs(double(s[i + 1]) - s[i]));
        return biggest;
    };
    // The small constant keeps the limit above zero in very quiet passages: with a largest step of
    // 0.02, a jump of up to 0.031 passes.
    EXPECT_LE(std::abs(double(l.front()) - l.back()), step(l) * 1.5 + 1e-3);
    EXPECT_LE(std::abs(double(r.front()) - r.back()), step(r) * 1.5 + 1e-3);
    // and the end is not a fade to silence
    double endEnergy = 0;
    // The last 4410 samples are a tenth of a second. A mean square above 0.0001 means an effective
    // level above 0.01 of full scale, measured on the left channel.
    for (size_t i = l.size() - 4410; i < l.size(); ++i) endEnergy += l[i] * l[i];
    EXPECT_GT(endEnergy / 4410, 1e-4);
}

// ---- The build's embedding and the generator's determinism.
TEST(Embedding, TableHoldsTheTwelveFilesInOrder) {
    ASSERT_EQ(kEmbeddedAssetCount, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(kEmbeddedAssets[i].name, kNames[i]);
        std::vector<uint8_t> file = asset(kNames[i]);
        // Stops before the comparison of contents, which would read beyond the shorter of the two
        // blocks if the sizes differed.
        ASSERT_EQ(kEmbeddedAssets[i].size, file.size()) << kNames[i];
        EXPECT_EQ(std::memcmp(kEmbeddedAssets[i].data, file.data(), file.size()), 0) << kNames[i];
    }
}

TEST(Generator, TwoRunsWriteTheSameBytes) {
    namespace fs = std::filesystem;
    // The seed and part of a stack address make it unlikely that two test processes running at
    // once share a directory.
    fs::path base = fs::temp_directory_path() / ("velmora-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(&base) & 0xFFFFFF));
    // A failed assertion below leaves the directory behind, and old files in it could stand in for
    // ones the generator no longer writes.
    fs::remove_all(base);
    for (const char* run : {"a", "b"}) {
        // The quotes keep a path with spaces together as one argument for the shell.
        std::string cmd = std::string("\"") + VELMORA_ASSETGEN + "\" \"" + (base / run).string() + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    for (const char* name : kNames) {
        std::vector<uint8_t> a = readFile(base / "a" / name), b = readFile(base / "b" / name);
        // Two unreadable files would compare as equal, both being empty, so emptiness is ruled out
        // first.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, b) << name << " differs between two runs";
        // Ties the generator's output to the files the other tests examine, so a stale build copy
        // fails here.
        EXPECT_EQ(a, asset(name)) << name << " differs from the build's copy";
    }
    fs::remove_all(base);
}

}  // namespace
