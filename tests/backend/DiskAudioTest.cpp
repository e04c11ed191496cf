// The SDL audio device with SDL's disk driver: what the game plays is
// written to a file, and the file holds exactly the mixed samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/mixer.h"
#include "platform/modules.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/stream.h"
#include "tests/support/SoundFiles.h"

using soundfiles::MakeWav;

namespace {

const std::vector<unsigned char>& Keep(std::vector<unsigned char> bytes) {
  static std::deque<std::vector<unsigned char>> kept;
  kept.push_back(std::move(bytes));
  return kept.back();
}

class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "/tmp/velmora-disk-audio-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    ClearEmbeddedFiles();
    InstallBackend(CreateSdlBackend());
    StartPlatformModules();  // opens the device
    WaitForAudioDevice();    // which opens beside the start-up
  }
  void TearDown() override {
    ShutdownPlatform();
    ClearEmbeddedFiles();
    std::remove(path_.c_str());
  }

  TSoundRef Register(const std::string& name, std::vector<unsigned char> wav, int flags = 0) {
    const auto& bytes = Keep(std::move(wav));
    RegisterEmbeddedFile(name, bytes.data(), bytes.size());
    return TSound::Load("incbin::" + name, flags);
  }

  // Waits (at most ~20 s) until the voices are done and `frames` more
  // frames have been mixed, then closes the device and reads its file.
  std::vector<int16_t> Record(int64_t frames, bool untilSilent) {
    const int64_t start = PlatformMixer().FramesMixed();
    for (int i = 0; i < 2000; ++i) {
      TBackend* b = CurrentBackend();
      b->LockAudio();
      const bool idle = PlatformMixer().VoiceCount() == 0;
      b->UnlockAudio();
      if ((!untilSilent || idle) && PlatformMixer().FramesMixed() - start >= frames) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    StopAudioDevice();
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    }
    return samples;
  }

  static size_t FirstSound(const std::vector<int16_t>& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == 0) ++i;
    return i - i % 2;
  }

  std::string path_;
};

std::vector<int> Tone(int frames, int amplitude, int period) {
  std::vector<int> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(amplitude * ((i % period) + 1) / period);
    s.push_back(-amplitude * ((i % period) + 1) / period);
  }
  return s;
}

}  // namespace

TEST_F(DiskAudio, TheDeviceRunsAt44100StereoWithASmallBuffer) {
  ASSERT_TRUE(PlatformMixer().DeviceActive());
  const int frames = SdlDisplayInfo().audioBufferFrames;
  EXPECT_GT(frames, 0);
  EXPECT_LE(frames, 1024);
}

TEST_F(DiskAudio, APlayedWavIsWrittenSampleForSample) {
  const std::vector<int> wav = Tone(3000, 20000, 37);
  TSoundRef sound = Register("sounds/tone.wav", MakeWav(16, 2, 44100, wav));
  ASSERT_TRUE(sound);
  TSound::Play(sound);
  std::vector<int16_t> out = Record(3000, true);
  const size_t at = FirstSound(out);
  ASSERT_GE(out.size(), at + wav.size() + 2);
  for (size_t i = 0; i < wav.size(); ++i) ASSERT_EQ(out[at + i], wav[i]) << i;
  EXPECT_EQ(out[at + wav.size()], 0);  // and then silence
}

TEST_F(DiskAudio, TwoVoicesSum) {
  const std::vector<int> a = Tone(2000, 12000, 50), b = Tone(1500, -9000, 13);
  TSoundRef first = Register("sounds/a.wav", MakeWav(16, 2, 44100, a));
  TSoundRef second = Register("sounds/b.wav", MakeWav(16, 2, 44100, b));
  // Both start in the same buffer.
  CurrentBackend()->LockAudio();
  TSound::Play(first);
  TSound::Play(second);
  CurrentBackend()->UnlockAudio();
  std::vector<int16_t> out = Record(2000, true);
  const size_t at = FirstSound(out);
  ASSERT_GE(out.size(), at + a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const int want = a[i] + (i < b.size() ? b[i] : 0);
    ASSERT_EQ(out[at + i], want) << i;
  }
}

TEST_F(DiskAudio, ALoopingSoundRepeatsWithoutAGap) {
  const std::vector<int> loop = Tone(441, 15000, 441);  // one rising ramp per loop
  TSoundRef sound = Register("sounds/loop.wav", MakeWav(16, 2, 44100, loop), kSoundLoop);
  ASSERT_TRUE(sound && sound->loop);
  TSound::Play(sound);
  std::vector<int16_t> out = Record(441 * 8, false);
  const size_t at = FirstSound(out);
  ASSERT_GE(out.size(), at + loop.size() * 5);
  for (size_t i = 0; i < loop.size() * 5; ++i) ASSERT_EQ(out[at + i], loop[i % loop.size()]) << i;
}

TEST_F(DiskAudio, NoDeviceIsNoError) {
  ShutdownPlatform();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  InstallBackend(CreateSdlBackend());
  TSoundRef sound = Register("sounds/quiet.wav", MakeWav(8, 1, 8000, {1, 2, 3}));
  ASSERT_TRUE(sound);
  StartPlatformModules();
  EXPECT_TRUE(TSound::Play(sound));  // perhaps while SDL still looks for the driver
  EXPECT_FALSE(WaitForAudioDevice());
  EXPECT_FALSE(PlatformMixer().DeviceActive());
  EXPECT_TRUE(TSound::Play(sound));
  EXPECT_EQ(PlatformMixer().VoiceCount(), 0);
}

TEST_F(DiskAudio, ASoundPlayedAsTheDeviceStartsOpeningIsWrittenFromItsFirstSample) {
  // The game's music is played right after the start-up; the device may
  // still be opening then.
  ShutdownPlatform();
  InstallBackend(CreateSdlBackend());
  const std::vector<int> wav = Tone(3000, 20000, 37);
  TSoundRef sound = Register("sounds/first.wav", MakeWav(16, 2, 44100, wav));
  ASSERT_TRUE(sound);
  StartPlatformModules();
  TSound::Play(sound);
  ASSERT_TRUE(WaitForAudioDevice());
  std::vector<int16_t> out = Record(3000, true);
  const size_t at = FirstSound(out);
  ASSERT_GE(out.size(), at + wav.size());
  for (size_t i = 0; i < wav.size(); ++i) ASSERT_EQ(out[at + i], wav[i]) << i;
}

// A library's exit() (Xlib's, when the display goes) or a return from main
// while the music plays: the device stops and the voices go before the
// objects they use. In a child of its own, so that the test's process keeps
// its state; the sanitized build reports any use of what is gone.
TEST(DiskAudioAtExit, AProcessEndingThroughExitWhileAVoicePlaysEndsCleanly) {
  const std::string path = "/tmp/velmora-disk-audio-exit-" + std::to_string(getpid()) + ".raw";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    InstallBackend(CreateSdlBackend());
    const auto& bytes = Keep(MakeWav(16, 2, 44100, Tone(4410, 15000, 441)));
    RegisterEmbeddedFile("sounds/exit.wav", bytes.data(), bytes.size());
    StartPlatformModules();
    TSound::Play(TSound::Load("incbin::sounds/exit.wav", kSoundLoop));
    if (!WaitForAudioDevice()) _exit(2);
    const int64_t start = PlatformMixer().FramesMixed();
    for (int i = 0; i < 2000 && PlatformMixer().FramesMixed() - start < 4096; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::exit(3);  // static destruction with the audio thread mixing
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::remove(path.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);
}
