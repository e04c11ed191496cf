// Paints every cell of the town's tile sheet. Ground textures repeat with a
// period of 32 pixels, so neighbouring cells of one kind join without seams,
// and every tile that stands on grass uses the very same grass underneath.
#include "TileSheet.h"

#include "Tiles.h"

#include <cmath>
#include <functional>

namespace gen {

// Classifies a frame by the first test that matches, giving its value, whether it can be walked
// on, and whether it belongs over other tiles, as crowns, roofs and awnings do. A frame that no
// test names counts as soft, walkable ground, so a new solid tile needs a line here. The ranges
// must agree with the blocks that paintTileSheet fills.
TileInfo tileInfo(int f) {
    using namespace tile;
    auto t = [](uint16_t v, bool pass, bool upper = false) { return TileInfo{v, pass, upper}; };
    if (f == Grass || f == GrassTuft || f == Meadow) return t(value::Soft, true);
    if (f == GrassFlowers || f == FlowerBed) return t(value::Flowers, true);
    if (f == Rock || (f >= Rim && f < Rim + 12) || (f >= Cliff && f < Cliff + 12) || f == Boulder ||
        f == StoneWall)
        return t(value::Stone, false);
    // Road has sixteen cells, one for each combination of joined sides.
    if (f == Cobble || f == Plaza || f == Soil || (f >= Road && f < Road + 16)) return t(value::Paved, true);
    if (f == Crops) return t(value::Crops, false);
    // Water has thirteen cells, one more than Rim and Cliff, because it also has an interior
    // shape.
    if (f >= Water && f < Water + 13) return t(value::Water, false);
    if (f == BridgeH || f == BridgeV) return t(value::Timber, true);
    if (f >= Forest && f < Forest + 3) return t(value::Timber, false);
    if ((f >= OakTL && f <= OakBR) || (f >= PineTL && f <= PineBR) || f == SaplingCrown) return t(value::Timber, false, true);
    if (f == TrunkL || f == TrunkR || f == SaplingTrunk) return t(value::Timber, false);
    // One range spans both roofs, so a frame number placed between the red and the slate block
    // would be classed as roof as well.
    if (f >= RoofRed && f < RoofSlate + 9) return t(value::Building, false, true);
    if (f >= Wall && f <= WallHidden) return t(value::Building, false);
    if (f == FenceH || f == FenceV || f == FencePost || f == Hedge || f == Bush || f == Crates) return t(value::Timber, false);
    if (f >= FountainTL && f <= FountainBR) return t(value::Water, false);
    if (f == Well) return t(value::Water, false);
    if (f == Lamp) return t(value::Building, false);
    if (f == AwningL || f == AwningR) return t(value::Timber, false, true);
    if (f == CounterL || f == CounterR) return t(value::Timber, false);
    if (f == Stairs) return t(value::MapChange, false);
    return t(value::Soft, true);
}

namespace {

constexpr int T = 32;

// Smooth noise whose lattice wraps every 32 pixels.
double pnoise(double x, double y, int cell, int seed) {
    // The cell size must divide 32, or the lattice will not close at the border; the callers here
    // use 4, 8 and 16. A size above 32 would give a period of zero and a division by zero below.
    int period = T / cell;
    double gx = x / cell, gy = y / cell;
    // Floor rather than a plain cast, because a cast would round negative coordinates towards
    // zero.
    int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    double fx = gx - x0, fy = gy - y0;
    // Smoothstep weights have no slope at the lattice points, so the grid does not show as
    // creases.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto h = [&](int ix, int iy) {
        // The remainder is taken twice because it can be negative in C++: with a period of 4,
        // index -1 becomes 3, the same point as on the far side of the tile.
        return hash01(((ix % period) + period) % period, ((iy % period) + period) % period, seed);
    };
    double a = h(x0, y0), b = h(x0 + 1, y0), c = h(x0, y0 + 1), d = h(x0 + 1, y0 + 1);
    double top = a + (b - a) * sx, bot = c + (d - c) * sx;
    return top + (bot - top) * sy;
}

double pfractal(double x, double y, int seed) {
    // Three octaves with weights that add up to 1, so the result keeps the range of a single one.
    // It uses the seeds from seed to seed + 2.
    return pnoise(x, y, 16, seed) * 0.5 + pnoise(x, y, 8, seed + 1) * 0.3 + pnoise(x, y, 4, seed + 2) * 0.2;
}

// Per-pixel hash that repeats every 32 pixels.
double phash(int x, int y, int seed) { return hash01(((x % T) + T) % T, ((y % T) + T) % T, seed); }

// Distances to the nearest and second nearest feature point of a cellular
// pattern that repeats every 32 pixels (cells of `cell` pixels).
void worley(double x, double y, int cell, int seed, double& d1, double& d2, int& id) {
    // As with the noise, cell must divide 32 for the pattern to repeat.
    int period = T / cell;
    int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
    d1 = d2 = 1e9;
    id = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            // The hash takes the wrapped cell, but the position takes the unwrapped one. The point
            // beyond the border is therefore the same as on the opposite side, yet its distance is
            // measured where it lies.
            int gx = cx + i, gy = cy + j;
            int wx = ((gx % period) + period) % period, wy = ((gy % period) + period) % period;
            // With a hash from 0 to 1 a point lies between 0.15 and 0.85 of its cell, or 1.2 to
            // 6.8 pixels for cells of 8. This margin keeps points of neighbouring cells apart.
            double fx = (gx + 0.15 + 0.7 * hash01(wx, wy, seed)) * cell;
            double fy = (gy + 0.15 + 0.7 * hash01(wx, wy, seed + 7)) * cell;
            double d = std::hypot(x - fx, y - fy);
            if (d < d1) {
                // The old nearest point becomes the second nearest before it is replaced; in the
                // other order d2 would be lost.
                d2 = d1;
                d1 = d;
                // The id comes from the wrapped cell, so a stone cut by the border has the same id
                // on both sides. With cells of 8 it runs from 0 to 15.
                id = wy * period + wx;
            } else if (d < d2) {
                d2 = d;
            }
        }
}

const Rgba kGrassDark = rgb(58, 116, 46), kGrassMid = rgb(86, 150, 60), kGrassLight = rgb(128, 184, 78);
const Rgba kDirt = rgb(172, 134, 88), kDirtDark = rgb(128, 94, 58), kDirtLight = rgb(200, 166, 116);
const Rgba kRockDark = rgb(82, 78, 76), kRockMid = rgb(128, 122, 114), kRockLight = rgb(176, 170, 156);
const Rgba kWaterDeep = rgb(34, 84, 146), kWaterMid = rgb(52, 116, 176), kWaterLight = rgb(132, 190, 228);
const Rgba kSand = rgb(196, 176, 122);
const Rgba kWood = rgb(142, 96, 54), kWoodDark = rgb(92, 58, 30), kWoodLight = rgb(184, 134, 82);
const Rgba kOutline = rgb(36, 28, 24);

Rgba grassAt(int x, int y) {
    // The smooth noise gives broad light and dark patches, and the per-pixel hash adds single
    // bright or dark specks. Both repeat every 32 pixels, which lets this same function be used
    // under fences, trunks and banks without a seam.
    double n = pfractal(x, y, 11);
    Rgba c = mix(kGrassDark, kGrassLight, 0.15 + 0.6 * n);
    double h = phash(x, y, 12);
    if (h < 0.05) c = shade(c, 1.18);
    else if (h < 0.10) c = shade(c, 0.84);
    // short blades: a light pixel with a darker one under it
    if (phash(x, y - 1, 12) < 0.05) c = shade(c, 0.9);
    return c;
}

Rgba meadowAt(int x, int y) {
    // tall grass: blades three pixels high, lit tips over darker stems
    Rgba c = grassAt(x, y);
    for (int k = 0; k < 3; ++k)
        if (phash(x, y + k, 21) < 0.07) c = k == 0 ? rgb(160, 204, 96) : shade(grassAt(x, y), 0.8 + 0.05 * k);
    return c;
}

