// Sound decoding, rate conversion, looping and mixing, without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <random>
#include <thread>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless/test_backend.h"
#include "platform/mixer.h"
#include "platform/modules.h"
#include "platform/sound_decode.h"
#include "platform/stream.h"
#include "tests/support/SoundFiles.h"

using soundfiles::MakeOgg;
using soundfiles::MakeWav;

namespace {

// Checks the sound path from file bytes to mixed 16-bit samples, with inputs simple enough that
// the expected output can be computed in the test. Bytes are parsed into sound data, which is
// decoded whole or wrapped in a source that a mixer pulls frames from. The later tests go through
// TSound and the shared platform mixer, with backends standing in for the audio device: the test
// itself calls Mix, and so decides when the device "plays". Those tests share global state, so the
// fixture stops the device and shuts the platform down after each one.
TSoundDataRef Parse(std::vector<unsigned char> bytes, std::string* error = nullptr) {
  std::string e;
  return ParseSoundData(std::move(bytes), error ? error : &e);
}

// Stereo frames from a list of (left, right) floats.
class TListSource : public TSoundSource {
 public:
  explicit TListSource(std::vector<float> frames) : frames_(std::move(frames)) {}
  // Returns fewer frames than asked for when the list runs out, and 0 from then on until Rewind;
  // the rest of the buffer is left untouched. Positions count frames, hence the factor 2 on the
  // float offsets.
  int64_t Render(float* out, int64_t n) override {
    int64_t left = static_cast<int64_t>(frames_.size() / 2) - pos_;
    int64_t k = std::min(n, left);
    std::copy(frames_.begin() + 2 * pos_, frames_.begin() + 2 * (pos_ + k), out);
    pos_ += k;
    return k;
  }
  void Rewind() override { pos_ = 0; }

 private:
  std::vector<float> frames_;
  int64_t pos_ = 0;
};

// Pulls the frames in calls of at most `step`, as a device would. 2000 frames in steps of 97 make
// twenty full calls and a last one of 60, so state kept between calls is tested too.
std::vector<int16_t> MixFrames(TMixer& mixer, int frames, int step = 1024) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  for (int at = 0; at < frames; at += step) mixer.Mix(out.data() + 2 * at, std::min(step, frames - at));
  return out;
}

// Starts at 0 and stops one step short of `scale`: three frames at 0.75 are 0, 0.25 and 0.5 on the
// left, negated on the right.
std::vector<float> Ramp(int frames, float scale) {
  std::vector<float> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(scale * static_cast<float>(i) / frames);
    s.push_back(-scale * static_cast<float>(i) / frames);
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- WAV

TEST(SoundDecode, WavAtTheMixRateDecodesExactly) {
  // 8-bit samples are unsigned around 128, so 255 becomes 127/128 and 0 becomes -1; 16-bit ones
  // are divided by 32768. A mono sample appears in both channels. The divisors are powers of two,
  // so the floats can be compared exactly.
  struct Case {
    int bits, channels;
    std::vector<int> samples;
    std::vector<float> expected;  // stereo frames
  };
  const Case cases[] = {
      {8, 1, {128, 255, 0, 64}, {0, 0, 127 / 128.f, 127 / 128.f, -1, -1, -0.5f, -0.5f}},
      {8, 2, {128, 0, 192, 255}, {0, -1, 0.5f, 127 / 128.f}},
      {16, 1, {0, 32767, -32768, 1}, {0, 0, 32767 / 32768.f, 32767 / 32768.f, -1, -1, 1 / 32768.f, 1 / 32768.f}},
      {16, 2, {-16384, 16384, 7, -7}, {-0.5f, 0.5f, 7 / 32768.f, -7 / 32768.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << "-bit, " << c.channels << " channel(s)");
    TSoundDataRef data = Parse(MakeWav(c.bits, c.channels, kMixRate, c.samples));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->pcmFrames, static_cast<int64_t>(c.samples.size()) / c.channels);
    EXPECT_EQ(DecodeWholeSound(data), c.expected);
  }
}

TEST(SoundDecode, OtherRatesAreResampledThroughTheOriginalSamples) {
  // 22050 Hz: every second output frame is an input frame, exactly.
  std::vector<int> in;
  for (int i = 0; i < 500; ++i) in.push_back(static_cast<int>(100 * std::sin(i * 0.1)) + 128);
  TSoundDataRef half = Parse(MakeWav(8, 1, 22050, in));
  ASSERT_TRUE(half);
  std::vector<float> out = DecodeWholeSound(half);
  ASSERT_EQ(out.size() / 2, 2 * in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // Output frame 2i starts at float 4i, and must be input frame i with no interpolation error.
    ASSERT_EQ(out[4 * i], (in[i] - 128) / 128.0f) << i;
    ASSERT_EQ(out[4 * i + 1], out[4 * i]);
  }
  // 8000 Hz stereo: the length scales with the rate and the shape is kept.
  std::vector<int> stereo;
  for (int i = 0; i < 800; ++i) {
    stereo.push_back(static_cast<int>(20000 * std::sin(i * 0.05)));
    stereo.push_back(-static_cast<int>(20000 * std::sin(i * 0.05)));
  }
  TSoundDataRef slow = Parse(MakeWav(16, 2, 8000, stereo));
  ASSERT_TRUE(slow);
  out = DecodeWholeSound(slow);
  // 800 frames at 8000 Hz become about 4410 at 44100 Hz; two frames of slack leave the rounding at
  // the end open.
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 800 * 44100.0 / 8000, 2);
  for (size_t k = 0; k < out.size() / 2; ++k) {
    double t = k * 8000.0 / 44100.0;
    if (t > 797) break;  // the last frames fade into the silence after the end
    ASSERT_NEAR(out[2 * k], 20000 * std::sin(t * 0.05) / 32768.0, 0.01) << k;
    // The right input is the exact negative of the left, so any difference here means that the
    // channels are treated unequally.
    ASSERT_EQ(out[2 * k + 1], -out[2 * k]);
  }
}

