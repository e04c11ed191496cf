// The Town of Dovi. The town lies in the south-west: a market square with a
// fountain, streets of timber houses, a river on its east side with bridges,
// farms beyond it; meadows, groves and an orchard around; a lake under the
// northern mountains; and high in the north-west a dark chasm with a stair
// cut down into it. The first view of the game looks onto the square.
#include "TownMap.h"

#include "Tiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace gen {

namespace {

// Builds the town map in one long run of passes, then turns it into bytes or a picture.
// buildTownMap() paints terrain kinds, pinned frames and an upper layer into a Builder, and each
// pass reads what earlier ones left, so their order shapes the result. Start areas are reserved
// first, water goes down before roads so that crossings become bridges, and the fitting to exact
// totals comes after all other placing. Terrain kinds become tile frames at the very end. A total
// that cannot be met throws std::logic_error instead of yielding a map. encodeWdf() and
// renderMap() only read the finished TownMap.
constexpr int W = TownMap::kCols, H = TownMap::kRows;

// Figures the town has to meet exactly.
constexpr int kVoidCells = 351;
// Of the 351 void cells, 308 get an all-zero record in the encoded map; the other 43 get no record
// at all.
constexpr int kErasedRecords = 308;
// Counted on the ground layer alone by groundPassable(); the forest balance changes single cells
// until the count matches exactly.
constexpr int kPassableTarget = 19109;
// Counts filled cells of layer 1, roofs and awnings included, so adding a house leaves room for
// fewer trees rather than raising the total.
constexpr int kUpperTarget = 1167;

// A kind of ground, not a tile: the frame is picked later from the kind and its neighbours. Struct
// marks ground taken by a pinned frame; since it is not Grass, the passes that look for grass
// leave it alone.
enum Ter : uint8_t { Grass, Meadow, Forest, Rock, Void, Water, Road, Cobble, Plaza, Soil, Crops, Flowers, Struct };

struct Rect {
    int c0, r0, c1, r1;  // inclusive
    bool has(int c, int r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
};

// Working state of the build: parallel grids in row-major order, W * H cells each, indexed through
// id(). The finished TownMap uses the same index.
struct Builder {
    std::vector<Ter> ter = std::vector<Ter>(W * H, Grass);
    // A frame of 0 or more is pinned: it is the cell's final frame and decides in blockingAt(),
    // whatever the terrain says. -1 leaves both to the terrain.
    std::vector<int> fixedG = std::vector<int>(W * H, -1);
    // Layer 1 frame, or -1 for none. It plays no part in blockingAt(), so ground below a crown,
    // roof or awning can still be walkable.
    std::vector<int> upper = std::vector<int>(W * H, -1);
    std::vector<bool> keepOpen = std::vector<bool>(W * H, false);  // nothing blocking may go here

    static bool in(int c, int r) { return c >= 0 && r >= 0 && c < W && r < H; }
    static int id(int c, int r) { return r * W + c; }
    Ter& t(int c, int r) { return ter[id(c, r)]; }
    Ter tt(int c, int r) const { return in(c, r) ? ter[id(c, r)] : Forest; }

    // Bridges and the stair count as road, so that a road cell beside them draws its connection
    // towards them. Cells off the map do not count.
    bool isRoadLike(int c, int r) const {
        if (!in(c, r)) return false;
        Ter x = ter[id(c, r)];
        if (fixedG[id(c, r)] == tile::Stairs) return true;
        return x == Road || x == Cobble || x == Plaza || (x == Water && fixedG[id(c, r)] >= 0 &&
                                                          (fixedG[id(c, r)] == tile::BridgeH ||
                                                           fixedG[id(c, r)] == tile::BridgeV));
    }
    // The caller must pass a cell on the map. Void is not in the terrain list, so a count of
    // walkable cells has to exclude it separately.
    bool blockingAt(int c, int r) const {
        int f = fixedG[id(c, r)];
        if (f >= 0) return !tileInfo(f).passable;
        Ter x = ter[id(c, r)];
        return x == Forest || x == Rock || x == Water || x == Crops || x == Struct;
    }
    // Stricter than not blocking: roads, soil and any pinned frame are refused, even a pinned
    // grass frame. That keeps trunks and bushes out of field gates.
    bool free(int c, int r) const {  // open grass with nothing on it
        if (!in(c, r)) return false;
        int i = id(c, r);
        return (ter[i] == Grass || ter[i] == Meadow || ter[i] == Flowers) && fixedG[i] < 0 && upper[i] < 0 &&
               !keepOpen[i];
    }

    // Both end cells are painted, and cells off the map are skipped. Running the same line again
    // gives the same result, which lets roads be laid anew after later passes.
    void line(int c0, int r0, int c1, int r1, Ter what) {
        // axis-aligned runs: first along x, then along y
        int c = c0, r = r0;
        auto put = [&](int cc, int rr) {
            if (!in(cc, rr)) return;
            Ter& x = t(cc, rr);
            // The terrain stays Water under a bridge, so the river keeps its outline and only the
            // frame changes. The direction comes from the whole run, not the current leg: a run
            // with r0 != r1 gets BridgeV throughout, so runs that cross water should be straight.
            if (x == Water) {
                fixedG[id(cc, rr)] = (r0 == r1) ? tile::BridgeH : tile::BridgeV;
            } else if (x != Cobble && x != Plaza) {
                // Dropping the pinned frame lets a road cut through a fence or hedge. Cobble and
                // plaza are left as they are, so a country road meeting the town does not replace
                // its paving.
                x = what;
                fixedG[id(cc, rr)] = -1;
            }
        };
        put(c, r);
        while (c != c1) {
            c += c1 > c ? 1 : -1;
            put(c, r);
        }
        while (r != r1) {
            r += r1 > r ? 1 : -1;
            put(c, r);
        }
    }
    // Joins each point to the next, so corner cells are painted twice, which changes nothing. A
    // single point draws nothing.
    void path(std::initializer_list<std::array<int, 2>> pts, Ter what) {
        const std::array<int, 2>* prev = nullptr;
        for (const auto& p : pts) {
            if (prev) line((*prev)[0], (*prev)[1], p[0], p[1], what);
            prev = &p;
        }
    }
    void fill(Rect r, Ter what) {
        for (int y = r.r0; y <= r.r1; ++y)
            for (int x = r.c0; x <= r.c1; ++x)
                if (in(x, y)) {
                    t(x, y) = what;
                    // Without this, an older pinned frame would still show and hide the new
                    // terrain. The upper layer is not touched.
                    fixedG[id(x, y)] = -1;
                }
    }
    // Pins without a bounds check or a look at what was there. Pass a different terrain where
    // neighbours should read the cell as something else, as the stair does with Rock.
    void fixed(int c, int r, int frame, Ter what = Struct) {
        fixedG[id(c, r)] = frame;
        t(c, r) = what;
    }