Rgba dirtAt(int x, int y) {
    double n = pfractal(x, y, 31);
    // The factor stays between 0.3 and 0.8, which leaves room for the specks to stand out.
    Rgba c = mix(kDirtDark, kDirtLight, 0.3 + 0.5 * n);
    double h = phash(x, y, 32);
    if (h < 0.04) c = shade(c, 0.78);
    else if (h < 0.08) c = shade(c, 1.12);
    return c;
}

Rgba rockAt(int x, int y) {
    double d1, d2;
    int id;
    worley(x + 0.5, y + 0.5, 8, 41, d1, d2, id);
    double n = pfractal(x, y, 42);
    // The hash of the stone's id gives one tone to a whole stone, while the noise varies it from
    // pixel to pixel.
    double tone = 0.35 + 0.35 * n + 0.25 * hash01(id, 0, 43);
    // light from the upper left: brighter on the upper-left side of each stone
    double dl, dl2, dr, dr2;
    int idl, idr;
    worley(x - 0.7, y - 0.7, 8, 41, dl, dl2, idl);
    worley(x + 1.7, y + 1.7, 8, 41, dr, dr2, idr);
    tone += (dr - dl) * 0.05;
    // The sum can leave the range from 0 to 1, so it is clamped before mixing.
    Rgba c = mix(kRockDark, kRockLight, tone < 0 ? 0 : tone > 1 ? 1 : tone);
    // Where the two nearest points are almost equally far, the pixel is on the border between two
    // stones. Raising 1.3 widens the cracks.
    if (d2 - d1 < 1.3) c = shade(kRockDark, 0.8);  // cracks between stones
    return c;
}

Rgba waterAt(int x, int y, double depth) {
    // Doubling y squeezes the noise vertically, so the patches look wide and flat. It still wraps,
    // since a step of 32 rows becomes 64, a multiple of the period.
    double n = pnoise(x * 1.0, y * 2.0, 16, 51) * 0.6 + pnoise(x, y, 8, 52) * 0.4;
    // Depth is capped at 1 because callers pass large values for open water. The mix then reaches
    // at most 0.95.
    Rgba c = mix(kWaterMid, kWaterDeep, std::min(1.0, depth) * 0.6 + n * 0.35);
    // ripples: short bright dashes
    double w = std::sin((x + 8 * pnoise(x, y, 16, 53)) * 0.39 + y * 0.85);
    // Only the crests of the wave pass, and the hash removes some of their pixels, which breaks
    // long lines into dashes.
    if (w > 0.93 && phash(x, y, 54) < 0.6) c = mix(c, kWaterLight, 0.7);
    return c;
}

Rgba cobbleAt(int x, int y, int seed) {
    int row = y / 8;
    // Odd rows move by half a stone, and the remainder wraps the stone cut by the border: in row
    // 1, x = 28 becomes 0 and continues the stone at the left side. Coordinates must be from 0 to
    // 31.
    int sx = (x + (row % 2) * 4) % T;
    // A row holds four stones, so stepping by 8 a row gives different numbers to different stones.
    int stone = (sx / 8) + row * 8;
    int lx = sx % 8, ly = y % 8;
    double tone = 0.45 + 0.35 * hash01(stone, seed, 61);
    Rgba base = mix(rgb(110, 104, 98), rgb(184, 176, 162), tone);
    bool mortar = lx == 7 || ly == 7;
    // A stone's face covers 0 to 6 both ways. Painting its four corner pixels as mortar makes it
    // look rounded.
    bool rounded = (lx == 0 || lx == 6) && (ly == 0 || ly == 6);
    if (mortar || rounded) return rgb(92, 86, 80);
    // The upper and left edges are lit and the lower and right ones dark. The corner tests come
    // earlier, so these edges never reach the corners.
    if (lx == 0 || ly == 0) return shade(base, 1.12);
    if (lx == 6 || ly == 6) return shade(base, 0.82);
    if (phash(x, y, 62 + seed) < 0.05) return shade(base, 0.9);
    return base;
}

Rgba plazaAt(int x, int y) {
    // Slabs of 16 pixels, four to a tile. The last column and row of a slab are the joint, the
    // first ones its lit edge; a caller with a larger canvas must reduce x and y to one tile
    // first.
    int sx = x / 16, sy = y / 16;
    int lx = x % 16, ly = y % 16;
    double tone = 0.55 + 0.25 * hash01(sx + (sy % 2) * 3, sy, 71);
    Rgba base = mix(rgb(150, 140, 124), rgb(214, 204, 182), tone);
    if (lx == 15 || ly == 15) return rgb(120, 112, 100);
    if (lx == 0 || ly == 0) return shade(base, 1.08);
    double n = pfractal(x, y, 72);
    base = shade(base, 0.92 + 0.14 * n);
    if (phash(x, y, 73) < 0.03) base = shade(base, 0.88);
    return base;
}

using PixelFn = std::function<Rgba(int, int)>;

Image fillTile(const PixelFn& fn) {
    // The function is called once for each pixel with coordinates from 0 to 31, so the painters
    // need no bounds handling of their own.
    Image im(T, T);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) im.at(x, y) = fn(x, y);
    return im;
}

Image grassTile() { return fillTile(grassAt); }

// Signed distance to an area's edge inside a cell, positive inside the area.
// `inset` is how far the edge lies from a cell side that borders the outside.
double edgeDistance(int shape, double px, double py, double inset) {
    // r is the radius of rounded corners, and it grows with the inset. The value 1e3 stands for a
    // pixel far from any edge; it is larger than any distance in a cell.
    const double big = 1e3, r = inset + 4;
    // Distances from the four straight edges, each positive on the area's side. With an inset of
    // 5, a pixel centre at py = 6.5 has n = 1.5.
    double n = py - inset, e = (T - inset) - px, s = (T - inset) - py, w = px - inset;
    auto corner = [&](double cx, double cy, double sx, double sy) {
        // rounded outer corner of the area at (cx, cy); (sx, sy) point inward
        double qx = (px - (cx + sx * r)) * -sx, qy = (py - (cy + sy * r)) * -sy;
        if (qx > 0 && qy > 0) return r - std::hypot(qx, qy);
        return big;
    };
    switch (shape) {
        case kInterior: return big;
        case kEdgeN: return n;
        case kEdgeE: return e;
        case kEdgeS: return s;
        case kEdgeW: return w;
        // The smallest value is the tightest limit, so the minimum cuts the area by both sides and
        // by the arc. For kOuterNW with inset 5 the arc's centre is (14, 14); the point (6, 6) is
        // 1 inside both sides, but 9 - 11.3 puts it 2.3 outside.
        case kOuterNE: return std::min({n, e, corner(T - inset, inset, -1, 1)});
        case kOuterSE: return std::min({s, e, corner(T - inset, T - inset, -1, -1)});
        case kOuterSW: return std::min({s, w, corner(inset, T - inset, 1, -1)});
        case kOuterNW: return std::min({n, w, corner(inset, inset, 1, 1)});
        // Here the outside only touches one corner of the cell, so it is a quarter disc of radius
        // inset. Along the cell's sides this equals the distance used by the straight edges, so
        // the outlines meet in neighbouring cells.
        case kInnerNE: return std::hypot(px - T, py) - inset;
        case kInnerSE: return std::hypot(px - T, py - T) - inset;
        case kInnerSW: return std::hypot(px, py - T) - inset;
        case kInnerNW: return std::hypot(px, py) - inset;
    }
    return big;
}