TEST(SoundDecode, DamagedWavIsRefusedWithoutAllocatingForItsClaims) {
  const std::vector<unsigned char> good = MakeWav(16, 2, 22050, {1, 2, 3, 4, 5, 6, 7, 8});
  // Offsets in the file MakeWav writes: fmt chunk at 12, its body at 20, data chunk at 36.
  auto with = [&good](size_t at, std::vector<unsigned char> bytes) {
    std::vector<unsigned char> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"only the RIFF tag", {'R', 'I', 'F', 'F'}},
      {"not WAVE", with(8, {'A', 'V', 'I', ' '})},
      {"format chunk too small", with(16, {8, 0, 0, 0})},
      {"format chunk beyond the file", with(16, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"float samples", with(20, {3, 0})},
      {"no channels", with(22, {0, 0})},
      {"three channels", with(22, {3, 0})},
      {"rate 0", with(24, {0, 0, 0, 0})},
      {"rate absurd", with(24, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"24-bit samples", with(34, {24, 0})},
      {"data before format", with(12, {'d', 'a', 't', 'a'})},
      {"no data chunk", with(36, {'j', 'u', 'n', 'k'})},
      {"a chunk claiming 4 GB before the data", with(36, {'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF, 0xFF})},
      {"neither WAV nor Ogg", {'M', 'T', 'h', 'd', 0, 0, 0, 6}},
  };
  // A refusal has two parts, a null result and a message; a null without a reason fails as well.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(SoundDecode, WavCutShortKeepsTheWholeFramesItHolds) {
  std::vector<unsigned char> b = MakeWav(16, 2, kMixRate, {100, -100, 200, -200, 300, -300});
  b.resize(b.size() - 5);  // 7 of the 12 sample bytes are left: one whole frame
  TSoundDataRef data = Parse(b);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->pcmFrames, 1);
  // A size field claiming 4 GB of samples changes nothing either.
  b = MakeWav(8, 1, kMixRate, {1, 2, 3});
  // Bytes 40 to 43 are the data chunk's size. The frame count has to come from the three sample
  // bytes that are really there.
  b[40] = b[41] = b[42] = b[43] = 0xFF;
  data = Parse(b);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->pcmFrames, 3);
}

// ---------------------------------------------------------------- Ogg

TEST(SoundDecode, OggDecodesToItsFullLengthAndShape) {
  struct Case {
    int channels, rate;
  };
  for (Case c : {Case{2, 44100}, Case{1, 22050}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channel(s) at " << c.rate);
    std::vector<float> music = soundfiles::MakeMusic(c.rate, 1.0);
    if (c.channels == 1) {
      // MakeOgg encodes only the left channel for mono, and decoding puts it in both. The
      // reference gets the same treatment, or its own right channel would count as noise.
      for (size_t i = 0; i < music.size(); i += 2) music[i + 1] = music[i];
    }
    TSoundDataRef data = Parse(MakeOgg(music, c.channels, c.rate));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->channels, c.channels);
    EXPECT_EQ(data->rate, c.rate);
    std::vector<float> out = DecodeWholeSound(data);
    // One second at 22050 Hz has 22050 frames and must decode to about 44100.
    const double expectedFrames = music.size() / 2 * (44100.0 / c.rate);
    EXPECT_NEAR(static_cast<double>(out.size() / 2), expectedFrames, 2);
    // Lossy, but close: signal to error ratio above 20 dB.
    double signal = 0, noise = 0;
    // Output frames that fall on a frame of the file.
    const size_t step = static_cast<size_t>(44100 / c.rate);
    for (size_t k = 0; k < out.size() / 2; k += step) {
      size_t src = k / step;
      if (src >= music.size() / 2) break;
      for (int ch = 0; ch < 2; ++ch) {
        double want = music[2 * src + ch], got = out[2 * k + ch];
        signal += want * want;
        noise += (want - got) * (want - got);
      }
    }
    // 20 dB means that the signal has a hundred times the energy of the error.
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);
  }
}

TEST(SoundDecode, DamagedOggNeverCrashesNorDecodesMoreThanItHolds) {
  std::vector<unsigned char> ogg = MakeOgg(soundfiles::MakeMusic(44100, 0.5), 2, 44100);
  ASSERT_FALSE(ogg.empty());
  const size_t fullFrames = DecodeWholeSound(Parse(ogg)).size() / 2;
  std::string error;
  EXPECT_FALSE(Parse({'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8}, &error));
  EXPECT_FALSE(error.empty());
  // The first 60 bytes hold hardly more than the identification header, so the headers needed for
  // decoding are missing.
  EXPECT_FALSE(Parse(std::vector<unsigned char>(ogg.begin(), ogg.begin() + 60)));
  // Every cut, and bytes flipped anywhere: null, or a sound no longer than the original.
  std::mt19937 random(7);
  for (size_t cut = 0; cut < ogg.size(); cut += 613) {
    std::vector<unsigned char> part(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(cut));
    if (TSoundDataRef d = Parse(part)) {
      EXPECT_LE(DecodeWholeSound(d).size() / 2, fullFrames) << cut;
    }
  }
  for (int round = 0; round < 40; ++round) {
    std::vector<unsigned char> bad = ogg;
    // The mask is 1 to 255, never 0, so each hit really changes its byte.
    for (int k = 0; k < 8; ++k) bad[random() % bad.size()] ^= static_cast<unsigned char>(1 + random() % 255);
    if (TSoundDataRef d = Parse(bad)) {
      // Damaged streams get 4096 frames of slack, unlike cut ones, which may not exceed the full
      // length at all.
      EXPECT_LE(DecodeWholeSound(d).size() / 2, fullFrames + 4096) << round;
    }
  }
}

// ---------------------------------------------------------------- loops

TEST(SoundLoop, LoopingSourcesWrapFromTheLastFrameStraightToTheFirst) {
  // At the mix rate, the loop repeats the file frame for frame, also across
  // mix calls of odd sizes.
  std::vector<int> ramp;
  for (int i = 0; i < 300; ++i) {
    ramp.push_back(i * 100);
    ramp.push_back(-i * 100);
  }
  TMixer mixer;
  mixer.AddVoice(CreateSoundSource(Parse(MakeWav(16, 2, kMixRate, ramp)), true), true);
  // 97 does not divide 300, so the seam falls at different places within the mix calls.
  std::vector<int16_t> out = MixFrames(mixer, 2000, 97);
  for (int k = 0; k < 2000; ++k) {
    ASSERT_EQ(out[2 * k], ramp[2 * (k % 300)]) << k;
    ASSERT_EQ(out[2 * k + 1], ramp[2 * (k % 300) + 1]) << k;
  }
  // Resampled, the seam interpolates into the loop's start, not into
  // silence: a constant sound stays constant across it.
  TSoundDataRef flat = Parse(MakeWav(8, 1, 8000, std::vector<int>(37, 192)));
  auto source = CreateSoundSource(flat, true);
  std::vector<float> frames(2 * 5000);
  ASSERT_EQ(source->Render(frames.data(), 5000), 5000);
  for (int k = 12; k < 5000; ++k) ASSERT_NEAR(frames[2 * k], 0.5f, 1e-6f) << k;  // after the first frame's interval
}

TEST(SoundLoop, OggLoopRepeatsTheDecodedTrackExactly) {
  TSoundDataRef data = Parse(MakeOgg(soundfiles::MakeMusic(44100, 0.3), 2, 44100));
  ASSERT_TRUE(data);
  std::vector<float> once = DecodeWholeSound(data);
  const size_t n = once.size() / 2;
  auto looping = CreateSoundSource(data, true);
  // Room for two full passes and 1000 frames more, so one Render call has to cross the seam twice.
  // Looping must restart the decoder without losing or adding a frame.
  std::vector<float> out(2 * (2 * n + 1000));
  ASSERT_EQ(looping->Render(out.data(), static_cast<int64_t>(out.size() / 2)), static_cast<int64_t>(out.size() / 2));
  for (size_t k = 0; k < out.size() / 2; ++k) {
    ASSERT_EQ(out[2 * k], once[2 * (k % n)]) << k;
    ASSERT_EQ(out[2 * k + 1], once[2 * (k % n) + 1]) << k;
  }
}

// ---------------------------------------------------------------- mixer

TEST(Mixer, VoicesSumExactlyWhileTheSumFits) {
  TMixer mixer;
  mixer.AddVoice(std::make_unique<TListSource>(std::vector<float>{0.25f, -0.25f, 0.5f, 0.0f, 0.125f, 0.75f}), false);
  std::vector<int16_t> one = MixFrames(mixer, 4);
  // Each float is multiplied by 32768: 0.25 gives 8192 and 0.75 gives 24576. The fourth frame lies
  // past the end of the source and must be silence.
  EXPECT_EQ(one, (std::vector<int16_t>{8192, -8192, 16384, 0, 4096, 24576, 0, 0}));
  EXPECT_EQ(mixer.VoiceCount(), 0);  // ended voices leave

  mixer.AddVoice(std::make_unique<TListSource>(std::vector<float>{0.25f, -0.25f, 0.5f, 0.0f}), false);
  mixer.AddVoice(std::make_unique<TListSource>(std::vector<float>{0.5f, 0.5f, -0.25f, 0.25f, 0.5f, 0.5f}), false);
  std::vector<int16_t> two = MixFrames(mixer, 3);
  // First frame: 0.25 + 0.5 = 0.75 on the left and -0.25 + 0.5 = 0.25 on the right. The first
  // voice has only two frames, so the third is the second voice alone.
  EXPECT_EQ(two, (std::vector<int16_t>{24576, 8192, 8192, 8192, 16384, 16384}));
  EXPECT_EQ(mixer.Gain(), 1.0f);
}

TEST(Mixer, ALoudSumIsTurnedDownSmoothlyInsteadOfClipped) {
  // Eight voices of a 0.6 sine: the raw sum peaks near 4.8.
  const int frames = 44100;
  std::vector<float> sine;
  for (int i = 0; i < frames; ++i) {
    float v = 0.6f * static_cast<float>(std::sin(i * 2 * 3.14159265358979 * 440 / 44100));
    sine.push_back(v);
    sine.push_back(v);
  }
  TMixer mixer;
  for (int v = 0; v < 8; ++v) mixer.AddVoice(std::make_unique<TListSource>(sine), false);
  std::vector<int16_t> out = MixFrames(mixer, frames, 512);
  int flatTops = 0;
  double biggestGainStep = 0, lastGain = -1;
  for (int k = 0; k < frames; ++k) {
    const double sum = 8.0 * sine[2 * k];
    // Three samples in a row at full scale: a cut-off top (a 440 Hz peak
    // may put two samples at the same height, never three).
    if (k > 1 && std::abs(out[2 * k]) >= 32767 && out[2 * k] == out[2 * k - 2] && out[2 * k] == out[2 * k - 4]) {
      ++flatTops;
    }
    // The gain is recovered by dividing output by raw sum, which is useless near the zero
    // crossings where rounding dominates. Above 0.5 one output step changes the result by at most
    // 1/16384, within the 1e-4 allowed below.
    if (std::fabs(sum) > 0.5) {
      const double gain = out[2 * k] / (sum * 32768.0);
      ASSERT_LE(gain, 1.0 + 1e-4);
      if (lastGain >= 0) biggestGainStep = std::max(biggestGainStep, std::fabs(gain - lastGain));
      lastGain = gain;
    } else {
      // Forgets the last gain, so that only neighbouring frames are compared and never two on
      // either side of a zero crossing.
      lastGain = -1;
    }
  }
  EXPECT_EQ(flatTops, 0);
  EXPECT_LT(biggestGainStep, 1.0 / 16);  // the gain glides, it never jumps
  // Still turned down after the last loud frame; the release measured below starts from this
  // value.
  EXPECT_LT(mixer.Gain(), 1.0f);
  // After the loud part the gain returns to exactly 1.
  mixer.AddVoice(std::make_unique<TListSource>(std::vector<float>(2 * 44100, 0.1f)), false);
  // The release: after the hold the gain rises by 1/2205 a frame (50 ms from
  // 0 to full), never faster.
  const float low = mixer.Gain();
  std::vector<int16_t> after(2 * 44100);
  float biggestRise = 0;
  int framesToFull = -1;
  for (int k = 0; k < 44100; ++k) {
    const float before = mixer.Gain();
    // Mixes a single frame per call, because Gain() can only be read between calls and the rise
    // has to be seen frame by frame.
    mixer.Mix(after.data() + 2 * k, 1);
    biggestRise = std::max(biggestRise, mixer.Gain() - before);
    if (framesToFull < 0 && mixer.Gain() == 1.0f) framesToFull = k + 1;
  }
  EXPECT_LE(biggestRise, 1.0f / 2205.0f * 1.001f);
  // The shortest release the rate allows: from gain 0.25 it is 0.75 * 2205, cut to 1653 frames, so
  // full gain must come between frames 1653 and 1687.
  const int releaseFrames = static_cast<int>((1.0f - low) * 2205.0f);
  EXPECT_GE(framesToFull, releaseFrames) << "from gain " << low;
  EXPECT_LE(framesToFull, releaseFrames + 32 + 2) << "from gain " << low << ", 32 frames held first";
  // With the gain back at 1 the quiet voice passes unchanged: 0.1 * 32768 = 3276.8, rounded to
  // 3277.
  EXPECT_EQ(after[2 * 44099], 3277);
  EXPECT_EQ(mixer.Gain(), 1.0f);
}

TEST(Mixer, LoopsThatYieldNothingEndInsteadOfSpinning) {
  TMixer mixer;
  // Rewinding an empty source yields nothing again, so a mixer that retried until the buffer was
  // full would never return. Such a voice has to be dropped although it is marked as looping.
  mixer.AddVoice(std::make_unique<TListSource>(std::vector<float>{}), true);
  mixer.AddVoice(CreateSoundSource(Parse(MakeWav(8, 1, 8000, {})), true), true);
  std::vector<int16_t> out = MixFrames(mixer, 256);
  EXPECT_EQ(mixer.VoiceCount(), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), 512);
  // A mixer-level loop over a source that ends by itself.
  mixer.AddVoice(std::make_unique<TListSource>(Ramp(3, 0.75f)), true);
  out = MixFrames(mixer, 7);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 8192, -8192, 16384, -16384, 0, 0, 8192, -8192, 16384, -16384, 0, 0}));
  EXPECT_EQ(mixer.VoiceCount(), 1);
  mixer.Clear();
  EXPECT_EQ(mixer.VoiceCount(), 0);
}

