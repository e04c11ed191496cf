// "Market Day in Dovi": the town's tune, 32 bars in F major at 96 beats a
// minute (80 seconds), for flute, harp, lute, bass, strings and a little
// percussion. It is rendered onto a ring of exactly one loop's length, notes
// and reverb tails wrapping round, so the end flows into the start.
#include "Sounds.h"

#include "OggVorbis.h"
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace gen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;
// One beat is 0.625 s, or 27562.5 samples; the 128 beats of the loop come to a whole number of
// samples, so the ring closes without a gap.
constexpr double kBeat = 60.0 / 96.0;
constexpr int kBars = 32;
constexpr int kLoop = static_cast<int>(kBars * 4 * kBeat * kRate);  // 3,528,000 frames

// The stereo mix, kLoop samples a side. Voices are summed here without clipping, and render scales
// the result at the end.
struct Ring {
    std::vector<double> l = std::vector<double>(kLoop, 0.0), r = std::vector<double>(kLoop, 0.0);
    // Adds a mono voice at a stereo position (-1 left .. 1 right).
    void add(const std::vector<double>& voice, double startSec, double gain, double pan) {
        long start = std::lround(startSec * kRate);
        // Equal-power panning: the centre gives both sides 0.707 of the gain, and -1 puts it all
        // on the left.
        double gl = gain * std::cos((pan + 1) * kPi / 4), gr = gain * std::sin((pan + 1) * kPi / 4);
        for (size_t i = 0; i < voice.size(); ++i) {
            // The second modulo covers a negative start, since C++ remainders keep the sign.
            // Jitter can move the first note 4 ms early, to sample -176, which lands at 3,527,824,
            // near the end of the loop.
            long k = ((start + static_cast<long>(i)) % kLoop + kLoop) % kLoop;
            l[k] += voice[i] * gl;
            r[k] += voice[i] * gr;
        }
    }
};

// Equal temperament around note 69 at 440 Hz; twelve steps double it, so 81 gives 880 Hz.
double hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds amp * sin(phase + w i) * exp(-decay t) to v, with a rotating phasor
// instead of a sine per sample.
void addPartial(std::vector<double>& v, double w, double amp, double phase, double decay) {
    // The pair (re, im) turns by w radians per sample and im is the sine that gets added. The
    // decay is per second, so d is the factor for one sample.
    double re = std::cos(phase), im = std::sin(phase);
    const double c = std::cos(w), s = std::sin(w), d = std::exp(-decay / kRate);
    double env = amp;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] += im * env;
        // The new re is held back because the next line still needs the old one.
        double nre = re * c - im * s;
        im = re * s + im * c;
        re = nre;
        env *= d;
    }
}

// The returned voice is longer than dur by the release of 0.14 s, so consecutive notes overlap
// slightly in the ring.
std::vector<double> flute(int midi, double dur) {
    const double f = hz(midi), rel = 0.14;
    int n = static_cast<int>((dur + rel) * kRate);
    std::vector<double> v(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = std::min(1.0, t / 0.05);
        env *= 0.85 + 0.15 * std::exp(-t * 3);
        if (t > dur) env *= std::exp(-(t - dur) / rel * 3.0);
        // Vibrato stays out for the first 0.18 s and then grows over 0.3 s, so short notes remain
        // straight. At full depth it moves the pitch by 0.45 percent, about 8 cents.
        double vib = 1 + 0.0045 * std::min(1.0, std::max(0.0, (t - 0.18) / 0.3)) * std::sin(2 * kPi * 5.2 * t);
        phase += 2 * kPi * f * vib / kRate;
        double w = std::sin(phase) + 0.32 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase) +
                   0.04 * std::sin(4 * phase);
        v[i] = w * env;
    }
    return v;
}