// Unit vector from the area toward the outside at a pixel (for shading faces).
void edgeNormal(int shape, double px, double py, double inset, double& nx, double& ny) {
    // Samples the distance half a pixel to either side. Taking the smaller coordinate minus the
    // larger gives the direction in which the distance falls, which is outward. For a south edge
    // this yields ny = 1, pointing down the image.
    double a = edgeDistance(shape, px + 0.5, py, inset), b = edgeDistance(shape, px - 0.5, py, inset);
    double c = edgeDistance(shape, px, py + 0.5, inset), d = edgeDistance(shape, px, py - 0.5, inset);
    nx = b - a;
    ny = d - c;
    double len = std::hypot(nx, ny);
    // In places where the distance is constant, as in an interior cell, there is no direction;
    // dividing by the length would fail, so the result is a zero vector.
    if (len > 1e-9) {
        nx /= len;
        ny /= len;
    } else {
        nx = ny = 0;
    }
}

Image waterTile(int shape) {
    return fillTile([shape](int x, int y) {
        // The wobble moves the bank by up to 1.5 pixels either way. Its noise repeats with the
        // tile, so the bank still meets at the cell sides.
        double s = edgeDistance(shape, x + 0.5, y + 0.5, 6) + (pnoise(x, y, 8, 81) - 0.5) * 3.0;
        // The bands run from land to water: grass, sandy grass, sand, wet sand, water. The tests
        // rely on this rising order of s.
        if (s < -1.5) return grassAt(x, y);
        if (s < 0.0) return mix(kSand, grassAt(x, y), 0.35);
        if (s < 1.5) return kSand;
        if (s < 2.5) return mix(kSand, rgb(100, 120, 110), 0.6);
        // Depth starts at 0 where the sand ends and reaches 1 eight pixels further in, at s =
        // 10.5. An interior cell has a huge s, which waterAt caps.
        Rgba c = waterAt(x, y, (s - 2.5) / 8.0);
        if (s < 5) c = shade(c, 0.85);  // the bank's shadow on the water
        return c;
    });
}

Image roadTile(int mask) {
    return fillTile([mask](int x, int y) {
        double px = x + 0.5, py = y + 0.5;
        // Half the road's width, so a road is about 19 pixels across before the noise moves its
        // edges.
        const double hw = 9.5;
        // distance to the road's skeleton: the centre and arms to joined sides
        double d = std::hypot(px - 16, py - 16);
        // The bits are 1 north, 2 east, 4 south and 8 west. A set bit extends the road as a
        // straight arm from the centre to that side; without arms the distance to the centre makes
        // a round end. Mask 5 is a straight north-south road.
        if (mask & 1) d = std::min(d, py <= 16 ? std::abs(px - 16) : d);
        if (mask & 4) d = std::min(d, py >= 16 ? std::abs(px - 16) : d);
        if (mask & 2) d = std::min(d, px >= 16 ? std::abs(py - 16) : d);
        if (mask & 8) d = std::min(d, px <= 16 ? std::abs(py - 16) : d);
        // A road cell with no neighbours becomes a squarish patch. The factor 0.9 lets it reach
        // about 10.6 pixels from the centre instead of 9.5.
        if (mask == 0) d = std::max(std::abs(px - 16), std::abs(py - 16)) * 0.9;
        double edge = hw + (pnoise(x, y, 4, 91) - 0.5) * 3.0;
        double s = edge - d;
        if (s < -1) return grassAt(x, y);
        if (s < 0.5) return mix(grassAt(x, y), kDirtDark, 0.55);
        Rgba c = dirtAt(x, y);
        if (s < 2) c = shade(c, 0.88);
        // wheel ruts along the arms
        if ((mask & 5) && std::abs(std::abs(px - 16) - 5) < 0.8 && phash(x, y, 92) < 0.7) c = shade(c, 0.9);
        if ((mask & 10) && std::abs(std::abs(py - 16) - 5) < 0.8 && phash(x, y, 93) < 0.7) c = shade(c, 0.9);
        return c;
    });
}

Image cliffTile(int shape) {
    // Rock meeting open ground: a stony top, a face where it drops toward the
    // south, and grass beyond.
    Image im(T, T);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // The same inset is used for the distance and the normal below, since both must
            // describe the same edge. The noise moves only the distance.
            double s = edgeDistance(shape, px, py, 5) + (pnoise(x, y, 8, 101) - 0.5) * 3.0;
            double nx, ny;
            edgeNormal(shape, px, py, 5, nx, ny);
            Rgba c;
            if (s < 0) {
                c = grassAt(x, y);
                if (s > -3) c = shade(c, 0.75);  // shadow at the foot of the rock
            } else if (ny > 0.35 && s < 9) {
                // the face, lit from above: darker toward the bottom
                double t = s / 9.0;
                c = mix(rgb(70, 64, 60), rgb(124, 116, 106), t);
                // Dark streaks every five columns; adding half of s slants them as they climb.
                if (((x + static_cast<int>(s * 0.5)) % 5) == 0) c = shade(c, 0.8);
                if (s > 8) c = kRockLight;
            } else {
                c = rockAt(x, y);
                if (s < 1.2) c = kOutline;
            }
            im.at(x, y) = c;
        }
    return im;
}

Image rimTile(int shape) {
    // Rock at the lip of the chasm: the stone ends and a wall falls away into
    // the dark.
    Image im(T, T);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // The larger inset of 12 leaves room for the ten-pixel wall below the lip; beyond that
            // the cell is black.
            double s = edgeDistance(shape, px, py, 12) + (pnoise(x, y, 8, 111) - 0.5) * 4.0;
            Rgba c;
            if (s < -10) {
                c = rgb(0, 0, 0);
            } else if (s < 0) {
                double t = (s + 10) / 10.0;  // 1 at the lip, 0 deep down
                // Squaring t makes the light fade quickly: five pixels below the lip t is 0.5 and
                // the brightness a quarter.
                c = shade(mix(rgb(60, 54, 52), rgb(104, 96, 90), phash(x, y, 112) * 0.4), t * t);
                if (((x * 3 + y) % 7) == 0) c = shade(c, 0.7);
            } else if (s < 2) {
                c = rgb(196, 188, 172);  // worn lip catching the light
            } else {
                c = rockAt(x, y);
            }
            im.at(x, y) = c;
        }
    return im;
}

Image forestTile(int variant) {
    Image im(T, T);
    // Starts with a dark fill, so gaps between the crowns read as deep shade and no pixel stays
    // clear.
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) im.at(x, y) = rgb(26, 58, 30);
    struct Crown {
        double x, y, r;
    };
    // Crowns across the cell sides are the same in every variant, so any two
    // forest cells join; the inner crowns differ.
    const Crown shared[] = {{0, 6, 8}, {16, 0, 8}, {0, 24, 7.5}, {26, 0, 7}, {8, 32, 7}};
    const Crown inner[3][3] = {{{12, 14, 9}, {24, 22, 8.5}, {16, 27, 6}},
                               {{10, 20, 9}, {22, 12, 9}, {25, 26, 6.5}},
                               {{15, 15, 10}, {25, 24, 7}, {7, 13, 5.5}}};
    auto crown = [&](const Crown& c, int seed) {
        // A crown is painted nine times, shifted by whole tiles. The part that leaves the cell on
        // one side then comes back in on the opposite side.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                double cx = c.x + dx * T, cy = c.y + dy * T;
                for (int y = 0; y < T; ++y)
                    for (int x = 0; x < T; ++x) {
                        double ux = (x + 0.5 - cx) / c.r, uy = (y + 0.5 - cy) / c.r;
                        double d = ux * ux + uy * uy;
                        double wob = (pnoise(x, y, 4, 121 + seed) - 0.5) * 0.5;
                        // The wobble changes the squared distance by up to 0.25 either way, which
                        // makes the edge ragged. The dark rim test below uses the same wobble so
                        // that the rim follows that edge.
                        if (d > 1.0 + wob) continue;
                        // leafy shading, brighter toward the upper left
                        double lit = 0.55 - 0.35 * (ux + uy) * 0.7 - 0.3 * d;
                        double leaf = phash(x, y, 122 + seed);
                        Rgba col = mix(rgb(34, 86, 38), rgb(104, 164, 66), std::clamp(lit + leaf * 0.25, 0.0, 1.0));
                        if (d > 0.8 + wob) col = rgb(24, 56, 28);
                        im.at(x, y) = col;
                    }
            }
    };
    int k = 0;
    // The shared crowns go first and use seeds 0 to 4, so they look alike in the three variants.
    for (const auto& c : shared) crown(c, k++);
    // k goes on from 5 here, so variant 0 gets seeds 15 to 17, variant 1 18 to 20 and variant 2 21
    // to 23. No two inner crowns share their leaves. variant must be 0, 1 or 2.
    for (const auto& c : inner[variant]) crown(c, 10 + variant * 3 + k++);
    return im;
}