    // A house of w by h cells whose roof's top row is r: the roof lies in
    // layer 1 over all but the bottom row, which is the front wall.
    void house(int c, int r, int w, int h, bool slate, int doorAt = -1) {
        int base = slate ? tile::RoofSlate : tile::RoofRed;
        // The whole box is checked before anything is written. Touching another roof, a pinned
        // frame or a reserved cell throws; plain terrain, such as a street, is overwritten without
        // notice.
        for (int y = r; y < r + h; ++y)
            for (int x = c; x < c + w; ++x)
                if (upper[id(x, y)] >= 0 || fixedG[id(x, y)] >= 0 || keepOpen[id(x, y)])
                    throw std::logic_error("house overlaps at " + std::to_string(x) + "," + std::to_string(y));
        // Without doorAt the door stands at c + w / 2: for c = 23 and w = 5 that is column 25.
        int door = doorAt >= 0 ? doorAt : c + w / 2;
        for (int y = r; y < r + h; ++y)
            for (int x = c; x < c + w; ++x) {
                if (y < r + h - 1) {
                    // The nine roof frames run in three rows of three from base. Top row and
                    // lowest roof row are tested first, so a house of height 3 has just those two,
                    // while height 5 repeats the middle row. A middle cell of the lowest row is
                    // base + 2 * 3 + 1 = base + 7.
                    int row = y == r ? 0 : (y == r + h - 2 ? 2 : 1);
                    int col = x == c ? 0 : (x == c + w - 1 ? 2 : 1);
                    upper[id(x, y)] = base + row * 3 + col;
                }
                // Leaving this row unpinned lets one walk behind the house, hidden by the roof.
                // The rows below are blocked by walls, most of them covered.
                if (y == r) continue;  // ground under the roof's top row stays open
                int f = tile::WallHidden;
                // The door is tested first, since its column may have an odd offset that would
                // make it a window. For c = 23, w = 5 the front reads wall, window, door, window,
                // wall.
                if (y == r + h - 1) f = x == door ? tile::WallDoor : ((x - c) % 2 == 1 ? tile::WallWindow : tile::Wall);
                fixed(x, y, f);
            }
        // keep the way to the door clear
        if (in(door, r + h)) keepOpen[id(door, r + h)] = true;
    }

