// Small RGBA canvas and drawing helpers shared by the picture generators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

inline Rgba rgb(int r, int g, int b, int a = 255) {
    auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return Rgba{c(r), c(g), c(b), c(a)};
}

// Brightens (f > 1) or darkens (f < 1) a colour, keeping alpha.
Rgba shade(Rgba c, double f);
// Linear mix: t = 0 gives a, t = 1 gives b.
Rgba mix(Rgba a, Rgba b, double t);

// Deterministic hash noise: the same inputs give the same value on every run.
uint32_t hash3(int x, int y, int seed);
double hash01(int x, int y, int seed);                // [0, 1)
double valueNoise(double x, double y, int seed);      // smooth, [0, 1)
double fractalNoise(double x, double y, int seed, int octaves = 4);

// A small fixed-seed generator (xorshift) so that every build draws the same.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }

private:
    uint64_t s_;
};

class Image {
public:
    Image() = default;
    Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}

    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    Rgba& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Rgba& at(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    const std::vector<Rgba>& pixels() const { return px_; }

    void set(int x, int y, Rgba c) {
        if (inside(x, y)) at(x, y) = c;
    }
    // Source-over blending; the result stays opaque where the canvas was.
    void blend(int x, int y, Rgba c);
    void fillRect(int x, int y, int w, int h, Rgba c);
    void fillEllipse(double cx, double cy, double rx, double ry, Rgba c);
    void fillCircle(double cx, double cy, double r, Rgba c) { fillEllipse(cx, cy, r, r, c); }
    void line(double x0, double y0, double x1, double y1, double width, Rgba c);
    // Copies a whole image (or a part of it) at (dx, dy), blending.
    void draw(const Image& src, int dx, int dy);
    void copyRect(const Image& src, int sx, int sy, int w, int h, int dx, int dy);
    // Draws a one-pixel outline around every opaque pixel, in the transparent
    // pixels next to it (4-neighbourhood).
    void outline(Rgba c);
    // Makes every pixel fully opaque or fully transparent (collision uses
    // alpha >= 128, so sprites keep only these two).
    void hardenAlpha();

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgba> px_;
};

// Writes an 8-bit RGBA, non-interlaced PNG with no time or text chunks.
void writePng(const std::string& path, const Image& img);

}  // namespace gen
