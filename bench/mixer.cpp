// The audio side: mixer cost for 16 voices, the device's buffer, Ogg Vorbis
// decoding speed and the loop seam, checked sample by sample.
//   build/bench/mixer_bench
// The device part opens SDL's disk driver writing to /dev/null.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/mixer.h"
#include "platform/modules.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sound_decode.h"
#include "tests/support/SoundFiles.h"

namespace {

// Processor time used by the calling thread alone: waiting and work done on other threads are left
// out. Only differences between two readings mean anything.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Ends the program when decoding fails, so callers can use the result without a null check.
TSoundDataRef Parse(std::vector<unsigned char> bytes) {
  std::string error;
  TSoundDataRef d = ParseSoundData(std::move(bytes), &error);
  if (!d) {
    std::fprintf(stderr, "test sound does not decode: %s\n", error.c_str());
    std::exit(1);
  }
  return d;
}

// Effects like the game's: 8-bit, 8000 Hz stereo and 22050 Hz mono.
std::vector<unsigned char> Effect(int rate, int channels, int frames, int seed) {
  std::vector<int> s;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      double env = 1.0 - static_cast<double>(i) / frames;
      // Unsigned 8-bit samples rest at 128, and the swing of at most 100 keeps them within 28 to
      // 228. The envelope falls linearly towards zero, and adding c shifts the second channel by
      // one radian so that the two differ.
      s.push_back(128 + static_cast<int>(100 * env * std::sin(i * (0.05 + 0.01 * seed) + c)));
    }
  }
  return soundfiles::MakeWav(8, channels, rate, s);
}

// CPU share of one core to mix `seconds` of 44100 Hz stereo in device-sized buffers.
double MixCost(TMixer& mixer, double seconds, int buffer) {
  std::vector<int16_t> out(static_cast<size_t>(buffer) * 2);
  const int64_t total = static_cast<int64_t>(seconds * kMixRate);
  const double t0 = CpuSeconds();
  // Whole buffers only, so the last one may run past the total: 60 s is 2,646,000 frames, mixed as
  // 2584 buffers of 1024, 16 frames over.
  for (int64_t done = 0; done < total; done += buffer) mixer.Mix(out.data(), buffer);
  // CPU time over audio time: 0.6 s spent on 60 s of sound is 1 %.
  return (CpuSeconds() - t0) / seconds * 100.0;
}

// Denser than the tests' track, to code at a bitrate like real music's:
// chords of many partials with vibrato, a noisy hi-hat and a kick.
std::vector<float> RichMusic(double seconds) {
  const int rate = 44100;
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<float> s(frames * 2);
  const double pi = 3.14159265358979323846;
  const double roots[4] = {220.0, 174.6, 196.0, 261.6};
  uint32_t noise = 12345;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The chord changes every two seconds and the four roots repeat after eight: t = 5 gives index
    // 2, 196.0 Hz.
    const double root = roots[static_cast<int>(t / 2.0) % 4];
    double l = 0, r = 0;
    for (int p = 1; p <= 12; ++p) {
      const double f = root * p * (1.0 + 0.003 * std::sin(2 * pi * 5.0 * t));
      const double a = 0.08 / p;
      l += a * std::sin(2 * pi * f * t + p);
      r += a * std::sin(2 * pi * f * 1.5 * t + 2 * p);
    }
    // Unsigned arithmetic wraps by definition, and the fixed seed makes the noise the same on
    // every run. The upper 24 bits are then scaled to the range from -1 up to, but not including,
    // 1.
    noise = noise * 1664525u + 1013904223u;
    const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1;
    // fmod restarts the decay every quarter second for the hi-hat and every half second for the
    // kick.
    const double hat = white * 0.15 * std::exp(-40.0 * std::fmod(t, 0.25));
    const double kick = 0.4 * std::sin(2 * pi * 60.0 * t) * std::exp(-12.0 * std::fmod(t, 0.5));
    // The parts cannot add up to full scale: the partials reach at most about 0.25, the hi-hat
    // 0.15 and the kick 0.4, so the encoder gets an unclipped signal.
    s[2 * i] = static_cast<float>(l + hat + kick);
    s[2 * i + 1] = static_cast<float>(r + hat * 0.7 + kick);
  }
  return s;
}

}  // namespace