    // An oak (or a fir) whose crown covers (c..c+1, r..r+1); its trunk stands
    // in the lower row.
    bool canTree(int c, int r) const {
        // The two rows have different rules. The trunk row needs free() ground; the crown row only
        // needs an empty upper layer and ground that does not block, so a crown may hang over a
        // road or a reserved cell.
        for (int y = r; y <= r + 1; ++y)
            for (int x = c; x <= c + 1; ++x) {
                if (!in(x, y) || upper[id(x, y)] >= 0) return false;
                if (y == r + 1 && !free(x, y)) return false;
                if (y == r && blockingAt(x, y)) return false;
            }
        return true;
    }
    // Does not check anything itself; call canTree() first unless the spot is known. The four
    // crown frames must be numbered in the order top left, top right, bottom left, bottom right.
    void tree(int c, int r, bool pine) {
        int b = pine ? tile::PineTL : tile::OakTL;
        upper[id(c, r)] = b;
        upper[id(c + 1, r)] = b + 1;
        upper[id(c, r + 1)] = b + 2;
        upper[id(c + 1, r + 1)] = b + 3;
        fixed(c, r + 1, tile::TrunkL);
        fixed(c + 1, r + 1, tile::TrunkR);
    }
    // Fills one upper cell where a tree fills four, which is what lets the upper layer reach its
    // total exactly.
    void sapling(int c, int r) {
        upper[id(c, r)] = tile::SaplingCrown;
        fixed(c, r, tile::SaplingTrunk);
    }
};

// Each call below passes its own seed, so one feature's pattern can be changed without shifting
// the others.
double noise(double x, double y, int seed) { return fractalNoise(x, y, seed, 3); }

}  // namespace

// Throws std::logic_error when a house overlaps something, the chasm touches open ground or one of
// the fixed totals is missed, so a change to the layout shows up at build time.
TownMap buildTownMap() {
    Builder b;
    auto& ter = b.ter;

    // Where the avatar and the six bugs start, with the ground around them
    // that must stay open (cells within reach of their boxes, and one more).
    const Rect zones[] = {{35, 100, 41, 106}, {36, 110, 43, 117}, {30, 73, 37, 80}, {18, 60, 25, 67},
                          {80, 73, 87, 80},  {74, 85, 81, 92},   {83, 69, 90, 76}};
    for (const Rect& z : zones)
        for (int r = z.r0; r <= z.r1; ++r)
            for (int c = z.c0; c <= z.c1; ++c) b.keepOpen[Builder::id(c, r)] = true;

    // --- The frame of the world: mountains in the north, forest elsewhere.
    std::vector<int> mountainFoot(W);
    for (int c = 0; c < W; ++c) {
        double d = 6 + 6 * noise(c / 14.0, 0.5, 11) + 2.5 * std::sin(c / 9.0);
        // The bound slopes down eastwards: before noise it is 30 rows at column 0 and 30 - 35 *
        // 0.2 = 23 at column 35. This leaves enough rock for the chasm to be cut into.
        if (c < 36) d = std::max(d, 30.0 - c * 0.2 + 2 * noise(c / 5.0, 2.0, 12));  // the high north-west
        mountainFoot[c] = static_cast<int>(d);
    }
    for (int c = 0; c < W; ++c)
        for (int r = 0; r < mountainFoot[c]; ++r) b.t(c, r) = Rock;
    for (int r = 0; r < H; ++r) {
        int west = static_cast<int>(3 + 3 * noise(0.5, r / 11.0, 21));
        int east = static_cast<int>(3 + 3 * noise(3.5, r / 11.0, 22));
        // Rock wins over forest at the sides, so the mountains reach the map's edge. The southern
        // strip below has no such test.
        for (int c = 0; c < W; ++c)
            if ((c < west || c >= W - east) && b.t(c, r) != Rock) b.t(c, r) = Forest;
    }
    for (int c = 0; c < W; ++c) {
        int south = static_cast<int>(4 + 4 * noise(c / 12.0, 7.5, 23));
        for (int r = H - south; r < H; ++r) b.t(c, r) = Forest;
    }

    // --- The chasm: exactly kVoidCells cells in the north-west corner, with the
    // stair at (16, 15) leading down into it from the south.
    const int stairC = 16, stairR = 15;
    {
        // Every cell of a 34 by 30 window gets a score, lowest at the centre of an ellipse, and
        // the lowest kVoidCells are taken. Ranking instead of using a threshold gives the exact
        // count whatever the noise does.
        std::vector<std::pair<double, int>> score;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 34; ++c) {
                double s = std::pow((c + 0.5 - 15) / 16.0, 2) + std::pow((r + 0.5 - 4) / 10.5, 2) +
                           0.12 * (noise(c / 4.0, r / 4.0, 31) - 0.5);
                if (c <= 3 && r <= 3) s = 99;  // the corner stays solid rock
                // A score of 99 puts a cell behind all the ordinary ones. This covers columns 12
                // to 20 from row 15 down, so the chasm cannot spread around the stair.
                if (c >= stairC - 4 && c <= stairC + 4 && r >= stairR) s = 99;  // the stair's landing
                // The negative score puts these three cells first, so the stair at row 15 is sure
                // to border the void at row 14.
                if (c >= stairC - 1 && c <= stairC + 1 && r == stairR - 1) s = -1;  // right below the stair
                score.push_back({s, Builder::id(c, r)});
            }
        // Equal scores are ordered by cell index, so the choice among them is fixed too.
        std::sort(score.begin(), score.end());
        for (int i = 0; i < kVoidCells; ++i) ter[score[i].second] = Void;
        // the chasm's surroundings are bare rock, two cells deep
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 36; ++c) {
                // The window is two cells larger than the one scored above, so no neighbour of the
                // void is missed. The rim needs this rock: the check near the end throws if void
                // meets anything but rim, stair or void.
                if (b.t(c, r) == Void) continue;
                bool near = false;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (Builder::in(c + dx, r + dy) && b.t(c + dx, r + dy) == Void) near = true;
                if (near) b.t(c, r) = Rock;
            }
    }

    // --- The valley up to the stair, and the road from town to it.
    for (int r = stairR + 1; r < 34; ++r) {
        // The valley opens from one cell at row 16 to three at row 17 and five from row 18 on.
        // Just rock is cleared, so void and forest keep their places.
        int half = r == stairR + 1 ? 0 : (r == stairR + 2 ? 1 : 2);
        for (int c = stairC - half; c <= stairC + half; ++c)
            if (b.t(c, r) == Rock) b.t(c, r) = Grass;
    }
    // Pinned after the valley is cut. With Rock as its terrain, the neighbouring rock cells see no
    // gap here and draw no cliff edge towards the stair.
    b.fixed(stairC, stairR, tile::Stairs, Rock);

    // --- Water: a stream from the mountains into the lake, and the river
    // from the lake past the town to the south edge.
    auto river = [&](std::initializer_list<std::array<double, 2>> pts, double width) {
        std::vector<std::array<double, 2>> p(pts);
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                double px = c + 0.5, py = r + 0.5, best = 1e9;
                for (size_t i = 0; i + 1 < p.size(); ++i) {
                    double ax = p[i][0] + 0.5, ay = p[i][1] + 0.5, bx = p[i + 1][0] + 0.5, by = p[i + 1][1] + 0.5;
                    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
                    // u is the nearest position along the segment. Clamping it to 0..1 measures
                    // beyond an end to the end point itself, which rounds the ends and closes the
                    // bends.
                    double u = std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0);
                    best = std::min(best, std::hypot(px - ax - u * dx, py - ay - u * dy));
                }
                if (best <= width) b.t(c, r) = Water;
            }
    };
    // lake
    for (int r = 24; r < 56; ++r)
        for (int c = 96; c < 142; ++c) {
            double d = std::pow((c + 0.5 - 119) / 14.0, 2) + std::pow((r + 0.5 - 40) / 8.5, 2);
            d += 0.25 * (noise(c / 5.0, r / 5.0, 41) - 0.5);
            if (d < 1) b.t(c, r) = Water;
        }
    // On an upright stretch the centres of the side columns are 1.0 away, within 1.05, so the
    // stream is three cells wide. A stream one cell wide would be turned to grass by the clean-up
    // of shapes.
    river({{121, 8}, {121, 18}, {119, 26}, {119, 33}}, 1.05);
    river({{108, 44}, {100, 53}, {92, 58}, {72, 58}, {66, 64}, {62, 72}, {62, 112}, {63, 120}, {60, 134}, {58, 149}},
          1.6);

    // --- The town's streets and the square.
    b.fill({30, 95, 55, 109}, Cobble);
    // One cell smaller on each side than the fill before it, which leaves a ring of cobble around
    // the plaza. The order matters, as the larger fill would cover the square.
    b.fill({31, 96, 54, 108}, Plaza);
    b.path({{22, 95}, {29, 95}}, Cobble);
    b.path({{56, 95}, {59, 95}}, Cobble);
    b.path({{22, 87}, {59, 87}}, Cobble);
    b.path({{22, 115}, {59, 115}}, Cobble);
    b.path({{22, 123}, {59, 123}}, Cobble);
    b.path({{22, 80}, {22, 123}}, Cobble);
    b.path({{59, 87}, {59, 123}}, Cobble);
    b.path({{38, 80}, {38, 95}}, Cobble);
    b.path({{38, 109}, {38, 123}}, Cobble);
    b.path({{23, 103}, {29, 103}}, Cobble);
    // country roads
    b.path({{38, 79}, {38, 41}, {16, 41}, {16, stairR + 1}}, Road);
    b.path({{56, 103}, {110, 103}}, Road);
    b.path({{110, 103}, {110, 104}, {170, 104}}, Road);
    b.path({{80, 102}, {80, 50}, {96, 50}}, Road);
    b.path({{162, 42}, {162, 50}, {181, 50}, {181, 104}, {171, 104}}, Road);
    b.path({{38, 124}, {38, 149}}, Road);
    b.path({{21, 103}, {8, 103}}, Road);

    // --- Houses (roof top row, width, height).
    struct HouseSpec {
        int c, r, w, h;
        bool slate;
    };
    const HouseSpec houses[] = {
        // north of the street along row 87
        {23, 83, 5, 4, false}, {29, 83, 6, 4, true}, {40, 83, 5, 4, false}, {46, 83, 5, 4, true}, {52, 83, 6, 4, false},
        // along the square's north side; the hall in the middle
        {23, 91, 5, 4, true}, {31, 91, 5, 4, false}, {40, 90, 8, 5, true}, {49, 91, 5, 4, false}, {55, 91, 4, 4, true},
        // west of the square
        {23, 98, 5, 4, false}, {23, 106, 5, 4, true},
        // south of the square
        {24, 111, 5, 4, false}, {30, 111, 5, 4, true}, {44, 111, 5, 4, false}, {50, 111, 6, 4, true},
        // the street along row 123
        {24, 119, 5, 4, true}, {30, 119, 5, 4, false}, {40, 119, 5, 4, true}, {46, 119, 5, 4, false},
        {52, 119, 6, 4, true},
        // the farm east of the river and the hamlet at the end of the east road
        {90, 98, 5, 4, false}, {86, 108, 4, 4, true},
        {164, 98, 5, 4, true}, {171, 98, 5, 4, false}, {167, 107, 5, 4, false},
        {160, 38, 5, 4, true},
        // the fisher's hut by the lake
        {94, 46, 4, 3, false},
    };
    // Runs after the streets, and each door reserves the cell in front of it. The first house, at
    // (23, 83) with height 4, has its door at (25, 86) and opens onto the street at (25, 87).
    for (const auto& h : houses) b.house(h.c, h.r, h.w, h.h, h.slate);

    // --- The market square: fountain, stalls, lamps, two shade trees.
    b.fixed(42, 101, tile::FountainTL);
    b.fixed(43, 101, tile::FountainTR);
    b.fixed(42, 102, tile::FountainBL);
    b.fixed(43, 102, tile::FountainBR);
    // The awning is in the upper layer one row above the counter, so the paving at row 97 stays
    // walkable beneath it and only row 98 is pinned.
    for (int c : {33, 46, 50}) {
        b.upper[Builder::id(c, 97)] = tile::AwningL;
        b.upper[Builder::id(c + 1, 97)] = tile::AwningR;
        b.fixed(c, 98, tile::CounterL);
        b.fixed(c + 1, 98, tile::CounterR);
    }
    for (auto [c, r] : {std::pair{31, 96}, {54, 96}, {31, 108}, {54, 108}, {23, 88}, {58, 88}, {23, 116}, {58, 116}})
        b.fixed(c, r, tile::Lamp);
    b.fixed(53, 104, tile::Crates);
    b.fixed(32, 104, tile::Well);
    b.fill({35, 107, 36, 108}, Flowers);
    b.fill({48, 107, 49, 108}, Flowers);
    // gardens behind the houses and on the south green
    b.fill({35, 84, 37, 85}, Flowers);
    b.fill({41, 111, 42, 112}, Flowers);
    b.fill({25, 89, 27, 89}, Soil);
    b.fill({49, 89, 52, 89}, Soil);

    // a hedge and fences closing the town toward the fields
    for (int c = 23; c <= 58; ++c)
        if (c != 38 && !b.keepOpen[Builder::id(c, 79)]) b.fixed(c, 79, tile::Hedge);
    for (int r = 80; r <= 122; ++r)
        if (r != 87 && r != 95 && r != 103 && r != 115 && r != 123)
            b.fixed(21, r, r == 80 || r == 122 ? tile::FencePost : tile::FenceV);

    // the farm's fields, fenced
    auto field = [&](Rect f, Ter inside) {
        for (int r = f.r0; r <= f.r1; ++r)
            for (int c = f.c0; c <= f.c1; ++c) {
                bool edgeR = r == f.r0 || r == f.r1, edgeC = c == f.c0 || c == f.c1;
                if (edgeR && edgeC) b.fixed(c, r, tile::FencePost);
                else if (edgeR) b.fixed(c, r, tile::FenceH);
                else if (edgeC) b.fixed(c, r, tile::FenceV);
                else b.t(c, r) = inside;
            }
    };
    field({68, 106, 83, 116}, Crops);
    field({92, 106, 104, 113}, Crops);
    field({68, 93, 78, 100}, Soil);
    field({96, 92, 106, 100}, Crops);
    field({68, 120, 84, 130}, Crops);
    // A gate is a pinned grass frame in place of a fence. Being pinned, it stays a gate: free()
    // refuses it, so nothing is planted there, and the frame outranks any terrain set later.
    b.fixed(68, 111, tile::Grass, Grass);  // gates
    b.fixed(73, 100, tile::Grass, Grass);
    b.fixed(76, 120, tile::Grass, Grass);
    field({26, 127, 35, 134}, Crops);
    // the north-east farm beyond the lake
    field({142, 26, 156, 34}, Crops);
    field({159, 26, 170, 34}, Soil);
    field({142, 38, 156, 46}, Crops);
    b.fixed(149, 34, tile::Grass, Grass);
    b.fixed(149, 38, tile::Grass, Grass);
    b.fixed(164, 34, tile::Grass, Grass);
    field({42, 127, 53, 134}, Soil);
    b.fixed(40, 130, tile::Well);

    // --- Orchard west of town, rows of fruit trees.
    for (int r = 83; r <= 98; r += 3)
        for (int c = 8; c <= 17; c += 3)
            if (b.canTree(c, r)) b.tree(c, r, false);

    // trees along the square's south side and the town's lanes
    for (auto [c, r] : {std::pair{32, 105}, {51, 105}})  // on the square's paving
        b.tree(c, r, false);
    for (auto [c, r] : {std::pair{34, 80}, {44, 80}, {50, 80}, {26, 80}, {55, 80}})
        if (b.canTree(c, r)) b.tree(c, r, false);

    // --- Groves and woods in the country.
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            if (b.t(c, r) != Grass || b.keepOpen[Builder::id(c, r)]) continue;
            double n = noise(c / 6.0, r / 6.0, 51) * 2.2;
            // Each wood is an ellipse whose limit wobbles with the noise, giving a ragged edge.
            // Looking at Grass alone keeps roads, fields and houses out of it.
            bool eastwood = std::hypot((c - 152) / 20.0, (r - 78) / 14.0) < 1 + 0.3 * (n - 0.5);
            bool southwood = std::hypot((c - 120) / 16.0, (r - 128) / 9.0) < 1 + 0.3 * (n - 0.5);
            bool westwood = std::hypot((c - 9) / 8.0, (r - 122) / 14.0) < 1 + 0.3 * (n - 0.5);
            if (eastwood || southwood || westwood) b.t(c, r) = Forest;
        }
    // roads through the woods stay open: re-run them
    b.path({{110, 104}, {170, 104}}, Road);
    b.path({{38, 124}, {38, 149}}, Road);
    b.path({{21, 103}, {8, 103}}, Road);

    // copses: small stands of wood in the open country
    {
        // The seed is constant and the draws are used in sequence, so adding or removing one draw
        // moves all the copses that follow.
        Rng rng(5150);
        for (int k = 0; k < 90; ++k) {
            double cx = 8 + rng.uniform() * 184, cy = 22 + rng.uniform() * 118;
            int blobs = rng.range(2, 4);
            for (int j = 0; j < blobs; ++j) {
                double bx = cx + (rng.uniform() - 0.5) * 6, by = cy + (rng.uniform() - 0.5) * 4;
                double rad = 1.4 + rng.uniform() * 2.2;
                for (int r = static_cast<int>(by - rad - 1); r <= by + rad + 1; ++r)
                    for (int c = static_cast<int>(bx - rad - 1); c <= bx + rad + 1; ++c) {
                        if (!Builder::in(c, r) || b.t(c, r) != Grass || b.fixedG[Builder::id(c, r)] >= 0) continue;
                        if (c >= 18 && c <= 63 && r >= 76 && r <= 127) continue;  // not in town
                        bool nearOpen = false;
                        // Leaves a margin of two cells around reserved ground, so that a start
                        // area is not walled in tightly.
                        for (int dy = -2; dy <= 2; ++dy)
                            for (int dx = -2; dx <= 2; ++dx)
                                if (Builder::in(c + dx, r + dy) && b.keepOpen[Builder::id(c + dx, r + dy)]) nearOpen = true;
                        if (nearOpen) continue;
                        // The factor 1.2 on the vertical distance makes each blob slightly wider
                        // than it is tall.
                        if (std::hypot(c + 0.5 - bx, (r + 0.5 - by) * 1.2) < rad + 0.6 * (noise(c / 2.0, r / 2.0, 56) - 0.5))
                            b.t(c, r) = Forest;
                    }
            }
        }
    }
    // ponds
    for (auto [pc, pr, rx, ry] : {std::array<double, 4>{48, 30, 4.5, 3}, {142, 120, 5, 3.5}, {176, 42, 4, 3},
                                   {12, 60, 3.5, 2.5}})
        for (int r = static_cast<int>(pr - ry - 2); r <= pr + ry + 2; ++r)
            for (int c = static_cast<int>(pc - rx - 2); c <= pc + rx + 2; ++c) {
                // Unlike the copses, a pond replaces any terrain that is neither reserved nor
                // pinned. If it reached a road, the runs laid again below would turn those cells
                // into bridges.
                if (!Builder::in(c, r) || b.keepOpen[Builder::id(c, r)] || b.fixedG[Builder::id(c, r)] >= 0) continue;
                double d = std::pow((c + 0.5 - pc) / rx, 2) + std::pow((r + 0.5 - pr) / ry, 2);
                if (d < 1 + 0.3 * (noise(c / 2.0, r / 2.0, 57) - 0.5)) b.t(c, r) = Water;
            }
    // roads stay open through the new woods
    b.path({{38, 79}, {38, 41}, {16, 41}, {16, stairR + 1}}, Road);
    b.path({{56, 103}, {110, 103}}, Road);
    b.path({{80, 102}, {80, 50}, {96, 50}}, Road);

    // meadows of tall grass and wild flowers
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            if (b.t(c, r) != Grass || b.fixedG[Builder::id(c, r)] >= 0) continue;
            double n = noise(c / 9.0, r / 9.0, 61);
            if (n > 0.66) b.t(c, r) = Meadow;
            // Pinned rather than left to the frame step, so nothing is planted on these flowers
            // and quiet() freezes the forest within two cells of them. The town is left out.
            if (n < 0.28 && hash01(c, r, 62) < 0.3 && !(c >= 22 && c <= 59 && r >= 79 && r <= 123))
                b.fixed(c, r, tile::GrassFlowers, Grass);
        }

    // --- Clean shapes: a rock or water cell with outside on two opposite
    // sides has no tile; it becomes grass.
    for (int pass = 0; pass < 4; ++pass)
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                Ter x = b.t(c, r);
                if (x != Rock && x != Water) continue;
                if (b.fixedG[Builder::id(c, r)] >= 0) continue;
                auto same = [&](int cc, int rr) {
                    // Beyond the map counts as more of the same, so cells along the border are not
                    // stripped. Rock also treats void as its own kind, or the chasm's rim would be
                    // worn away.
                    if (!Builder::in(cc, rr)) return true;
                    Ter y = b.t(cc, rr);
                    if (x == Rock) return y == Rock || y == Void;
                    return y == Water;
                };
                if ((!same(c, r - 1) && !same(c, r + 1)) || (!same(c - 1, r) && !same(c + 1, r))) b.t(c, r) = Grass;
            }

    // --- Boulders at the foot of the mountains, bushes here and there.
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            if (!b.free(c, r) || b.keepOpen[Builder::id(c, r)]) continue;
            bool nearRoad = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (b.isRoadLike(c + dx, r + dy) || (Builder::in(c + dx, r + dy) && b.blockingAt(c + dx, r + dy)))
                        nearRoad = true;
            if (nearRoad) continue;
            // Looks two rows up because rock directly above would already have ruled the cell out
            // as blocked.
            bool underRock = Builder::in(c, r - 2) && b.t(c, r - 2) == Rock;
            double h = hash01(c, r, 71);
            // With h = 0.05 a cell below rock gets a boulder and another stays empty. In the open,
            // 0.01 gives a bush and 0.018 a boulder; below rock both give a boulder.
            if (underRock && h < 0.08) b.fixed(c, r, tile::Boulder);
            else if (h < 0.016) b.fixed(c, r, tile::Bush);
            else if (h < 0.021) b.fixed(c, r, tile::Boulder);
        }

    // --- Trees in the open country, densest where the groves are.
    auto countUpper = [&] {
        int n = 0;
        for (int u : b.upper) n += u >= 0;
        return n;
    };
    {
        std::vector<std::pair<double, int>> spots;
        for (int r = 1; r < H - 2; ++r)
            for (int c = 1; c < W - 2; ++c) {
                double n = noise(c / 11.0, r / 11.0, 81);
                // Low scores come first, so high noise gathers trees into groves while the hash
                // scatters them within. Ties fall back to the cell index.
                spots.push_back({hash01(c, r, 82) * 0.6 - n, Builder::id(c, r)});
            }
        std::sort(spots.begin(), spots.end());
        int have = countUpper();
        for (const auto& [score, i] : spots) {
            // A tree adds 4 cells, so planting stops once another would overshoot: at 1164, 1168
            // would exceed 1167, and three saplings make up the rest.
            if (have + 4 > kUpperTarget) break;
            int c = i % W, r = i / W;
            if (!b.canTree(c, r)) continue;
            // keep trunks off roads' sides and away from other blocking things
            bool crowded = false;
            // Covers one column either side of the tree and two rows below its trunk, so that
            // trunks neither line a road nor close a passage with another obstacle.
            for (int dy = 0; dy <= 3; ++dy)
                for (int dx = -1; dx <= 2; ++dx) {
                    int x = c + dx, y = r + dy;
                    if (!Builder::in(x, y)) continue;
                    if (b.keepOpen[Builder::id(x, y)] || b.isRoadLike(x, y) || b.blockingAt(x, y)) crowded = true;
                }
            if (crowded) continue;
            // Firs prevail north of row 60, oaks south of it.
            b.tree(c, r, hash01(c, r, 83) < (r < 60 ? 0.7 : 0.25));
            have += 4;
        }
        // the last few as young trees
        for (const auto& [score, i] : spots) {
            if (have >= kUpperTarget) break;
            int c = i % W, r = i / W;
            bool ok = b.free(c, r);
            for (int dy = -1; dy <= 1 && ok; ++dy)
                for (int dx = -1; dx <= 1 && ok; ++dx)
                    if (!b.free(c + dx, r + dy)) ok = false;
            if (!ok) continue;
            b.sapling(c, r);
            ++have;
        }
        // Also catches a layer that was already over the total before any tree here was planted.
        if (have != kUpperTarget) throw std::logic_error("could not place the upper layer");
    }

    // --- Balance: the forest edges grow or shrink until the passable count
    // is met. Only cells well away from roads, houses and open ground change.
    auto groundPassable = [&] {
        int n = 0;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c)
                if (b.t(c, r) != Void && !b.blockingAt(c, r)) ++n;
        return n;
    };
    // True if nothing within two cells would be disturbed by a change. Water and rock outlines,
    // fields and tree crowns therefore stay as the earlier passes left them, and no forest closes
    // in on a road.
    auto quiet = [&](int c, int r) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                int x = c + dx, y = r + dy;
                if (!Builder::in(x, y)) continue;
                int i = Builder::id(x, y);
                if (b.keepOpen[i] || b.isRoadLike(x, y) || b.upper[i] >= 0) return false;
                if (b.fixedG[i] >= 0 && b.ter[i] != Forest) return false;
                Ter t = b.ter[i];
                if (t == Water || t == Void || t == Rock || t == Struct || t == Crops || t == Soil) return false;
            }
        return true;
    };
    int balancePasses = 0;
    if (std::getenv("VELMORA_MAP_DEBUG")) std::fprintf(stderr, "before balance: %d passable\n", groundPassable());
    // Recounts and gathers candidates afresh each round, since every change moves the forest's
    // edge. Running out of rounds is caught by the check after the loop.
    for (int guard = 0; guard < 400; ++guard, ++balancePasses) {
        int need = groundPassable() - kPassableTarget;  // > 0: too much open ground
        if (need == 0) break;
        std::vector<std::pair<double, int>> cand;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                Ter x = b.t(c, r);
                bool grow = need > 0 && (x == Grass || x == Meadow || x == Flowers) && b.fixedG[Builder::id(c, r)] < 0;
                bool shrink = need < 0 && x == Forest;
                if (!grow && !shrink) continue;
                bool touches = false;
                // To grow, an open cell needs forest beside it; to shrink, a forest cell needs
                // grass beside it. Woods therefore change at their edges and no lone trees or
                // holes appear.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (Builder::in(c + dx, r + dy) && (b.t(c + dx, r + dy) == Forest) == grow &&
                        (grow || (b.t(c + dx, r + dy) == Grass)))
                        touches = true;
                if (!touches || !quiet(c, r)) continue;
                // Distance to the map's border, where 20 cells give 0.5. With the signs below,
                // growth favours cells near the border and shrinking favours those far from it,
                // which helps the outer forest stay closed.
                double edge = std::min({c, r, W - 1 - c, H - 1 - r}) / 40.0;
                double pr = noise(c / 7.0, r / 7.0, 91) * (grow ? 1 : -1) + (grow ? edge : -edge);
                cand.push_back({pr, Builder::id(c, r)});
            }
        if (cand.empty()) throw std::logic_error("forest cannot balance the map");
        std::sort(cand.begin(), cand.end());
        // Each change shifts the count by one, so taking at most |need| cannot overshoot. With 100
        // candidates the cap is 26: a need of 10 is met at once, a need of 50 takes 26 and then
        // looks at the new edge.
        int take = std::min<int>(std::abs(need), static_cast<int>(cand.size() / 4 + 1));
        for (int k = 0; k < take; ++k) b.ter[cand[k].second] = need > 0 ? Forest : Grass;
    }
    // Nothing after this point alters terrain or pinned frames, so the count still holds for the
    // finished map.
    if (groundPassable() != kPassableTarget) throw std::logic_error("passable count not met");
    if (std::getenv("VELMORA_MAP_DEBUG")) std::fprintf(stderr, "balance passes: %d\n", balancePasses);

    // --- Frames.
    TownMap map;
    map.ground.assign(W * H, -1);
    map.upper = b.upper;
    map.erased.assign(W * H, false);
    // The flags say which neighbours lie outside. Two adjacent sides are tested before single
    // sides, and diagonals last, so an inner corner results only if all four sides are inside:
    // north and east give kOuterNE, the north-east diagonal alone kInnerNE.
    auto edgeShape = [](bool oN, bool oE, bool oS, bool oW, bool oNE, bool oSE, bool oSW, bool oNW) {
        if (oN && oE) return kOuterNE;
        if (oS && oE) return kOuterSE;
        if (oS && oW) return kOuterSW;
        if (oN && oW) return kOuterNW;
        if (oN) return kEdgeN;
        if (oE) return kEdgeE;
        if (oS) return kEdgeS;
        if (oW) return kEdgeW;
        if (oNE) return kInnerNE;
        if (oSE) return kInnerSE;
        if (oSW) return kInnerSW;
        if (oNW) return kInnerNW;
        return kInterior;
    };
    // The predicates passed in below return false off the map, so no edge is drawn along the map's
    // border.
    auto shapeOf = [&](int c, int r, auto outside) {
        return edgeShape(outside(c, r - 1), outside(c + 1, r), outside(c, r + 1), outside(c - 1, r),
                         outside(c + 1, r - 1), outside(c + 1, r + 1), outside(c - 1, r + 1), outside(c - 1, r - 1));
    };
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            int i = Builder::id(c, r);
            int f = -1;
            Ter x = b.ter[i];
            if (b.fixedG[i] >= 0) {
                f = b.fixedG[i];
            } else if (x == Void) {
                f = -1;
            } else if (x == Rock) {
                // The rim is tried before the cliff, so rock lying between void and open ground
                // becomes rim, as the chasm check below requires.
                int s = shapeOf(c, r, [&](int cc, int rr) { return Builder::in(cc, rr) && b.t(cc, rr) == Void; });
                if (s != kInterior) {
                    // The rim and cliff sets have no interior frame, hence the - 1. The water set
                    // does have one and adds s as it is.
                    f = tile::Rim + s - 1;
                } else {
                    s = shapeOf(c, r, [&](int cc, int rr) {
                        if (!Builder::in(cc, rr)) return false;
                        Ter y = b.t(cc, rr);
                        return y != Rock && y != Void;
                    });
                    f = s == kInterior ? tile::Rock : tile::Cliff + s - 1;
                }
            } else if (x == Water) {
                // A bridge cell still has Water as its terrain, so no bank is drawn against it.
                int s = shapeOf(c, r, [&](int cc, int rr) { return Builder::in(cc, rr) && b.t(cc, rr) != Water; });
                f = tile::Water + s;
            } else if (x == Forest) {
                f = tile::Forest + static_cast<int>(hash3(c, r, 101) % 3);
            } else if (x == Road) {
                // One bit for each connected side: north 1, east 2, south 4, west 8. The road cell
                // below the stair joins the stair to the north and road to the south, so it uses
                // tile::Road + 5.
                int m = (b.isRoadLike(c, r - 1) ? 1 : 0) | (b.isRoadLike(c + 1, r) ? 2 : 0) |
                        (b.isRoadLike(c, r + 1) ? 4 : 0) | (b.isRoadLike(c - 1, r) ? 8 : 0);
                f = tile::Road + m;
            } else if (x == Cobble) {
                f = tile::Cobble;
            } else if (x == Plaza) {
                f = tile::Plaza;
            } else if (x == Soil) {
                f = tile::Soil;
            } else if (x == Crops) {
                f = tile::Crops;
            } else if (x == Flowers) {
                f = tile::FlowerBed;
            } else if (x == Meadow) {
                f = tile::Meadow;
            } else {
                // Plain grass with some variety: 0.05 gives a tuft, 0.08 flowers, and anything
                // from 0.10 up the bare tile.
                double h = hash01(c, r, 103);
                f = h < 0.07 ? tile::GrassTuft : (h < 0.10 ? tile::GrassFlowers : tile::Grass);
            }
            map.ground[i] = f;
        }

    // Every cell next to the chasm is its rocky lip (or the stair).
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            // Only void cells have no ground frame here. All eight neighbours are checked, so a
            // diagonal gap in the rim is found as well.
            if (map.ground[Builder::id(c, r)] >= 0) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!Builder::in(c + dx, r + dy)) continue;
                    int f = map.ground[Builder::id(c + dx, r + dy)];
                    if (f >= 0 && f != tile::Stairs && !(f >= tile::Rim && f < tile::Rim + 12))
                        throw std::logic_error("the chasm touches open ground");
                }
        }

    // The emptied cells of the chasm: most keep the all-zero record that an
    // erased tile leaves behind; the corner cell and a few others keep none.
    {
        int voidSeen = 0, erased = 0;
        for (int i = 0; i < W * H; ++i) {
            if (map.ground[i] >= 0) continue;
            ++voidSeen;
            // Leaves out void cells number 1, 9, 17 and so on up to 345. That is 44 of 351, so 307
            // are marked, one short of the total.
            bool keep = erased < kErasedRecords && voidSeen % 8 != 1;
            if (keep) {
                map.erased[i] = true;
                ++erased;
            }
        }
        // top up from the end if the pattern above left too few
        for (int i = W * H - 1; i > 0 && erased < kErasedRecords; --i)
            if (map.ground[i] < 0 && !map.erased[i]) {
                map.erased[i] = true;
                ++erased;
            }
        if (voidSeen != kVoidCells || erased != kErasedRecords) throw std::logic_error("chasm figures not met");
    }
    return map;
}