// A round crown, drawn into a canvas, shaded from the upper left.
void paintCrown(Image& im, double cx, double cy, double rx, double ry, Rgba dark, Rgba light, int seed) {
    // Covers whatever canvas it is given, and pixels outside the crown keep what they had. The
    // same code therefore serves clear crown canvases and the bush on grass.
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            double ux = (x + 0.5 - cx) / rx, uy = (y + 0.5 - cy) / ry;
            double ang = std::atan2(uy, ux);
            // Whole multiples of the angle, 7 and 11, make the outline close without a jump where
            // atan2 changes from pi to -pi. The lobes change the radius by at most 0.11.
            double lobes = 0.06 * std::sin(ang * 7 + seed) + 0.05 * std::sin(ang * 11 + seed * 2);
            double d = std::sqrt(ux * ux + uy * uy);
            if (d > 1.0 + lobes) continue;
            // clumps of leaves
            double dc1, dc2;
            int id;
            worley(x * 1.0, y * 1.0, 8, seed, dc1, dc2, id);
            double lit = 0.62 - 0.42 * (ux * 0.6 + uy * 0.8) - 0.25 * d * d;
            // Brightens the middle of a leaf clump by up to 0.175 and darkens pixels far from it.
            // The next line sinks the gaps between two clumps.
            lit += (0.5 - dc1 / 8.0) * 0.35;
            if (dc2 - dc1 < 1.0) lit -= 0.2;
            Rgba c = mix(dark, light, std::clamp(lit, 0.0, 1.0));
            if (hash01(x, y, seed + 5) < 0.05) c = shade(c, 1.15);
            // Comes last so that the rim overrides light and specks and stays an even dark line.
            if (d > 0.93 + lobes) c = shade(dark, 0.75);
            im.at(x, y) = c;
        }
}

void shadowEllipse(Image& im, double cx, double cy, double rx, double ry) {
    // Darkens what is already there, so it belongs after the ground and before the object that
    // casts the shadow.
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            double ux = (x + 0.5 - cx) / rx, uy = (y + 0.5 - cy) / ry;
            if (ux * ux + uy * uy <= 1) im.at(x, y) = shade(im.at(x, y), 0.7);
        }
}

Image oakCrown() {
    Image im(64, 64);
    // The centre sits above the middle of the canvas. Even with its lobes the crown ends near y =
    // 54, which leaves the lowest rows clear.
    paintCrown(im, 32, 25, 30, 26, rgb(30, 82, 36), rgb(140, 196, 80), 131);
    return im;
}

Image pineCrown() {
    Image im(64, 64);
    // tiers of a fir seen from above and in front, smallest on top
    const double tiers[4][3] = {{32, 48, 27}, {32, 36, 22}, {32, 24, 16}, {32, 13, 10}};
    for (int t = 0; t < 4; ++t) {
        double cx = tiers[t][0], by = tiers[t][1], hw = tiers[t][2];
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                double dy = by - (y + 0.5);  // height above the tier's base
                // A tier is 1.2 times as high as its half width and hangs up to three pixels below
                // its base line. The top tier, base 13 and half width 10, ends in a point at y =
                // 1.
                if (dy < -3 || dy > hw * 1.2) continue;
                double half = hw * (1 - dy / (hw * 1.2));
                double dx = x + 0.5 - cx;
                double jag = 1.5 * std::sin(dx * 1.3 + t);
                if (std::abs(dx) > half + jag * 0.5) continue;
                // The absolute sine cuts scallops into the hanging fringe. The dark test further
                // down uses the same curve 1.5 pixels higher, so the shadow follows the scallops.
                if (dy < -3 + std::abs(std::sin(dx * 0.9)) * 3) continue;
                double lit = 0.55 - 0.5 * dx / (half + 1) * 0.6 + dy / (hw * 1.2) * 0.2;
                lit += (hash01(x, y, 140 + t) - 0.5) * 0.25;
                Rgba c = mix(rgb(20, 62, 44), rgb(86, 150, 96), std::clamp(lit, 0.0, 1.0));
                if (dy < -1.5 + std::abs(std::sin(dx * 0.9)) * 3) c = rgb(16, 44, 32);
                im.at(x, y) = c;
            }
    }
    im.outline(rgb(14, 36, 26));
    return im;
}

// Trunk base under a two-cell crown: the pair of layer-0 cells below it.
Image trunkPair() {
    Image im(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) im.at(x, y) = grassAt(x % 32, y);
    shadowEllipse(im, 34, 22, 26, 9);
    // The trunk lies across the line between the two cells at x = 32, so neither half is complete
    // without the other.
    for (int y = 6; y < 28; ++y)
        for (int x = 26; x < 38; ++x) {
            // The trunk is ten pixels wide down to row 22 and twelve from row 23. The loop's own
            // columns cap the flare at that width.
            double flare = (y > 22) ? (y - 22) * 0.8 : 0;
            double dx = x + 0.5 - 32;
            if (std::abs(dx) > 5 + flare) continue;
            double lit = 0.6 - dx / 8.0;
            Rgba c = mix(rgb(62, 40, 24), rgb(138, 96, 58), std::clamp(lit, 0.0, 1.0));
            if (((y + x * 3) % 5) == 0) c = shade(c, 0.8);
            im.at(x, y) = c;
        }
    // roots
    im.line(24, 27, 28, 24, 2.5, rgb(92, 62, 36));
    im.line(40, 27, 36, 24, 2.5, rgb(80, 52, 30));
    return im;
}

Image saplingTrunk() {
    Image im = grassTile();
    // Shadow first, then trunk, since the shadow would darken a trunk that was already drawn.
    shadowEllipse(im, 17, 27, 11, 4);
    for (int y = 16; y < 29; ++y)
        for (int x = 14; x < 19; ++x) im.at(x, y) = x < 16 ? rgb(132, 92, 56) : rgb(84, 56, 32);
    return im;
}

Image saplingCrown() {
    Image im(32, 32);
    paintCrown(im, 16, 12, 14, 12, rgb(40, 96, 40), rgb(156, 206, 92), 151);
    return im;
}