// ---------------------------------------------------------------- TSound

namespace {

// The test backend with an audio "device" that the test pulls by hand.
class TAudioTestBackend : public TTestBackend {
 public:
  // Keeps the mixer pointer, which doubles as the sign that the device is open: CloseAudio sets it
  // back to null and does nothing to a mixer it never got.
  bool OpenAudio(TMixer* m) override {
    mixer = m;
    m->SetDeviceActive(true);
    return true;
  }
  void CloseAudio() override {
    if (mixer) mixer->SetDeviceActive(false);
    mixer = nullptr;
  }
  // Only counts the calls and excludes nobody; the tests that use the counts play and mix on one
  // thread.
  void LockAudio() override { ++locks; }
  void UnlockAudio() override { ++unlocks; }
  TMixer* mixer = nullptr;
  int locks = 0, unlocks = 0;
};

// A device that opens on a thread of its own, only when the test lets it.
class TSlowAudioBackend : public TAudioTestBackend {
 public:
  // gate_ is made from release_'s future, so release_ must stay declared before gate_: members are
  // initialised in the order of their declaration, not of this list.
  explicit TSlowAudioBackend(bool opens) : opens_(opens), gate_(release_.get_future().share()) {}
  bool OpensAudioInBackground() const override { return true; }
  bool OpenAudio(TMixer* m) override {
    gate_.wait();
    // When the device is not to open, the base class is not called, so the mixer stays inactive
    // and the pointer null.
    const bool open = opens_ && TAudioTestBackend::OpenAudio(m);
    // Set as the last step before returning, so a test can tell whether the opener got through. It
    // is atomic because the opener's thread writes it and the test's thread reads it.
    finished = true;
    return open;
  }
  std::atomic<bool> finished{false};
  // May be called once per backend: a promise takes its value only once, and a second call throws.
  void Release() { release_.set_value(); }