int main() {
  // --- mixer cost ---
  const TSoundDataRef swish = Parse(Effect(8000, 2, 8000 * 2 / 3, 1));
  const TSoundDataRef poof = Parse(Effect(22050, 1, 22050, 2));
  const TSoundDataRef music = Parse(soundfiles::MakeOgg(RichMusic(30.0), 2, 44100, 0.5f));
  const double seconds = 60.0;
  std::printf("mixer, 44100 Hz stereo, buffers of %d frames, %.0f s of audio each:\n", 1024, seconds);
  {
    TMixer mixer;
    // Even voices take the mono sound and odd ones the stereo sound, eight of each. Both last a
    // second or less, so they have to loop to stay active for the whole measurement.
    for (int v = 0; v < 16; ++v) mixer.AddVoice(CreateSoundSource(v % 2 ? swish : poof, true), true);
    std::printf("  16 effect voices (8000 and 22050 Hz, resampled):      %6.3f %% of one core\n",
                MixCost(mixer, seconds, 1024));
  }
  {
    TMixer mixer;
    mixer.AddVoice(CreateSoundSource(music, true), true);
    for (int v = 0; v < 15; ++v) mixer.AddVoice(CreateSoundSource(v % 2 ? swish : poof, true), true);
    std::printf("  music (Ogg, decoded as it plays) + 15 effect voices:   %6.3f %% of one core\n",
                MixCost(mixer, seconds, 1024));
    // Read after MixCost has run, so this tells the limiter's state at the end of the last buffer,
    // not over the whole minute.
    std::printf("  (the limiter was %s)\n", mixer.Gain() < 1.0f ? "turning the sum down" : "idle");
  }
  {
    TMixer mixer;
    // The encoded data is shared, but each voice gets a source of its own and so its own decoding
    // position.
    for (int v = 0; v < 16; ++v) mixer.AddVoice(CreateSoundSource(music, true), true);
    std::printf("  16 music voices (16 Ogg decoders), limiter busy:       %6.3f %% of one core\n",
                MixCost(mixer, 20.0, 1024));
  }

  // --- the device's buffer ---
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  // The driver variables have to be in the environment before SDL opens its audio; the final 1
  // replaces values already set there.
  InstallBackend(CreateSdlBackend());
  if (StartAudioDevice()) {
    const int frames = SdlDisplayInfo().audioBufferFrames;
    // A buffer of 1024 frames would be 23.2 ms.
    std::printf("\naudio device buffer: %d frames = %.1f ms at 44100 Hz\n", frames, frames * 1000.0 / kMixRate);
  } else {
    std::printf("\naudio device: none could be opened\n");
  }
  StopAudioDevice();
  ShutdownPlatform();

  // --- Ogg decoding speed ---
  {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuSeconds();
    std::vector<float> decoded = DecodeWholeSound(music);
    const double cpu = CpuSeconds() - c0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Samples are interleaved stereo, so half their number is the frame count.
    const double audio = static_cast<double>(decoded.size() / 2) / kMixRate;
    // The bitrate is that of the encoded bytes: 480,000 bytes over 30 s would be 128 kbit/s.
    std::printf("\nOgg Vorbis decoding (%.1f s of 44100 Hz stereo, %zu bytes = %.0f kbit/s): %.0fx real time "
                "(CPU %.0fx)\n",
                audio, music->bytes.size(), music->bytes.size() * 8 / audio / 1000, audio / wall, audio / cpu);
  }

  // --- loop seam, sample by sample ---
  {
    std::vector<float> once = DecodeWholeSound(music);
    const size_t n = once.size() / 2;
    TMixer mixer;
    mixer.AddVoice(CreateSoundSource(music, true), true);
    // Two full passes and one more second, which crosses the ends at n and 2n. A track of
    // 1,323,000 frames gives 2,690,100 in total.
    const size_t frames = 2 * n + 44100;
    std::vector<int16_t> out(frames * 2);
    for (size_t at = 0; at < frames; at += 1024) {
      // The last call is shortened to the frames left, 52 in that example, so the mixer does not
      // write past the end of the buffer.
      mixer.Mix(out.data() + 2 * at, static_cast<int>(std::min<size_t>(1024, frames - at)));
    }
    size_t mismatches = 0;
    for (size_t k = 0; k < frames * 2; ++k) {
      // k counts samples, not frames; wrapping at 2 * n keeps left against left and right against
      // right.
      const float want = once[k % (2 * n)];
      // The clamp is needed because a sample of 1.0 scales to 32768, one more than an int16_t
      // holds.
      const int16_t expected = static_cast<int16_t>(std::clamp(std::lrintf(want * 32768.0f), -32768L, 32767L));
      if (out[k] != expected) ++mismatches;
    }
    std::printf("\nloop seam, Ogg at 44100 Hz: %zu frames over 2 seams; samples differing from the track "
                "repeated: %zu\n",
                frames, mismatches);

    // An 8000 Hz effect resampled in a loop: the jump across the seam
    // against the largest step inside the sound.
    auto source = CreateSoundSource(swish, true);
    std::vector<float> decodedOnce = DecodeWholeSound(swish);
    const size_t len = decodedOnce.size() / 2;
    std::vector<float> looped(2 * (3 * len));
    source->Render(looped.data(), static_cast<int64_t>(3 * len));
    double inside = 0, seam = 0;
    for (size_t k = 1; k < 3 * len; ++k) {
      // Compares neighbouring frames of the left channel only.
      const double step = std::fabs(looped[2 * k] - looped[2 * k - 2]);
      const size_t pos = k % len;
      if (pos < 8 || pos > len - 8) {
        // Steps near the very start are counted in neither maximum, since nothing has looped yet
        // there.
        if (k > len / 2) seam = std::max(seam, step);
      } else {
        inside = std::max(inside, step);
      }
    }
    std::printf("loop seam, 8000 Hz effect resampled: largest step at the seam %.4f, inside the sound %.4f\n", seam,
                inside);
  }
  return 0;
}