// Roof of nine cells (3 by 3 layout): rows top, middle, eave.
Image roofSheet(bool slate) {
    Image im(96, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // cx and cy say which of the nine cells a pixel is in, lx and ly where it is inside
            // that cell. The tile pattern uses the local values and starts again in each cell; the
            // hash adds cx and cy so that the tones differ between cells.
            int cy = y / 32, ly = y % 32, cx = x / 32, lx = x % 32;
            Rgba c;
            if (slate) {
                // Slates are 10 by 6 pixels, and odd rows are moved by half a slate. The last row
                // of a course is its dark lower edge.
                int row = ly / 6;
                int off = (row % 2) * 5;
                int col = (lx + off) / 10;
                double tone = 0.4 + 0.35 * hash01(col + cx * 7, row + cy * 11, 161);
                c = mix(rgb(54, 64, 84), rgb(120, 134, 160), tone);
                if (ly % 6 == 5) c = rgb(36, 42, 56);
                else if ((lx + off) % 10 == 0) c = rgb(44, 52, 68);
                else if (ly % 6 == 0) c = shade(c, 1.15);
            } else {
                int row = ly / 5;
                int off = (row % 2) * 4;
                int u = (lx + off) % 8;
                double tone = 0.45 + 0.3 * hash01((lx + off) / 8 + cx * 5, row + cy * 9, 162);
                c = mix(rgb(140, 48, 36), rgb(214, 104, 70), tone);
                // rounded tile bottoms: a darker scallop line
                double arc = 4 - std::abs(u - 3.5);
                if (ly % 5 == 4 || (ly % 5 == 3 && arc < 1.5)) c = rgb(96, 32, 26);
                else if (u == 0) c = shade(c, 0.8);
                else if (u == 2) c = shade(c, 1.12);
            }
            // the slope gets lighter toward the ridge
            if (cy == 0) c = shade(c, 1.06);
            if (cy == 2) c = shade(c, 0.92);
            // ridge cap along the top
            if (cy == 0 && ly < 6) {
                c = slate ? rgb(70, 78, 96) : rgb(120, 44, 34);
                if (ly == 0 || ly == 5) c = kOutline;
                else if (ly == 1) c = shade(c, 1.4);
            }
            // eave: the edge of the roof and its shadow line
            if (cy == 2 && ly >= 26) {
                c = ly < 29 ? (slate ? rgb(40, 46, 60) : rgb(90, 34, 26)) : kOutline;
                // The two lowest rows become clear again, so the roof cell needs a wall or ground
                // tile beneath it.
                if (ly >= 30) c = Rgba{};  // open below the eave: the wall shows
            }
            // verge boards at the gable ends
            if ((cx == 0 && lx < 4) || (cx == 2 && lx >= 28)) {
                if (!(cy == 2 && ly >= 30)) {
                    bool outer = (cx == 0 && lx == 0) || (cx == 2 && lx == 31);
                    c = outer ? kOutline : (slate ? rgb(92, 70, 52) : rgb(236, 220, 190));
                    if (!outer && ((cx == 0 && lx == 3) || (cx == 2 && lx == 28))) c = shade(c, 0.7);
                }
            }
            im.at(x, y) = c;
        }
    return im;
}

Image facade(int kind) {
    // 0 plain, 1 window, 2 door, 3 hidden; timber frame with plaster panels
    Image im(T, T);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            // Later lines override earlier ones: plaster, beams, stone footing, then the shade
            // under the eave. Window and door are painted over the finished wall.
            Rgba c = mix(rgb(216, 200, 164), rgb(238, 226, 196), pfractal(x, y, 171) * 0.6);
            if (phash(x, y, 172) < 0.04) c = shade(c, 0.94);
            bool beam = x < 3 || x >= 29 || y >= 28 || (y >= 12 && y < 14);
            // The brace follows y = x + 11, from about (4, 15) down to (16, 27), inside the lower
            // panel of a plain wall.
            if (kind == 0 && std::abs((x - 3) - (y - 14) * 1.0) < 1.5 && y >= 14 && y < 28 && x > 3 && x < 29)
                beam = true;  // a diagonal brace
            if (beam) c = ((x + y) % 6 == 0) ? rgb(76, 48, 28) : rgb(96, 62, 36);
            if (y >= 30) c = rgb(110, 104, 96);  // stone footing
            // The first four rows are darkened by factors rising from 0.55 to 0.79, as a soft
            // shadow that fades downwards.
            if (y < 4) c = shade(c, 0.55 + y * 0.08);  // under the eave
            if (kind == 3) c = shade(c, 0.6);
            im.at(x, y) = c;
        }
    if (kind == 1) {
        im.fillRect(8, 7, 16, 17, kOutline);
        im.fillRect(9, 8, 14, 15, rgb(60, 92, 130));
        for (int y = 8; y < 23; ++y)
            for (int x = 9; x < 23; ++x)
                if (x - 9 + (y - 8) < 7) im.at(x, y) = rgb(150, 196, 226);
        im.fillRect(15, 8, 2, 15, rgb(96, 62, 36));
        im.fillRect(9, 15, 14, 1, rgb(96, 62, 36));
        im.fillRect(4, 7, 4, 17, rgb(54, 104, 70));   // shutters
        im.fillRect(24, 7, 4, 17, rgb(54, 104, 70));
        im.fillRect(7, 24, 18, 4, rgb(110, 70, 40));  // flower box
        for (int i = 0; i < 6; ++i) {
            static const Rgba fl[3] = {rgb(230, 60, 80), rgb(250, 210, 70), rgb(240, 240, 250)};
            im.fillRect(8 + i * 3, 22 + (i % 2), 2, 2, fl[i % 3]);
            im.set(9 + i * 3, 24, rgb(60, 130, 50));
        }
    } else if (kind == 2) {
        for (int y = 6; y < 30; ++y)
            for (int x = 8; x < 24; ++x) {
                double dx = x + 0.5 - 16, dy = y + 0.5 - 14;
                // Above row 14 the door is the upper half of a circle of radius 8 about (16, 14),
                // and 64 is that radius squared. The limit of 49 on the next line leaves a dark
                // frame about one pixel wide.
                if (y < 14 && dx * dx + dy * dy > 64) continue;
                bool edge = (y < 14 && dx * dx + dy * dy > 49) || x == 8 || x == 23;
                Rgba c = ((x - 8) % 4 == 0) ? rgb(92, 54, 28) : rgb(128, 78, 40);
                if (edge) c = kOutline;
                im.at(x, y) = c;
            }
        im.fillRect(19, 18, 2, 2, rgb(230, 200, 90));
        im.fillRect(6, 30, 20, 2, rgb(150, 144, 134));  // doorstep
    }
    return im;
}

Image stoneWallTile() {
    Image im = grassTile();
    for (int y = 8; y < 30; ++y)
        for (int x = 0; x < T; ++x) {
            // Blocks are 12 by 7 pixels with joints in the last column and row, and odd rows are
            // moved by half a block. The hash below uses the same shift, so a block has one tone.
            int row = (y - 8) / 7, lx = (x + (row % 2) * 6) % 12, ly = (y - 8) % 7;
            Rgba c = mix(rgb(120, 114, 104), rgb(176, 168, 150), hash01((x + (row % 2) * 6) / 12, row, 181));
            if (lx == 11 || ly == 6) c = rgb(84, 80, 74);
            if (y < 10) c = shade(c, 1.15);
            if (y >= 27) c = shade(c, 0.7);
            im.at(x, y) = c;
        }
    // Row 30 is still grass at this point and is darkened as the wall's shadow.
    for (int x = 0; x < T; ++x) im.at(x, 30) = shade(im.at(x, 30), 0.7);
    return im;
}

void fencePost(Image& im, int cx, int top, int bottom) {
    // The post is four pixels wide, light left of cx and darker from cx on, with a dark line on
    // both sides. bottom is not part of the post; that row receives its shadow.
    for (int y = top; y < bottom; ++y)
        for (int x = cx - 2; x < cx + 2; ++x) im.set(x, y, x < cx ? kWoodLight : kWood);
    im.fillRect(cx - 2, top, 4, 1, kWoodDark);
    for (int y = top; y < bottom; ++y) {
        im.set(cx - 3, y, kOutline);
        im.set(cx + 2, y, kOutline);
    }
    im.fillRect(cx - 3, bottom, 6, 1, shade(grassAt(cx, bottom), 0.6));
}