// Writes the map as a header, a record count and records of 23 bytes each, with all numbers in
// little-endian order. Rows come before columns in the header.
std::vector<uint8_t> encodeWdf(const TownMap& map) {
    std::vector<uint8_t> out;
    auto u8 = [&](unsigned v) { out.push_back(static_cast<uint8_t>(v)); };
    auto u16 = [&](unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    };
    auto i32 = [&](int32_t v) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) u8((u >> (8 * k)) & 0xFF);
    };
    // A string is its length in four bytes followed by its characters, with no terminator.
    auto text = [&](const std::string& s) {
        i32(static_cast<int32_t>(s.size()));
        for (char ch : s) u8(static_cast<uint8_t>(ch));
    };
    out.insert(out.end(), {'W', 'D', 'F'});
    text("1.0.2");
    text("Town of Dovi");
    i32(TownMap::kRows);
    i32(TownMap::kCols);
    u16(TownMap::kTile);
    u16(TownMap::kTile);
    u8(2);
    i32(1);  // one tileset
    text("");
    u16(0);
    u16(TownMap::kTile);
    u16(TownMap::kTile);

    struct Rec {
        int frame, c, r, layer;
        bool zero;
    };
    // Gathered first because the count precedes the records. Void cells that are not marked as
    // erased add nothing, so the count is less than the number of cells on the two layers.
    std::vector<Rec> recs;
    // Layer 0 row by row, except that the corner cell was laid last.
    for (int r = 0; r < TownMap::kRows; ++r)
        for (int c = 0; c < TownMap::kCols; ++c) {
            int i = r * TownMap::kCols + c;
            if (i == 0) continue;
            if (map.ground[i] >= 0) recs.push_back({map.ground[i], c, r, 0, false});
            else if (map.erased[i]) recs.push_back({0, 0, 0, 0, true});
        }
    if (map.ground[0] >= 0) recs.push_back({map.ground[0], 0, 0, 0, false});
    // The upper layer follows the whole ground layer, and its empty cells get no record.
    for (int r = 0; r < TownMap::kRows; ++r)
        for (int c = 0; c < TownMap::kCols; ++c) {
            int i = r * TownMap::kCols + c;
            if (map.upper[i] >= 0) recs.push_back({map.upper[i], c, r, 1, false});
        }
    i32(static_cast<int32_t>(recs.size()));
    for (const Rec& rec : recs) {
        if (rec.zero) {
            // Has to match the length of a normal record: three u16, two i32, two u16 and five
            // bytes are 6 + 8 + 4 + 5 = 23. A field added below must be added here too.
            for (int k = 0; k < 23; ++k) u8(0);
            continue;
        }
        // Value and passable flag depend on the frame alone, so all the cells sharing a frame
        // carry the same ones.
        TileInfo info = tileInfo(rec.frame);
        u16(0);
        u16(info.value);
        u16(static_cast<unsigned>(rec.frame));
        // Positions are in pixels, not cells, with the column first.
        i32(rec.c * TownMap::kTile);
        i32(rec.r * TownMap::kTile);
        u16(TownMap::kTile);
        u16(TownMap::kTile);
        u8(static_cast<unsigned>(rec.layer));
        u8(info.passable ? 1 : 0);
        u8(0);
        u8(0);
        u8(0);
    }
    return out;
}

