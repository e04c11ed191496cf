// What the game plays, as SDL's disk audio driver writes it: the samples
// that would reach the loudspeaker, 44100 Hz stereo 16-bit, in real time.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/mixer.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(raw.size() / 4 * 2);  // whole stereo frames
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
  }
  return s;
}

// Samples written so far.
int64_t SamplesWritten(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size / 2 : 0;
}

int16_t ToSample(float v) { return static_cast<int16_t>(std::clamp(std::lrintf(v * 32768.0f), -32768L, 32767L)); }

// The frames the game's audio device asks the mixer for at a time; a sound
// started by the game begins with the next of them.
constexpr int64_t kDeviceFrames = 1024;

// A voice over samples decoded beforehand.
class TVectorSource : public TSoundSource {
 public:
  explicit TVectorSource(const std::vector<float>& samples) : samples_(samples) {}
  int64_t Render(float* out, int64_t frames) override {
    const int64_t n = std::min<int64_t>(frames, static_cast<int64_t>(samples_.size() / 2) - pos_);
    std::copy(samples_.begin() + 2 * pos_, samples_.begin() + 2 * (pos_ + n), out);
    pos_ += n;
    return n;
  }
  void Rewind() override { pos_ = 0; }

 private:
  const std::vector<float>& samples_;
  int64_t pos_ = 0;
};

struct TVoiceStart {
  int64_t block;  // device buffer in which it starts
  int effect;     // index into the reference's effects; -1 the music
};

// What the platform's mixer makes of these voices, buffer by buffer.
std::vector<int16_t> Mix(const std::vector<TVoiceStart>& voices, int64_t frames) {
  TMixer mixer;
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  for (int64_t block = 0; block * kDeviceFrames < frames; ++block) {
    for (const TVoiceStart& v : voices) {
      if (v.block != block) continue;
      const bool music = v.effect < 0;
      const auto& samples = music ? Reference().music : Reference().effects[static_cast<size_t>(v.effect)].samples;
      mixer.AddVoice(std::make_unique<TVectorSource>(samples), music);
    }
    const int64_t n = std::min(kDeviceFrames, frames - block * kDeviceFrames);
    mixer.Mix(out.data() + 2 * block * kDeviceFrames, static_cast<int>(n));
  }
  return out;
}

// Sum of squared differences over frames [from, to).
double SquaredError(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int64_t from, int64_t to) {
  double sum = 0;
  for (size_t i = static_cast<size_t>(2 * from); i < static_cast<size_t>(2 * to) && i < a.size() && i < b.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  return sum;
}

// First frame at which two recordings differ (their length when they
// agree). One step is no difference: two sounds that start in the same
// buffer may have been summed in the other order, which can round the last
// bit of a sample the other way.
int64_t FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && std::abs(a[i] - b[i]) <= 1) ++i;
  return static_cast<int64_t>(i / 2);
}

class SoundTest : public GameTest {
 protected:
  void SetUp() override {
    path_ = "/tmp/velmora-e2e-audio-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
    std::remove(path_.c_str());
  }
  void TearDown() override {
    GameTest::TearDown();
    std::remove(path_.c_str());
  }
  std::vector<std::string> DiskAudio() const { return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + path_}; }

  std::string path_;
};

TEST_F(SoundTest, TheMusicPlaysAndSpaceAddsTheSwish) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE, DiskAudio()));
  ASSERT_NO_FATAL_FAILURE(ChooseWindowed());
  SleepMs(2500);
  // What is in the file already was mixed before the key went down.
  const int64_t framesBeforeSpace = SamplesWritten(path_) / 2;
  ASSERT_NO_FATAL_FAILURE(KeyDown("space"));
  SleepMs(300);
  ASSERT_NO_FATAL_FAILURE(KeyUp("space"));
  SleepMs(1500);
  EscapeAndWait();
  ASSERT_EQ(game_->ExitCode(), 0);

  const std::vector<int16_t> rec = ReadSamples(path_);
  const int64_t frames = static_cast<int64_t>(rec.size() / 2);

  // Silence on the start screen; the music starts with a device buffer.
  size_t first = 0;
  while (first < rec.size() && rec[first] == 0) ++first;
  ASSERT_LT(first, rec.size()) << "nothing but silence";
  const std::vector<float>& music = Reference().music;
  size_t musicFirst = 0;
  while (musicFirst < music.size() && ToSample(music[musicFirst]) == 0) ++musicFirst;
  ASSERT_GE(first, musicFirst);
  const int64_t musicBlock = static_cast<int64_t>((first - musicFirst) / 2) / kDeviceFrames;
  ASSERT_EQ(static_cast<int64_t>(first - musicFirst), musicBlock * kDeviceFrames * 2)
      << "the music does not start with a device buffer";
  ASSERT_GT(frames - musicBlock * kDeviceFrames, 44100 * 3) << "less than three seconds of play";

  // Everything heard, explained: the music and the game's short sounds,
  // each starting with some device buffer, mixed as the game mixes them,
  // give the file sample for sample (to the last bit). Sounds are found one at a time where
  // the mix made so far first differs from the file: the one that brings
  // the mix nearest to the file there (two bugs may spit at once).
  std::vector<TVoiceStart> voices = {{musicBlock, -1}};
  const auto& effects = Reference().effects;
  for (int found = 0; found < 100; ++found) {
    const std::vector<int16_t> mix = Mix(voices, frames);
    const int64_t wrong = FirstDifference(rec, mix);
    if (wrong == frames) break;
    const int64_t block = wrong / kDeviceFrames;
    // Short enough that a sound starting later hardly counts.
    const int64_t windowEnd = std::min(frames, wrong + kDeviceFrames / 2);
    TVoiceStart best{0, 0};
    double bestError = SquaredError(rec, mix, wrong, windowEnd);
    const double before = bestError;
    for (int64_t b = std::max<int64_t>(musicBlock, block - 3); b <= block; ++b) {
      for (int e = 0; e < static_cast<int>(effects.size()); ++e) {
        std::vector<TVoiceStart> trial = voices;
        trial.push_back({b, e});
        const double error = SquaredError(rec, Mix(trial, windowEnd), wrong, windowEnd);
        if (error < bestError) {
          bestError = error;
          best = {b, e};
        }
      }
    }
    ASSERT_LT(bestError, before * 0.5) << "a sound that is none of the game's at frame " << wrong << " of " << frames;
    voices.push_back(best);
  }
  ASSERT_EQ(FirstDifference(rec, Mix(voices, frames)), frames);

  int swishes = 0;
  for (size_t i = 1; i < voices.size(); ++i) {
    const std::string& name = effects[static_cast<size_t>(voices[i].effect)].name;
    if (name == "sounds/swordswish.wav") {
      ++swishes;
      EXPECT_GE(voices[i].block * kDeviceFrames, framesBeforeSpace) << "a swish before Space was pressed";
    } else {
      // Bugs anywhere on the map spit now and then; none is near enough to be hit.
      EXPECT_EQ(name, "sounds/spit.wav");
    }
  }
  EXPECT_EQ(swishes, 1);
}

TEST_F(SoundTest, NothingPlaysAfterQuit) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE, DiskAudio()));
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 280, 66));
  ASSERT_TRUE(game_->Wait(kExitWaitMs));
  EXPECT_EQ(game_->ExitCode(), 0);
  const std::vector<int16_t> rec = ReadSamples(path_);
  EXPECT_EQ(std::count(rec.begin(), rec.end(), 0), static_cast<ptrdiff_t>(rec.size()))
      << "a sound among " << rec.size() << " samples";
}

}  // namespace
}  // namespace e2e