Image fenceTile(int kind) {
    Image im = grassTile();
    auto rail = [&](int x0, int x1, int y) {
        im.fillRect(x0, y, x1 - x0, 1, kOutline);
        im.fillRect(x0, y + 1, x1 - x0, 2, kWoodLight);
        im.fillRect(x0, y + 3, x1 - x0, 1, kWoodDark);
        // The shadow takes its colour from the grass of that row, so it still looks like shaded
        // grass.
        im.fillRect(x0, y + 4, x1 - x0, 1, shade(grassAt(0, y + 4), 0.7));
    };
    auto vrail = [&](int y0, int y1) {
        im.fillRect(14, y0, 1, y1 - y0, kOutline);
        im.fillRect(15, y0, 2, y1 - y0, kWoodLight);
        im.fillRect(17, y0, 1, y1 - y0, kWoodDark);
        im.fillRect(18, y0, 1, y1 - y0, kOutline);
    };
    if (kind == 0) {
        // The horizontal tile and the post tile put their rails on the same rows, 13 and 21, so
        // the rails run on from cell to cell. Posts are drawn after the rails to stand in front of
        // them.
        rail(0, T, 13);
        rail(0, T, 21);
        fencePost(im, 8, 9, 28);
        fencePost(im, 24, 9, 28);
    } else if (kind == 1) {
        vrail(0, T);
        fencePost(im, 16, 0, 10);
        fencePost(im, 16, 16, 26);
    } else {
        rail(0, T, 13);
        rail(0, T, 21);
        // The upright rail is left out between rows 9 and 25, where the crossing rails and the
        // post take over. It uses the same columns as the vertical tile, so both join.
        vrail(0, 9);
        vrail(26, T);
        fencePost(im, 16, 6, 28);
    }
    return im;
}

Image fountainSheet() {
    Image im(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) im.at(x, y) = plazaAt(x % 32, y % 32);
    shadowEllipse(im, 34, 36, 30, 27);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Stretching y by 1.1 before measuring makes the basin slightly flat: 29 pixels to the
            // side, but about 26 up and down.
            double dx = x + 0.5 - 32, dy = (y + 0.5 - 32) * 1.1;
            double d = std::hypot(dx, dy);
            if (d > 29) continue;
            Rgba c;
            if (d > 24) {
                double lit = 0.6 - (dx + dy) / 60.0;
                c = mix(rgb(120, 116, 110), rgb(220, 214, 200), std::clamp(lit, 0.0, 1.0));
                if (d > 28) c = kOutline;
                if (std::abs(d - 24.5) < 0.7) c = rgb(96, 92, 88);
            } else {
                c = waterAt(x % 32, y % 32, 0.3 + d / 40.0);
                // Ripples round the pillar, one roughly every 5.7 pixels, with only the crests of
                // the sine made bright.
                double ring = std::sin(d * 1.1);
                if (ring > 0.85) c = mix(c, kWaterLight, 0.55);
                if (dy < 0 && d > 20) c = shade(c, 0.8);  // the rim's shadow on the water
            }
            im.at(x, y) = c;
        }
    // the pillar and its spray
    im.fillCircle(32, 31, 6.5, kOutline);
    im.fillCircle(32, 31, 5.5, rgb(170, 164, 152));
    im.fillCircle(31, 30, 3, rgb(214, 208, 196));
    im.fillCircle(32, 24, 3.5, rgb(200, 230, 250));
    im.fillCircle(32, 22, 2, rgb(250, 252, 255));
    for (int i = 0; i < 8; ++i) {
        // 0.785 is about an eighth of a full turn, so the eight drops form a ring. It is a little
        // lower than it is wide, like the basin.
        double a = i * 0.785;
        im.fillCircle(32 + std::cos(a) * 11, 31 + std::sin(a) * 10, 1.2, rgb(220, 240, 252));
    }
    return im;
}

Image hedgeTile() {
    return fillTile([](int x, int y) {
        double d1, d2;
        int id;
        worley(x + 0.5, y + 0.5, 8, 191, d1, d2, id);
        // A clump is bright at its middle and loses light with distance: 0.7 at the centre, 0.2 at
        // 4.5 pixels. The hash makes whole clumps up to 0.1 lighter or darker.
        double lit = 0.7 - d1 / 9.0 + (hash01(id, 1, 192) - 0.5) * 0.2;
        Rgba c = mix(rgb(28, 76, 34), rgb(100, 160, 70), std::clamp(lit, 0.0, 1.0));
        if (phash(x, y, 193) < 0.08) c = shade(c, 1.2);
        return c;
    });
}

Image bushTile() {
    Image im = grassTile();
    shadowEllipse(im, 17, 22, 14, 8);
    paintCrown(im, 16, 16, 13, 11, rgb(36, 92, 40), rgb(140, 196, 84), 201);
    // The berries go on last, since the crown would cover them.
    im.fillCircle(10, 13, 1.3, rgb(220, 60, 70));
    im.fillCircle(20, 11, 1.3, rgb(220, 60, 70));
    im.fillCircle(15, 19, 1.3, rgb(220, 60, 70));
    return im;
}

Image boulderTile() {
    Image im = grassTile();
    shadowEllipse(im, 18, 24, 14, 6);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            double ux = (x + 0.5 - 16) / 13, uy = (y + 0.5 - 18) / 10;
            double d = ux * ux + uy * uy;
            // The noise moves the limit by up to 0.15 either way, so the boulder's outline is
            // uneven. Pixels beyond it keep the grass and the shadow.
            if (d > 1 + (pnoise(x, y, 4, 211) - 0.5) * 0.3) continue;
            double lit = 0.65 - 0.45 * (ux * 0.6 + uy * 0.8) - 0.2 * d;
            Rgba c = mix(kRockDark, kRockLight, std::clamp(lit + (phash(x, y, 212) - 0.5) * 0.15, 0.0, 1.0));
            if (d > 0.86) c = kOutline;
            im.at(x, y) = c;
        }
    im.line(11, 15, 16, 19, 1, rgb(90, 86, 80));
    return im;
}

Image wellTile() {
    Image im = fillTile([](int x, int y) { return cobbleAt(x, y, 1); });
    shadowEllipse(im, 18, 19, 15, 13);
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            double d = std::hypot(x + 0.5 - 16, (y + 0.5 - 17) * 1.15);
            if (d > 14) continue;
            Rgba c;
            if (d > 9) {
                // Cuts the ring into stones by angle. Adding pi makes the angle non-negative, and
                // the factor 3 gives segment numbers from 0 to 18, each with a tone of its own.
                int seg = static_cast<int>((std::atan2(y - 17.0, x - 16.0) + 3.1416) * 3);
                c = mix(rgb(120, 114, 106), rgb(190, 182, 166), hash01(seg, 0, 221));
                if (d > 13.2) c = kOutline;
            } else {
                c = mix(rgb(16, 30, 50), rgb(40, 80, 120), d / 12.0);
            }
            im.at(x, y) = c;
        }
    // crossbar and bucket
    im.fillRect(1, 8, 30, 3, kWood);
    im.fillRect(1, 8, 30, 1, kWoodLight);
    im.fillRect(3, 4, 3, 16, kWoodDark);
    im.fillRect(26, 4, 3, 16, kWoodDark);
    im.line(16, 11, 16, 15, 1, rgb(60, 50, 40));
    im.fillRect(13, 15, 6, 4, rgb(120, 82, 48));
    return im;
}

Image lampTile() {
    Image im = fillTile([](int x, int y) { return cobbleAt(x, y, 0); });
    // warm light pooled on the stones
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            // Stretching y by 1.6 flattens the pool of light to about 14 by 9 pixels round the
            // lamp's foot. Its strength falls from 0.25 at the centre to 0 at the rim, so no edge
            // shows.
            double d = std::hypot(x + 0.5 - 16, (y + 0.5 - 26) * 1.6);
            if (d < 14) im.at(x, y) = mix(im.at(x, y), rgb(255, 230, 160), 0.25 * (1 - d / 14));
        }
    shadowEllipse(im, 20, 28, 5, 2);
    // Dark boxes go first and lighter ones one pixel smaller follow, which leaves an outline. The
    // housing comes after the post and covers its upper end.
    im.fillRect(14, 8, 4, 20, kOutline);
    im.fillRect(15, 8, 2, 20, rgb(60, 64, 70));
    im.fillRect(12, 26, 8, 3, rgb(50, 54, 60));
    im.fillRect(10, 1, 12, 9, kOutline);
    im.fillRect(11, 2, 10, 7, rgb(255, 220, 120));
    im.fillRect(12, 3, 4, 4, rgb(255, 250, 210));
    im.fillRect(9, 0, 14, 2, rgb(50, 54, 60));
    return im;
}