// A plucked string: harmonics that die away faster the higher they are.
std::vector<double> pluck(int midi, double len, double brightness) {
    const double f = hz(midi);
    int n = static_cast<int>(len * kRate);
    std::vector<double> v(n);
    // Harmonics stop at 9000 Hz, well below half the sample rate, so none of them alias. Note 55
    // (196 Hz) gets the full 12, while note 91 (1568 Hz) gets 5.
    int harmonics = std::max(1, std::min(12, static_cast<int>(9000 / f)));
    for (int k = 1; k <= harmonics; ++k) {
        // Lower brightness weakens the upper harmonics here and shortens them in the decay below.
        // At 0.45 the first harmonic decays at about 1.9 per second and the twelfth at about 39.
        double amp = std::pow(k, -1.1 - (1 - brightness)) * (k % 2 ? 1.0 : 0.7);
        double decay = 1.6 + k * k * 0.35 * (1.2 - brightness);
        addPartial(v, 2 * kPi * f * k / kRate, amp, 0.0, decay);
    }
    // A ramp of 2 ms at the front and one of 9 ms at the back avoid clicks; the decay alone would
    // not reach zero by the end of the buffer.
    for (int i = 0; i < n && i < 90; ++i) v[i] *= i / 90.0;
    for (int i = 0; i < 400 && i < n; ++i) v[n - 1 - i] *= i / 400.0;
    return v;
}

std::vector<double> bass(int midi, double dur) {
    const double f = hz(midi), rel = 0.08;
    int n = static_cast<int>((dur + rel) * kRate);
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = std::min(1.0, t / 0.006) * (0.55 + 0.45 * std::exp(-t * 5));
        if (t > dur) env *= std::exp(-(t - dur) / rel * 3);
        // The pitch is constant here, so the phase can come straight from t without being summed.
        double p = 2 * kPi * f * t;
        v[i] = (std::sin(p) + 0.22 * std::sin(2 * p) + 0.06 * std::sin(3 * p)) * env;
    }
    return v;
}

std::vector<double> strings(int midi, double dur) {
    const double f = hz(midi), att = 0.35, rel = 0.5;
    int n = static_cast<int>((dur + rel) * kRate);
    std::vector<double> v(n);
    // Three copies, one slightly flat and one slightly sharp, beat against each other like several
    // players.
    const double detune[3] = {-0.0035, 0.0, 0.0041};
    for (double d : detune)
        for (int k = 1; k <= 7; ++k) {
            // The phase offset depends on d, so the copies do not start in step and pile up at the
            // attack. Decay is 0 because the envelope below shapes the whole sum.
            addPartial(v, 2 * kPi * f * (1 + d) * k / kRate, std::pow(k, -1.7) / 3, k * d * 300, 0.0);
        }
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = std::min(1.0, t / att);
        // The release falls in a straight line to zero over half a second, so a chord fades out
        // underneath the attack of the next one.
        if (t > dur) env *= std::max(0.0, 1 - (t - dur) / rel);
        v[i] *= env * (1 + 0.03 * std::sin(2 * kPi * 0.7 * t));
    }
    return v;
}

std::vector<double> kick() {
    int n = static_cast<int>(0.3 * kRate);
    std::vector<double> v(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // The pitch drops from 115 Hz towards 45 Hz within a fraction of a second, which gives the
        // drum its knock.
        phase += 2 * kPi * (45 + 70 * std::exp(-t * 30)) / kRate;
        v[i] = std::sin(phase) * std::exp(-t * 14) * std::min(1.0, t / 0.002);
    }
    return v;
}

// Draws from the caller's generator, so successive hits differ. It also moves the shared sequence
// on: changing len or the number of hits shifts the jitter of the notes that follow.
std::vector<double> shaker(Rng& rng, double len) {
    int n = static_cast<int>(len * kRate);
    std::vector<double> v(n);
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double x = rng.uniform() * 2 - 1;
        double hp = x - prev;  // a crude high-pass: the hiss without the rumble
        prev = x;
        v[i] = hp * std::min(1.0, t / 0.004) * std::exp(-t * 45);
    }
    return v;
}

// Length is in beats, and a section's notes, rests included, must add up to 32; render checks
// this.
struct Note {
    int midi;
    double beats;
};