// Draws a window of cols by rows cells from (c0, r0), which must lie within the map since the
// index is not checked. With shrink above 1, each output pixel averages a square of shrink by
// shrink pixels.
Image renderMap(const TownMap& map, const Image& sheet, int shrink, int c0, int r0, int cols, int rows) {
    const int T = TownMap::kTile;
    Image full(cols * T, rows * T);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int i = (r0 + r) * TownMap::kCols + (c0 + c);
            // Cells without a frame, such as the chasm, stay black.
            full.fillRect(c * T, r * T, T, T, rgb(0, 0, 0));
            // Ground first, then the upper layer over it. The sheet has ten tiles in a row, so
            // frame 37 is at column 7, row 3.
            for (int f : {map.ground[i], map.upper[i]})
                if (f >= 0) full.copyRect(sheet, (f % 10) * T, (f / 10) * T, T, T, c * T, r * T);
        }
    if (shrink <= 1) return full;
    // The division rounds down, so pixels left over at the right and bottom are dropped: a width
    // of 100 with shrink 3 gives 33 and uses 99.
    Image small(full.width() / shrink, full.height() / shrink);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            int sr = 0, sg = 0, sb = 0;
            for (int j = 0; j < shrink; ++j)
                for (int k = 0; k < shrink; ++k) {
                    const Rgba& p = full.at(x * shrink + k, y * shrink + j);
                    sr += p.r;
                    sg += p.g;
                    sb += p.b;
                }
            int n = shrink * shrink;
            small.at(x, y) = rgb(sr / n, sg / n, sb / n);
        }
    return small;
}

}  // namespace gen