 private:
  bool opens_;
  std::promise<void> release_;
  std::shared_future<void> gate_;
};

// Holds the bytes until the process ends. A deque does not move its elements on push_back, so
// references and data pointers handed out earlier stay valid as more files are added.
const std::vector<unsigned char>& Keep(std::vector<unsigned char> bytes) {
  static std::deque<std::vector<unsigned char>> kept;
  kept.push_back(std::move(bytes));
  return kept.back();
}

class SoundTest : public ::testing::Test {
 protected:
  // Registers a good sound of three mono frames and a file that has the RIFF tag but ends after
  // seven bytes. No backend is installed here; each test brings its own.
  void SetUp() override {
    ClearEmbeddedFiles();
    const auto& wav = Keep(MakeWav(16, 1, kMixRate, {1000, 2000, 3000}));
    RegisterEmbeddedFile("sounds/three.wav", wav.data(), wav.size());
    const auto& junk = Keep({'R', 'I', 'F', 'F', 1, 2, 3});
    RegisterEmbeddedFile("sounds/junk.wav", junk.data(), junk.size());
  }
  void TearDown() override {
    StopAudioDevice();
    ShutdownPlatform();
    ClearEmbeddedFiles();
  }
};

}  // namespace

TEST_F(SoundTest, PlayIsRecordedNullSafeAndSilentWithoutADevice) {
  TTestBackend* tb = InstallTestBackend();
  TSoundRef sound = TSound::Load("incbin::sounds/three.wav", kSoundLoop);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->name, "incbin::sounds/three.wav");
  EXPECT_TRUE(sound->loop);
  // The loop flag belongs to the load, not to the file: the same name loaded with 0 must not
  // inherit looping from the load above.
  EXPECT_FALSE(TSound::Load("incbin::sounds/three.wav", 0)->loop);

  EXPECT_TRUE(TSound::Play(sound));
  EXPECT_TRUE(TSound::Play(sound));
  EXPECT_FALSE(TSound::Play(nullptr));
  // A play is recorded and reported as accepted even though no voice starts, while the null sound
  // leaves no entry.
  EXPECT_EQ(tb->soundsPlayed, (std::vector<std::string>{"incbin::sounds/three.wav", "incbin::sounds/three.wav"}));
  EXPECT_EQ(PlatformMixer().VoiceCount(), 0);

  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(TSound::Load("incbin::sounds/junk.wav", 0));
  EXPECT_FALSE(TSound::Load("incbin::sounds/missing.wav", 0));
  EXPECT_FALSE(TSound::Load("/nonexistent/file.ogg", 0));
  std::string out = ::testing::internal::GetCapturedStdout();
  // Each failed load, whether damaged or missing, prints exactly one line.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  EXPECT_NE(out.find("incbin::sounds/junk.wav"), std::string::npos) << out;
}