// The melody, section by section (0 is a rest).
const std::vector<Note> kTuneA = {{69, 1}, {72, 1}, {77, 1.5}, {76, 0.5}, {74, 1}, {72, 1}, {67, 2},
                                  {69, 1}, {74, 1}, {77, 1},   {76, 0.5}, {74, 0.5}, {74, 1.5}, {72, 0.5},
                                  {70, 1}, {69, 1}, {69, 1},   {72, 1},   {77, 1},   {79, 1},   {76, 1.5},
                                  {74, 0.5}, {72, 2}, {74, 1}, {70, 1},   {72, 1},   {76, 1},   {77, 3}, {0, 1}};
const std::vector<Note> kTuneB = {{77, 1}, {74, 1}, {70, 1},   {74, 1},   {72, 1.5}, {69, 0.5}, {65, 2},
                                  {67, 1}, {70, 1}, {74, 1},   {79, 1},   {76, 1.5}, {74, 0.5}, {72, 2},
                                  {76, 1}, {72, 1}, {69, 1},   {72, 1},   {77, 1.5}, {76, 0.5}, {74, 1},
                                  {69, 1}, {70, 1}, {74, 1},   {79, 1},   {77, 0.5}, {76, 0.5}, {76, 2},
                                  {74, 1}, {72, 1}};
const std::vector<Note> kTuneC = {{69, 1.5}, {74, 0.5}, {77, 2}, {74, 1.5}, {72, 0.5}, {70, 2}, {72, 1},
                                  {69, 1},   {72, 1},   {77, 1}, {76, 1.5}, {79, 0.5}, {76, 1}, {72, 1},
                                  {74, 1},   {77, 1},   {81, 1.5}, {79, 0.5}, {77, 1}, {74, 1}, {70, 1},
                                  {74, 1},   {72, 1},   {70, 1}, {69, 1},   {67, 1},   {65, 2}, {69, 1},
                                  {72, 1}};

// The third section is the first with a new ending: the last six notes, 8 beats long, give way to
// seven that also last 8 beats, so the section keeps its length.
std::vector<Note> tuneA2() {
    std::vector<Note> t(kTuneA.begin(), kTuneA.end() - 6);
    for (Note n : {Note{74, 1}, {77, 1}, {76, 1}, {79, 1}, {77, 2}, {72, 1}, {69, 1}}) t.push_back(n);
    return t;
}

// Chords, two to a bar, as pitch classes (0 = C).
enum Chord { F, C, Dm, Bb, Gm, Am };
// Rows follow the order of Chord, which is used as the index. The root comes first in a row, and
// the bass line relies on that.
const int kChordTones[6][3] = {{5, 9, 0}, {0, 4, 7}, {2, 5, 9}, {10, 2, 5}, {7, 10, 2}, {9, 0, 4}};
const Chord kChords[kBars][2] = {
    // A
    {F, F}, {C, C}, {Dm, Dm}, {Bb, Bb}, {F, F}, {C, C}, {Bb, C}, {F, F},
    // B
    {Bb, Bb}, {F, F}, {Gm, Gm}, {C, C}, {Am, Am}, {Dm, Dm}, {Gm, Gm}, {C, C},
    // A again
    {F, F}, {C, C}, {Dm, Dm}, {Bb, Bb}, {F, F}, {C, C}, {Bb, C}, {F, F},
    // C
    {Dm, Dm}, {Bb, Bb}, {F, F}, {C, C}, {Dm, Dm}, {Bb, Bb}, {Gm, C}, {F, F},
};

// The chord's tones, each placed once in [lo, lo + 12), ascending.
std::vector<int> voicing(Chord c, int lo) {
    std::vector<int> v;
    // The double modulo lifts a negative remainder into 0..11. For C (0, 4, 7) with lo = 55 the
    // offsets are 5, 9 and 0, giving 60, 64 and 55, which sort to 55, 60, 64.
    for (int pc : kChordTones[c]) v.push_back(lo + ((pc - lo) % 12 + 12) % 12);
    std::sort(v.begin(), v.end());
    return v;
}