Image awningPair() {
    Image im(64, 32);
    for (int y = 2; y < 26; ++y)
        for (int x = 1; x < 63; ++x) {
            // Stripes are 8 pixels wide, the same length as one arc of the hem below, so every
            // scallop has a single colour.
            int stripe = (x / 8) % 2;
            Rgba c = stripe ? rgb(236, 232, 220) : rgb(196, 52, 48);
            double lit = 1.08 - (y - 2) * 0.012;
            c = shade(c, lit);
            // scalloped hem
            double hem = 22 + 3 * std::abs(std::sin((x + 0.5) * 3.1416 / 8));
            if (y > hem) continue;
            if (y == 2 || y > hem - 1) c = kOutline;
            im.at(x, y) = c;
        }
    for (int y = 2; y < 26; ++y) {
        im.at(1, y) = kOutline;
        im.at(62, y) = kOutline;
    }
    // poles down to the counter
    for (int px : {4, 58}) {
        // These poles go down to the lower side of the cell and continue in counterPair, which
        // draws them at the same columns from its row 0. Moving one pair means moving the other.
        im.fillRect(px, 24, 3, 8, kWoodDark);
        im.fillRect(px, 24, 1, 8, kWoodLight);
    }
    return im;
}

Image counterPair() {
    Image im(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) im.at(x, y) = plazaAt(x % 32, y);
    for (int px : {4, 58}) {
        im.fillRect(px, 0, 3, 6, kWoodDark);
        im.fillRect(px, 0, 1, 6, kWoodLight);
    }
    shadowEllipse(im, 33, 27, 32, 5);
    // The counter covers the poles from row 4 on, so they seem to stand behind it. Table top,
    // front and goods then follow in that order, the goods lying on the top.
    im.fillRect(1, 4, 62, 20, kOutline);
    im.fillRect(2, 5, 60, 8, rgb(170, 120, 72));   // the table top
    im.fillRect(2, 13, 60, 10, rgb(120, 78, 42));  // its front
    for (int x = 2; x < 62; x += 10) im.fillRect(x, 13, 1, 10, rgb(90, 56, 30));
    // goods: apples, pears, cabbages, a cheese
    for (int i = 0; i < 7; ++i) im.fillCircle(6 + i * 3.2, 8 + (i % 2), 1.9, rgb(206, 40, 40));
    for (int i = 0; i < 5; ++i) im.fillCircle(30 + i * 3.2, 8 + (i % 2), 1.9, rgb(200, 200, 70));
    im.fillCircle(49, 8, 3, rgb(90, 160, 70));
    im.fillCircle(56, 8, 3, rgb(80, 150, 64));
    im.fillRect(44, 5, 2, 2, rgb(230, 190, 80));
    return im;
}

Image stairsTile() {
    // Steps cut into the rock, going down northward into the dark.
    return fillTile([](int x, int y) {
        // Five columns on both sides remain rock, with a dark line next to the steps. They fade to
        // half brightness at the top, while the steps themselves go fully dark.
        if (x < 5 || x >= 27) {
            Rgba c = rockAt(x, y);
            if (x == 4 || x == 27) c = kOutline;
            return shade(c, 0.5 + 0.5 * y / 32.0);
        }
        int step = y / 5;
        int ly = y % 5;
        // Zero in the first two rows and 1 in the last. Squaring darkens the middle: at y = 16 the
        // value 0.5 becomes 0.25.
        double light = std::clamp((y - 1) / 30.0, 0.0, 1.0);
        light = light * light;
        // Sampling the hash by blocks of six columns and by step number gives stone slabs of one
        // tone each.
        Rgba c = mix(rgb(120, 112, 100), rgb(190, 182, 166), phash(x / 6, step, 231) * 0.5 + 0.3);
        if (ly == 0) c = shade(c, 1.15);  // the lit nose of each step
        if (ly == 4) c = shade(c, 0.55);
        return shade(c, light);
    });
}

Image cratesTile() {
    Image im = fillTile([](int x, int y) { return cobbleAt(x, y, 0); });
    shadowEllipse(im, 18, 26, 15, 5);
    // a crate
    im.fillRect(2, 8, 16, 18, kOutline);
    im.fillRect(3, 9, 14, 16, rgb(170, 122, 70));
    im.line(3, 9, 17, 25, 2, rgb(120, 82, 44));
    im.fillRect(3, 9, 14, 2, rgb(200, 154, 96));
    // a barrel
    im.fillEllipse(23.5, 18, 7.5, 9.5, kOutline);
    im.fillEllipse(23.5, 18, 6.5, 8.5, rgb(132, 84, 46));
    im.fillEllipse(23.5, 11, 6, 3, rgb(176, 126, 76));
    im.fillRect(17, 15, 13, 1, rgb(70, 70, 76));
    im.fillRect(17, 22, 13, 1, rgb(70, 70, 76));
    return im;
}

Image flowerTile(bool bed) {
    static const Rgba petals[] = {rgb(236, 70, 90), rgb(250, 214, 64), rgb(250, 250, 255), rgb(170, 110, 230),
                                  rgb(250, 140, 60)};
    Image im = grassTile();
    if (bed) {
        // a planter: a stone kerb round dark soil, full of flowers
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                bool kerb = x < 3 || y < 3 || x >= 29 || y >= 29;
                // Dividing x and y by 4 gives the kerb blocks of 4 by 4 pixels with one tone each,
                // while the soil varies at every pixel.
                Rgba c = kerb ? mix(rgb(150, 142, 128), rgb(200, 192, 176), phash(x / 4, y / 4, 244))
                              : mix(rgb(70, 48, 32), rgb(96, 66, 44), phash(x, y, 245));
                if (kerb && (x == 0 || y == 0 || x == 31 || y == 31)) c = rgb(96, 90, 82);
                if (kerb && (x == 1 || y == 1)) c = shade(c, 1.1);
                im.at(x, y) = c;
            }
        for (int i = 0; i < 16; ++i) {
            // Sixteen flowers on a four by four grid, six pixels apart, each moved by up to two
            // pixels so that the rows do not look ruled.
            int x = 6 + (i % 4) * 6 + static_cast<int>(hash01(i, 1, 246) * 3);
            int y = 6 + (i / 4) * 6 + static_cast<int>(hash01(i, 2, 246) * 3);
            // The remainder must match the number of petal colours, here and for the wild flowers
            // below.
            Rgba p = petals[hash3(i, 3, 247) % 5];
            im.fillCircle(x + 1, y + 2, 2.5, rgb(50, 116, 44));
            im.set(x, y, p);
            im.set(x + 1, y, p);
            im.set(x, y + 1, p);
            im.set(x + 1, y + 1, shade(p, 0.8));
            im.set(x - 1, y, shade(p, 0.9));
        }
        return im;
    }
    for (int i = 0; i < 6; ++i) {
        // Positions keep two pixels from the upper and left sides and a margin on the others, so
        // the petals one pixel around the centre stay inside the cell.
        int x = static_cast<int>(hash01(i, 0, 241) * 28) + 2;
        int y = static_cast<int>(hash01(i, 0, 242) * 28) + 2;
        Rgba p = petals[hash3(i, 0, 243) % 5];
        im.set(x, y + 1, rgb(40, 100, 40));
        im.set(x - 1, y, p);
        im.set(x + 1, y, p);
        im.set(x, y - 1, p);
        im.set(x, y, rgb(250, 230, 120));
    }
    return im;
}

Image cropsTile() {
    return fillTile([](int x, int y) {
        // rows of ripe wheat, heads catching the light
        int row = y % 8;
        Rgba c = mix(rgb(170, 130, 50), rgb(236, 204, 110), pfractal(x, y, 251) * 0.7 + 0.2);
        if (row == 7) c = rgb(120, 88, 36);
        else if (row == 6) c = shade(c, 0.8);
        if (phash(x, y, 252) < 0.15 && row < 5) c = shade(c, 1.15);
        return c;
    });
}

