// The four sound effects, synthesised from noise and simple oscillators.
#include "Sounds.h"

#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace gen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds an 8-bit PCM WAV in memory, one byte per sample. The frame count comes from left alone;
// right is read when channels is 2 and must then be at least as long, so a mono caller can pass
// the same vector twice.
std::vector<uint8_t> wav(const std::vector<double>& left, const std::vector<double>& right, int rate, int channels) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>((v >> (8 * k)) & 0xFF));
    };
    auto u16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    uint32_t frames = static_cast<uint32_t>(left.size());
    uint32_t dataSize = frames * channels;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight-byte header: 4 bytes for WAVE, 24 for the fmt chunk
    // and 8 for the data header make 36. The padding byte counts here but not in the data chunk's
    // size, so three data bytes give 40 here and 3 there.
    u32(36 + dataSize + (dataSize & 1));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);  // PCM
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels));
    u16(static_cast<uint32_t>(channels));
    u16(8);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataSize);
    // Eight-bit WAV samples are unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and
    // 255.
    auto q = [](double v) {
        v = std::clamp(v, -1.0, 1.0);
        return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(128 + v * 127)), 0, 255));
    };
    for (uint32_t i = 0; i < frames; ++i) {
        out.push_back(q(left[i]));
        if (channels == 2) out.push_back(q(right[i]));
    }
    if (dataSize & 1) out.push_back(0);  // chunks are padded to an even size
    return out;
}

// Two-pole resonant band-pass (state-variable filter).
struct BandPass {
    // The filter's memory between samples: one object serves one continuous signal, stepped once
    // per sample in order.
    double low = 0, band = 0;
    // Band reads the previous low, and low then reads the new band, so the order of these lines
    // matters. Capping freq at a sixth of the rate holds f to 2 * sin(pi / 6) = 1, because this
    // filter turns unstable when tuned too high. At 8000 Hz the cap is 1333 Hz, and a sweep that
    // asks for more stays there. A larger q damps less, so the band is narrower and rings longer.
    double step(double in, double freq, double rate, double q) {
        double f = 2 * std::sin(kPi * std::min(freq, rate / 6) / rate);
        double high = in - low - band / q;
        band += f * high;
        low += f * band;
        return band;
    }
};

// One factor for both channels keeps their balance, and b may be empty. The tiny starting value of
// m avoids a division by zero on silence.
void normalise(std::vector<double>& a, std::vector<double>& b, double peak) {
    double m = 1e-9;
    for (double v : a) m = std::max(m, std::abs(v));
    for (double v : b) m = std::max(m, std::abs(v));
    for (double& v : a) v *= peak / m;
    for (double& v : b) v *= peak / m;
}

// Fades the first and last few milliseconds so the effect starts and ends on silence.
void edges(std::vector<double>& a, int rate) {
    // A two-hundredth of a second: 110 samples at 22050 Hz, 40 at 8000 Hz. Step i = 0 multiplies
    // by zero, so both end samples become exactly 0, and the scaling in normalise leaves them
    // there.
    int n = static_cast<int>(a.size()), f = rate / 200;
    for (int i = 0; i < f && i < n; ++i) {
        a[i] *= static_cast<double>(i) / f;
        a[n - 1 - i] *= static_cast<double>(i) / f;
    }
}

}  // namespace

std::vector<uint8_t> makePoof() {
    // A soft puff: a breath of noise that falls in pitch, over a low thump.
    const int rate = 22050, n = static_cast<int>(rate * 0.62);
    std::vector<double> s(n);
    Rng rng(101);
    BandPass bp, bp2;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double env = std::min(1.0, t / 0.012) * std::exp(-t * 7.5);
        double noise = rng.uniform() * 2 - 1;
        double centre = 1800 * std::exp(-t * 4.0) + 260;
        double puff = bp.step(noise, centre, rate, 1.4) * 0.9 + bp2.step(noise, centre * 0.5, rate, 0.9) * 0.6;
        double f = 150 * std::exp(-t * 9) + 55;
        // The pitch glides from 205 Hz towards 55 Hz, so the phase is summed sample by sample;
        // sin(2 * pi * f * t) with a moving f would not follow f.
        phase += 2 * kPi * f / rate;
        double thump = std::sin(phase) * std::exp(-t * 16) * 0.9;
        s[i] = puff * env + thump;
    }
    edges(s, rate);
    std::vector<double> none;
    normalise(s, none, 0.85);
    return wav(s, s, rate, 1);
}

