/*
 * Implements the colour arithmetic, the repeatable noise and the canvas behind the generated
 * pictures, and saves a canvas as PNG. The shape and copy methods decide which pixels are covered
 * and pass them to blend, which clips to the canvas and mixes the colours, so callers may draw
 * partly outside. Noise builds up in layers from an integer hash, through smooth interpolation, to
 * a sum of octaves, and depends on nothing but its arguments. The outline and hardening steps work
 * on the finished pixels and share the alpha threshold of 128.
 */
#include "Raster.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace gen {

// The clamp in rgb catches overshoot: 200 brightened by 1.5 would be 300 and becomes 255.
Rgba shade(Rgba c, double f) {
    return rgb(static_cast<int>(std::lround(c.r * f)), static_cast<int>(std::lround(c.g * f)),
               static_cast<int>(std::lround(c.b * f)), c.a);
}

Rgba mix(Rgba a, Rgba b, double t) {
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return rgb(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

// The casts to unsigned make negative coordinates valid and let the products wrap around, which
// signed arithmetic may not do.
uint32_t hash3(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps 24 bits and divides by 2 to the 24th, so the result stays below 1.
double hash01(int x, int y, int seed) { return (hash3(x, y, seed) & 0xFFFFFF) / 16777216.0; }

double valueNoise(double x, double y, int seed) {
    // Floor, not a plain cast, keeps the grid even across zero: -0.25 belongs to cell -1 with
    // fraction 0.75.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // The smoothstep curve is flat at both ends, so no creases show along the cell borders.
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = hash01(x0, y0, seed), b = hash01(x0 + 1, y0, seed);
    double c = hash01(x0, y0 + 1, seed), d = hash01(x0 + 1, y0 + 1, seed);
    double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

// Each octave doubles the frequency, halves the weight and shifts the seed so the layers differ.
// Dividing by the weights (1.875 for four octaves) restores the range; octaves must be at least 1,
// or this is 0 / 0.
double fractalNoise(double x, double y, int seed, int octaves) {
    double sum = 0, amp = 1, norm = 0, f = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x * f, y * f, seed + i * 101) * amp;
        norm += amp;
        amp *= 0.5;
        f *= 2;
    }
    return sum / norm;
}

void Image::blend(int x, int y, Rgba c) {
    if (!inside(x, y) || c.a == 0) return;
    Rgba& d = at(x, y);
    // An opaque source or an empty canvas pixel needs no mixing. Past this point both alphas are
    // above zero, so oa can be divided by.
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    double sa = c.a / 255.0, da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    auto ch = [&](int s, int dd) {
        return static_cast<int>(std::lround((s * sa + dd * da * (1 - sa)) / oa));
    };
    d = rgb(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), static_cast<int>(std::lround(oa * 255)));
}

void Image::fillRect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) blend(i, j, c);
}

void Image::fillEllipse(double cx, double cy, double rx, double ry, Rgba c) {
    int x0 = static_cast<int>(std::floor(cx - rx)), x1 = static_cast<int>(std::ceil(cx + rx));
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Tests the pixel's centre. With centre (2, 2) and radii 2, pixel (1, 0) gives 0.625
            // and is drawn, while the corner (0, 0) gives 1.125 and is left out.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) blend(x, y, c);
        }
}

void Image::line(double x0, double y0, double x1, double y1, double width, Rgba c) {
    double minx = std::min(x0, x1) - width, maxx = std::max(x0, x1) + width;
    double miny = std::min(y0, y1) - width, maxy = std::max(y0, y1) + width;
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = static_cast<int>(std::floor(miny)); y <= static_cast<int>(std::ceil(maxy)); ++y)
        for (int x = static_cast<int>(std::floor(minx)); x <= static_cast<int>(std::ceil(maxx)); ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // The nearest point on the segment, as a fraction of its length. Clamping it rounds
            // off the ends, and a zero-length line becomes a dot of diameter width.
            double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= width * width * 0.25) blend(x, y, c);
        }
}

void Image::draw(const Image& src, int dx, int dy) { copyRect(src, 0, 0, src.width(), src.height(), dx, dy); }

void Image::copyRect(const Image& src, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (src.inside(sx + x, sy + y)) blend(dx + x, dy + y, src.at(sx + x, sy + y));
}

void Image::outline(Rgba c) {
    // Reads the old pixels and writes to a copy, so a fresh outline pixel does not count as a
    // neighbour and the line stays one pixel thick.
    std::vector<Rgba> out = px_;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            if (at(x, y).a >= 128) continue;
            bool near = false;
            const int nx[4] = {1, -1, 0, 0}, ny[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k)
                if (inside(x + nx[k], y + ny[k]) && at(x + nx[k], y + ny[k]).a >= 128) near = true;
            if (near) out[static_cast<size_t>(y) * w_ + x] = c;
        }
    px_ = out;
}

void Image::hardenAlpha() {
    for (auto& p : px_) {
        if (p.a >= 128) {
            p.a = 255;
        } else {
            p = Rgba{};
        }
    }
}

void writePng(const std::string& path, const Image& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, which then returns non-zero, so one
    // branch cleans up after failures in setup and in writing.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width()), static_cast<png_uint_32>(img.height()), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(img.width()) * 4);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Fully transparent pixels carry no colour, which also packs better.
            Rgba p = img.at(x, y);
            if (p.a == 0) p = Rgba{};
            row[x * 4 + 0] = p.r;
            row[x * 4 + 1] = p.g;
            row[x * 4 + 2] = p.b;
            row[x * 4 + 3] = p.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a full disk can first show up in fclose.
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace gen