void reverb(Ring& ring) {
    // Schroeder's four combs and two all-passes per side, run twice round
    // the ring so that the tails of the end carry into the start.
    for (int side = 0; side < 2; ++side) {
        std::vector<double>& x = side ? ring.r : ring.l;
        // The right side's delays are 23 samples longer, so the two tails differ and the reverb
        // sounds wide.
        const int spread = side ? 23 : 0;
        const int combLen[4] = {1557 + spread, 1617 + spread, 1491 + spread, 1422 + spread};
        const int apLen[2] = {556 + spread, 225 + spread};
        std::vector<std::vector<double>> comb(4), ap(2);
        for (int k = 0; k < 4; ++k) comb[k].assign(combLen[k], 0.0);
        for (int k = 0; k < 2; ++k) ap[k].assign(apLen[k], 0.0);
        double damp[4] = {0, 0, 0, 0};
        int ci[4] = {0, 0, 0, 0}, ai[2] = {0, 0};
        std::vector<double> wet(kLoop);
        // The first pass only fills the delay lines. The second starts with them in the state the
        // loop's end left behind, and its output is the one kept.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kLoop; ++i) {
                double in = x[i] * 0.2, out = 0;
                for (int k = 0; k < 4; ++k) {
                    double y = comb[k][ci[k]];
                    // A one-pole low-pass inside the feedback dulls each echo more than the last,
                    // while the factor 0.82 makes it die away.
                    damp[k] = y * 0.75 + damp[k] * 0.25;
                    comb[k][ci[k]] = in + damp[k] * 0.82;
                    ci[k] = (ci[k] + 1) % combLen[k];
                    out += y;
                }
                for (int k = 0; k < 2; ++k) {
                    double b = ap[k][ai[k]];
                    // The all-pass stages run in series on the summed combs and thicken the echoes
                    // without favouring a pitch.
                    double y = -out + b;
                    ap[k][ai[k]] = out + b * 0.5;
                    ai[k] = (ai[k] + 1) % apLen[k];
                    out = y;
                }
                if (pass == 1) wet[i] = out;
            }
        // The wet signal is added after both passes; writing into x earlier would feed reverb back
        // into the second pass.
        for (int i = 0; i < kLoop; ++i) x[i] = x[i] + wet[i] * 0.35;
    }
}