Image soilTile() {
    return fillTile([](int x, int y) {
        // Two dark rows and one light one make a ridge. The plants stand on a grid of 8 pixels
        // both ways, with the lighter pixel above the darker one.
        int row = y % 8;
        Rgba c = mix(rgb(96, 66, 40), rgb(138, 98, 62), pfractal(x, y, 261));
        if (row < 2) c = shade(c, 0.72);
        else if (row == 2) c = shade(c, 1.12);
        // young plants along the ridges
        if (row == 4 && x % 8 == 3) c = rgb(90, 160, 60);
        if (row == 3 && x % 8 == 3) c = rgb(120, 190, 80);
        return c;
    });
}

Image tuftTile() {
    Image im = grassTile();
    for (int i = 0; i < 3; ++i) {
        int bx = 6 + i * 9, by = 10 + static_cast<int>(hash01(i, 0, 271) * 14);
        // Five blades fan out from one base, the middle one highest. The cast cuts towards zero,
        // so the light tips lie at -3, -1, 0, 1 and 3 pixels from the base.
        for (int k = -2; k <= 2; ++k) {
            im.line(bx, by + 4, bx + k * 1.5, by - 2 + std::abs(k), 1, rgb(60, 120, 46));
            im.set(bx + static_cast<int>(k * 1.5), by - 2 + std::abs(k), rgb(150, 200, 90));
        }
    }
    return im;
}

void place(Image& sheet, int frame, const Image& cell, int sx = 0, int sy = 0) {
    // Frames are numbered along rows of ten: frame 23 goes to column 3 of row 2, at (96, 64). sx
    // and sy pick the 32 by 32 part of a larger picture.
    sheet.copyRect(cell, sx, sy, T, T, (frame % 10) * T, (frame / 10) * T);
}

}  // namespace

Image paintTileSheet() {
    using namespace tile;
    // Ten columns by thirteen rows, which gives room for frames 0 to 129. Adding a row means
    // raising the height; changing the width would also break the ten in place.
    Image sheet(320, 416);
    place(sheet, Grass, grassTile());
    place(sheet, GrassTuft, tuftTile());
    place(sheet, Rock, fillTile(rockAt));
    place(sheet, GrassFlowers, flowerTile(false));
    place(sheet, FlowerBed, flowerTile(true));
    place(sheet, Cobble, fillTile([](int x, int y) { return cobbleAt(x, y, 0); }));
    place(sheet, Plaza, fillTile(plazaAt));
    place(sheet, Meadow, fillTile(meadowAt));
    place(sheet, Crops, cropsTile());
    place(sheet, Soil, soilTile());
    // The mask itself is the offset from Road, so a map can find the right cell from its joined
    // sides.
    for (int m = 0; m < 16; ++m) place(sheet, Road + m, roadTile(m));
    for (int s = 0; s < 13; ++s) place(sheet, Water + s, waterTile(s));
    {
        // Bridges: a plank deck with a rail on both open sides.
        Image h(T, T), v(T, T);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) {
                // h has upright planks and v the same planks lying across. Dividing by 6 gives one
                // tone to the pixels that share a plank and a row, or a plank and a column in v.
                Rgba c = mix(kWood, kWoodLight, phash(x / 6, y, 281) * 0.6);
                if (x % 6 == 5) c = kWoodDark;
                if (phash(x, y, 282) < 0.05) c = shade(c, 0.85);
                h.at(x, y) = c;
                Rgba d = mix(kWood, kWoodLight, phash(x, y / 6, 283) * 0.6);
                if (y % 6 == 5) d = kWoodDark;
                v.at(x, y) = d;
            }
        for (int x = 0; x < T; ++x) {
            for (int y : {0, 1, 2}) h.at(x, y) = y == 0 ? kOutline : kWoodDark;
            for (int y : {29, 30, 31}) h.at(x, y) = y == 31 ? kOutline : kWoodDark;
            // For v the coordinates are swapped, so the same loop draws its rails along the left
            // and right sides.
            for (int y : {0, 1, 2}) v.at(y, x) = y == 0 ? kOutline : kWoodDark;
            for (int y : {29, 30, 31}) v.at(y, x) = y == 31 ? kOutline : kWoodDark;
        }
        // Posts at 4 and 20 are 16 pixels apart, and so are the last post of one cell and the
        // first of the next, which keeps the spacing even along a bridge.
        for (int p : {4, 20}) {
            h.fillRect(p, 0, 4, 5, kWoodDark);
            h.fillRect(p, 27, 4, 5, kWoodDark);
            v.fillRect(0, p, 5, 4, kWoodDark);
            v.fillRect(27, p, 5, 4, kWoodDark);
        }
        place(sheet, BridgeH, h);
        place(sheet, BridgeV, v);
    }
    // The loop starts at shape 1 because these blocks hold no cell for shape 0, hence the - 1 in
    // the frame number. Cliff follows the same scheme.
    for (int s = 1; s <= 12; ++s) place(sheet, Rim + s - 1, rimTile(s));
    for (int s = 1; s <= 12; ++s) place(sheet, Cliff + s - 1, cliffTile(s));
    for (int v = 0; v < 3; ++v) place(sheet, Forest + v, forestTile(v));
    {
        // Crowns go over a grass-free canvas: layer 1 shows what lies below.
        Image oak = oakCrown();
        place(sheet, OakTL, oak, 0, 0);
        place(sheet, OakTR, oak, 32, 0);
        place(sheet, OakBL, oak, 0, 32);
        place(sheet, OakBR, oak, 32, 32);
        Image pine = pineCrown();
        place(sheet, PineTL, pine, 0, 0);
        place(sheet, PineTR, pine, 32, 0);
        place(sheet, PineBL, pine, 0, 32);
        place(sheet, PineBR, pine, 32, 32);
        Image trunk = trunkPair();
        place(sheet, TrunkL, trunk, 0, 0);
        place(sheet, TrunkR, trunk, 32, 0);
        place(sheet, SaplingCrown, saplingCrown());
        place(sheet, SaplingTrunk, saplingTrunk());
    }
    for (int k = 0; k < 2; ++k) {
        Image roof = roofSheet(k == 1);
        // The nine cells are cut out row by row, so frames 0 to 2 are the ridge, 3 to 5 the middle
        // and 6 to 8 the eave, each from left to right.
        for (int i = 0; i < 9; ++i) place(sheet, (k ? RoofSlate : RoofRed) + i, roof, (i % 3) * 32, (i / 3) * 32);
    }
    place(sheet, Wall, facade(0));
    place(sheet, WallWindow, facade(1));
    place(sheet, WallDoor, facade(2));
    place(sheet, WallHidden, facade(3));
    place(sheet, StoneWall, stoneWallTile());
    place(sheet, FenceH, fenceTile(0));
    place(sheet, FenceV, fenceTile(1));
    place(sheet, FencePost, fenceTile(2));
    {
        Image f = fountainSheet();
        place(sheet, FountainTL, f, 0, 0);
        place(sheet, FountainTR, f, 32, 0);
        place(sheet, FountainBL, f, 0, 32);
        place(sheet, FountainBR, f, 32, 32);
    }
    place(sheet, Hedge, hedgeTile());
    place(sheet, Bush, bushTile());
    place(sheet, Boulder, boulderTile());
    place(sheet, Well, wellTile());
    place(sheet, Lamp, lampTile());
    {
        // Both pictures are two cells wide and are cut at x = 32, so the left and right frames
        // have to stand side by side in a map.
        Image a = awningPair(), c = counterPair();
        place(sheet, AwningL, a, 0, 0);
        place(sheet, AwningR, a, 32, 0);
        place(sheet, CounterL, c, 0, 0);
        place(sheet, CounterR, c, 32, 0);
    }
    place(sheet, Stairs, stairsTile());
    place(sheet, Crates, cratesTile());
    return sheet;
}

}  // namespace gen