TEST_F(SoundTest, EveryPlayStartsAVoiceUnderTheAudioLock) {
  auto owned = std::make_unique<TAudioTestBackend>();
  // InstallBackend takes ownership, so the raw pointer is fetched before the move. It may be used
  // only while this backend stays installed.
  TAudioTestBackend* backend = owned.get();
  InstallBackend(std::move(owned));
  ASSERT_TRUE(StartAudioDevice());
  TSoundRef sound = TSound::Load("incbin::sounds/three.wav", 0);
  TSound::Play(sound);
  TSound::Play(sound);
  EXPECT_EQ(PlatformMixer().VoiceCount(), 2);
  // One lock and one unlock for each play; the Mix call below is the test's own and takes none.
  EXPECT_EQ(backend->locks, 2);
  EXPECT_EQ(backend->unlocks, 2);
  std::vector<int16_t> out(8);
  PlatformMixer().Mix(out.data(), 4);
  // Both voices run in step and the mono samples go to both channels: 1000 + 1000 = 2000 in the
  // first frame, silence in the fourth.
  EXPECT_EQ(out, (std::vector<int16_t>{2000, 2000, 4000, 4000, 6000, 6000, 0, 0}));
  EXPECT_EQ(PlatformMixer().VoiceCount(), 0);
  StopAudioDevice();
  TSound::Play(sound);
  EXPECT_EQ(PlatformMixer().VoiceCount(), 0);
}