std::vector<float> render() {
    Ring ring;
    // The fixed seed makes the rendering repeatable. Jitter and shaker share this generator, so
    // the order of the calls below is part of the result.
    Rng rng(2024);
    auto beatTime = [](double beat) { return beat * kBeat; };
    // Shifts a start by up to 4 ms either way, so the playing sounds less mechanical.
    auto jitter = [&rng]() { return (rng.uniform() - 0.5) * 0.008; };

    // Melody, by section: flute; harp in the second; both in the third.
    std::vector<Note> sections[4] = {kTuneA, kTuneB, tuneA2(), kTuneC};
    for (int s = 0; s < 4; ++s) {
        double beat = s * 32;
        for (const Note& n : sections[s]) {
            if (n.midi > 0) {
                // Drawn once per note, so instruments doubling the melody start together. Rests
                // draw nothing.
                double t = beatTime(beat) + jitter();
                double dur = beatTime(n.beats) * 0.92;
                if (s != 1) ring.add(flute(n.midi, dur), t, s == 3 ? 0.20 : 0.24, 0.15);
                if (s == 1) {
                    ring.add(pluck(n.midi, 1.6, 0.75), t, 0.30, 0.2);
                    ring.add(flute(n.midi - 12, dur), t, 0.10, -0.1);
                }
                if (s == 2) ring.add(pluck(n.midi + 12, 1.2, 0.6), t, 0.07, 0.35);
            }
            beat += n.beats;
        }
        // Guards the hand-written note tables: a missing half beat would push the melody off the
        // chords, which are placed by bar.
        if (std::abs(beat - (s + 1) * 32) > 1e-9) throw std::logic_error("a section of the tune has the wrong length");
    }

    for (int bar = 0; bar < kBars; ++bar) {
        int section = bar / 8;
        for (int half = 0; half < 2; ++half) {
            Chord ch = kChords[bar][half];
            double b0 = bar * 4 + half * 2;
            // lute: broken chords in eighths
            std::vector<int> v = voicing(ch, 55);
            const int pattern[4] = {0, 1, 2, 1};
            for (int e = 0; e < 4; ++e) {
                // The last eighth of a bar jumps an octave above the lowest chord tone; elsewhere
                // the pattern walks up and back.
                int midi = e == 3 && half == 1 ? v[0] + 12 : v[pattern[e]];
                double gain = (e == 0 ? 0.16 : 0.11) * (section == 3 ? 0.75 : 1.0);
                ring.add(pluck(midi, 0.9, 0.45), beatTime(b0 + e * 0.5) + jitter(), gain, -0.35);
            }
            // bass: the root, then the fifth (the root again before a new chord)
            int root = 41 + ((kChordTones[ch][0] - 41) % 12 + 12) % 12;
            // Root and fifth both stay within 41..52. F has root 41 and fifth 48, but C has root
            // 48, where 55 would be too high, so its fifth is 43, below the root.
            int fifth = root + 7 > 52 ? root - 5 : root + 7;
            if (section == 3) {
                ring.add(bass(root, beatTime(1.9)), beatTime(b0), 0.34, 0.0);
            } else {
                ring.add(bass(root, beatTime(0.9)), beatTime(b0), 0.36, 0.0);
                ring.add(bass(half == 1 ? root : fifth, beatTime(0.45)), beatTime(b0 + 1), 0.28, 0.0);
                ring.add(bass(fifth, beatTime(0.4)), beatTime(b0 + 1.5), 0.22, 0.0);
            }
            // strings under the second, third and fourth sections
            if (section >= 1)
                for (int m : voicing(ch, 60)) ring.add(strings(m, beatTime(2.0)), beatTime(b0), 0.05, 0.4);
        }
        // percussion
        for (int e = 0; e < 8; ++e) {
            double t = beatTime(bar * 4 + e * 0.5);
            // The off-beat eighths are louder, and the shaker swaps sides from one hit to the
            // next.
            double g = (e % 2 ? 0.05 : 0.03) * (section == 3 ? 0.6 : 1.0);
            ring.add(shaker(rng, 0.12), t, g, 0.5 * (e % 2 ? 1 : -1));
        }
        if (section == 1 || section == 2)
            for (int k = 0; k < 2; ++k) ring.add(kick(), beatTime(bar * 4 + k * 2), 0.32, 0.0);
    }

    // Must come after the last voice is added, so that everything gets a tail, and before the peak
    // is measured, because the tails change it.
    reverb(ring);

    // One peak for both sides keeps the stereo balance. Scaling to 0.8 leaves headroom, as lossy
    // coding can overshoot the input.
    double peak = 1e-9;
    for (int i = 0; i < kLoop; ++i) peak = std::max({peak, std::abs(ring.l[i]), std::abs(ring.r[i])});
    std::vector<float> out(static_cast<size_t>(kLoop) * 2);
    for (int i = 0; i < kLoop; ++i) {
        out[2 * i] = static_cast<float>(ring.l[i] * 0.8 / peak);
        out[2 * i + 1] = static_cast<float>(ring.r[i] * 0.8 / peak);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> makeBackgroundMusic() {
    OggVorbisSettings settings;
    settings.channels = 2;
    settings.rate = kRate;
    settings.quality = 0.35f;
    settings.serial = 0x446F7669;
    settings.tags = {{"TITLE", "Market Day in Dovi"}, {"ALBUM", "Velmora"}};
    std::vector<uint8_t> file = encodeOggVorbis(render(), settings);
    // The encoder reports refused settings with an empty result, which becomes an exception here
    // so that no empty music file passes for a good one.
    if (file.empty()) throw std::runtime_error("vorbis encoder refused its setup");
    return file;
}

}  // namespace gen