std::vector<uint8_t> makeSwordSwish() {
    // Air cut by a blade: noise through a resonance that sweeps up and back,
    // moving across from left to right.
    const int rate = 8000, n = static_cast<int>(rate * 0.34);
    std::vector<double> l(n), r(n);
    Rng rng(202);
    BandPass bp, bp2;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate, u = t / 0.34;
        // The power of 0.7 pulls the loudest point forward, to u = 0.37 or about 0.13 s, instead
        // of halfway.
        double env = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2.0);
        double centre = 500 + 2300 * std::sin(kPi * std::min(1.0, u * 1.15));
        double noise = rng.uniform() * 2 - 1;
        double v = bp.step(noise, centre, rate, 3.5) * 0.8 + bp2.step(noise, centre * 1.5, rate, 2.0) * 0.35;
        v *= env;
        // Pan runs from 0.2 to 0.8; cosine and sine gains keep the summed power constant, so the
        // sound does not dip as it crosses the middle.
        double pan = 0.2 + 0.6 * u;
        l[i] = v * std::cos(pan * kPi / 2);
        r[i] = v * std::sin(pan * kPi / 2);
    }
    edges(l, rate);
    edges(r, rate);
    normalise(l, r, 0.9);
    return wav(l, r, rate, 2);
}

std::vector<uint8_t> makeSpit() {
    // "Ptoo": a wet click, a short gurgle and a little falling blip.
    const int rate = 8000, n = static_cast<int>(rate * 0.36);
    std::vector<double> l(n), r(n);
    Rng rng(303);
    BandPass bp;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double noise = rng.uniform() * 2 - 1;
        double click = t < 0.006 ? (1 - t / 0.006) * noise : 0;
        double gurgle = bp.step(noise, 1300 + 500 * std::sin(t * 2 * kPi * 38), rate, 4) *
                        std::min(1.0, t / 0.01) * std::exp(-t * 22) * 1.3;
        double f = 1100 * std::exp(-t * 12) + 180;
        phase += 2 * kPi * f / rate;
        // The blip stays silent for 15 ms to let the click through, then fades in over 10 ms. Its
        // phase has been running since the start.
        double blip = (std::sin(phase) + 0.3 * std::sin(phase * 2)) * std::exp(-t * 14) * 0.6 *
                      std::min(1.0, std::max(0.0, (t - 0.015) / 0.01));
        double v = click * 0.8 + gurgle + blip;
        l[i] = v * 0.9;
        r[i] = v;
    }
    edges(l, rate);
    edges(r, rate);
    normalise(l, r, 0.9);
    return wav(l, r, rate, 2);
}

std::vector<uint8_t> makeBugDeath() {
    // A crunch of the shell, then a thin squeal that wilts away.
    const int rate = 8000, n = static_cast<int>(rate * 0.8);
    std::vector<double> l(n), r(n);
    Rng rng(404);
    BandPass bp1, bp2;
    double phase = 0;
    const double cracks[] = {0.0, 0.045, 0.085, 0.14};
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        double noise = rng.uniform() * 2 - 1;
        double crunch = 0;
        for (double c : cracks)
            if (t >= c && t < c + 0.04) crunch += std::exp(-(t - c) * 90);
        // The bursts shape the noise before the filter, so the resonance rings on past the end of
        // a crack instead of being cut off.
        crunch = bp1.step(noise * crunch, 1500, rate, 0.8) * 1.6;
        double st = t - 0.12;
        double squeal = 0;
        // The squeal's phase and its filter first move after 0.12 s, so the tone starts from phase
        // zero with no jump.
        if (st > 0) {
            double f = 1250 * std::exp(-st * 2.6) + 160 + 40 * std::sin(st * 2 * kPi * 11);
            phase += 2 * kPi * f / rate;
            double wave = std::sin(phase) + 0.35 * std::sin(phase * 3) + 0.15 * std::sin(phase * 5);
            squeal = wave * std::min(1.0, st / 0.03) * std::exp(-st * 3.2) * 0.55;
            squeal += bp2.step(noise, f * 2, rate, 6) * 0.15 * std::exp(-st * 4);
        }
        l[i] = crunch * 1.0 + squeal * 0.85;
        r[i] = crunch * 0.8 + squeal;
    }
    edges(l, rate);
    edges(r, rate);
    normalise(l, r, 0.9);
    return wav(l, r, rate, 2);
}

}  // namespace gen