TEST_F(SoundTest, PlaysBeforeTheDeviceOpensStartWhenItOpensOrAreDroppedWithoutOne) {
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens ? "the device opens" : "no device");
    auto owned = std::make_unique<TSlowAudioBackend>(opens);
    TSlowAudioBackend* backend = owned.get();
    InstallBackend(std::move(owned));
    ASSERT_TRUE(StartAudioDevice());  // returns at once, the device still opening
    TSoundRef sound = TSound::Load("incbin::sounds/three.wav", 0);
    // Accepted in both rounds, since at this point nobody can know whether the device will open.
    EXPECT_TRUE(TSound::Play(sound));
    EXPECT_TRUE(TSound::Play(sound));
    EXPECT_EQ(PlatformMixer().VoiceCount(), 0);  // kept aside, not mixed yet
    // Must come before the wait: the opener stands at the gate, and waiting first would never end.
    backend->Release();
    EXPECT_EQ(WaitForAudioDevice(), opens);
    std::vector<int16_t> out(8);
    PlatformMixer().Mix(out.data(), 4);
    // Both from their first sample, in the device's first buffer.
    const std::vector<int16_t> heard{2000, 2000, 4000, 4000, 6000, 6000, 0, 0};
    EXPECT_EQ(out, opens ? heard : std::vector<int16_t>(8, 0));
    // Once open, a play goes straight to the device; without one it is
    // accepted and silent.
    EXPECT_TRUE(TSound::Play(sound));
    // The two early voices ended in the four frames mixed above, so the 1 is the new play alone.
    EXPECT_EQ(PlatformMixer().VoiceCount(), opens ? 1 : 0);
    StopAudioDevice();
    EXPECT_EQ(PlatformMixer().VoiceCount(), 0);
    // Each round needs a fresh backend, because its gate opens only once and stays open.
    ShutdownPlatform();
  }
}

TEST_F(SoundTest, StoppingWhileTheDeviceOpensWaitsForTheOpeningAndClosesIt) {
  auto owned = std::make_unique<TSlowAudioBackend>(true);
  TSlowAudioBackend* backend = owned.get();
  InstallBackend(std::move(owned));
  ASSERT_TRUE(StartAudioDevice());
  TSound::Play(TSound::Load("incbin::sounds/three.wav", 0));
  // The release has to come from another thread, as StopAudioDevice blocks this one until the
  // opener is through. The 20 ms give it time to start waiting; releasing beforehand would not
  // test the overlap.
  std::thread release([backend]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    backend->Release();
  });
  StopAudioDevice();  // must not return before the opener is done with the mixer
  release.join();
  EXPECT_TRUE(backend->finished);
  // OpenAudio had stored the mixer here, so null proves that CloseAudio ran after the opening and
  // not before it.
  EXPECT_EQ(backend->mixer, nullptr);  // the device it opened was closed
  EXPECT_FALSE(PlatformMixer().DeviceActive());
  // The sound played during the opening must go with the device and not linger as a voice.
  EXPECT_EQ(PlatformMixer().VoiceCount(), 0);
}
