// Damaged WAV and Ogg Vorbis sounds through the real loader, each in a
// watched child process. A file that cannot be decoded gives no sound. A
// file that is only cut short, or carries odd but readable values, may load;
// then it is played through a voice until it ends (at most ten seconds), and
// neither loading nor playing may crash, hang or take memory its data
// cannot justify.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/sound_decode.h"
#include "platform/stream.h"
#include "tests/robust/Isolated.h"
#include "tests/support/FileBuilders.h"
#include "tests/support/SoundFiles.h"

#ifdef VELMORA_HAVE_ASSETS
#include "assets/EmbeddedAssets.h"
#endif

namespace {

using robust::ByteWriter;
using robust::Bytes;
using robust::WavFormat;

constexpr int64_t kMaxPlayedFrames = 10 * int64_t{kMixRate};

// "none", or "sound of N frames": what a voice played before it ended.
std::string LoadInChild(const std::string& name) {
  TSoundRef sound = TSound::Load("incbin::" + name, 0);
  if (!sound) return "none";
  auto source = CreateSoundSource(std::static_pointer_cast<const TSoundData>(sound->data), false);
  if (!source) return "sound that does not play";
  std::vector<float> buffer(2 * 4096);
  int64_t played = 0;
  while (played < kMaxPlayedFrames) {
    const int64_t n = source->Render(buffer.data(), 4096);
    played += n;
    if (n < 4096) break;
  }
  std::ostringstream s;
  s << "sound of " << played << " frames";
  return s.str();
}

Bytes Cut(Bytes b, size_t size) {
  if (b.size() > size) b.resize(size);
  return b;
}

Bytes Flipped(Bytes b, size_t at) {
  b.at(at) ^= 0x55;
  return b;
}

struct SoundCase {
  const char* name;
  Bytes bytes;
  bool mayLoad;        // false: must give no sound
  int64_t minFrames = 0;  // a sound that loads plays at least this much
  // libvorbisfile 1.3.7 itself loses 8 bytes opening this file, so the
  // child does not look for leaks; see tests/fuzz/lsan.supp.
  bool libraryLeaks = false;
};


std::vector<SoundCase> SoundCases() {
  std::vector<SoundCase> cases;
  const WavFormat pcm;
  const Bytes tone = robust::WavSamples(pcm, 400);
  const Bytes good = robust::WavFile(pcm, tone);
  auto wav = [&](WavFormat f) { return robust::WavFile(f, robust::WavSamples(f, 400)); };

  cases.push_back({"empty", {}, false});
  {
    ByteWriter w;
    w.Raw("this is not a sound");
    cases.push_back({"neither WAV nor Ogg", w.bytes, false});
  }
  cases.push_back({"RIFF only", Cut(good, 4), false});
  cases.push_back({"RIFF and WAVE, no chunks", Cut(good, 12), false});
  cases.push_back({"format chunk, no data chunk", Cut(good, 12 + 8 + 16), false});
  cases.push_back({"cut in the format chunk", Cut(good, 12 + 8 + 6), false});
  {
    WavFormat f;
    f.fmtSize = 8;
    cases.push_back({"format chunk of 8 bytes", wav(f), false});
  }
  {
    WavFormat f;
    f.channels = 0;
    cases.push_back({"no channels", robust::WavFile(f, tone), false});
  }
  {
    WavFormat f;
    f.channels = 6;
    cases.push_back({"six channels", wav(f), false});
  }
  {
    WavFormat f;
    f.rate = 0;
    cases.push_back({"sample rate 0", wav(f), false});
  }
  {
    WavFormat f;
    f.rate = 0xFFFFFFFFu;
    cases.push_back({"sample rate 2^32-1", wav(f), false});
  }
  {
    WavFormat f;
    f.bits = 0;
    cases.push_back({"0 bits a sample", robust::WavFile(f, tone), false});
  }
  {
    WavFormat f;
    f.bits = 12;
    cases.push_back({"12 bits a sample", robust::WavFile(f, tone), false});
  }
  {
    WavFormat f;
    f.format = 0x55;  // compressed
    cases.push_back({"compressed WAV", wav(f), false});
  }
  {
    WavFormat f;
    f.format = 0xFFFE;  // extensible, but without its extension
    cases.push_back({"extensible format cut short", wav(f), false});
  }
  {
    ByteWriter w;
    w.Raw("RIFF").I32(100).Raw("WAVE").Raw("data").I32(4).I32(0).Raw("fmt ").I32(16).U16(1).U16(1).I32(22050);
    w.I32(22050).U16(1).U16(8);
    cases.push_back({"data before the format", w.bytes, false});
  }
  {
    ByteWriter extra;
    extra.Raw("LIST").I32(static_cast<int64_t>(0xFFFFFFF0u));
    cases.push_back({"chunk size beyond the file", robust::WavFile(pcm, tone, extra.bytes), false});
  }
  {
    ByteWriter w;
    w.Raw("OggS").Fill(200, 0x3C);
    cases.push_back({"OggS then rubbish", w.bytes, false});
  }
  {
    Bytes noise(4096);
    uint32_t x = 12345;
    for (auto& b : noise) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<unsigned char>(x >> 24);
    }
    noise[0] = 'O', noise[1] = 'g', noise[2] = 'g', noise[3] = 'S';
    cases.push_back({"OggS then noise", noise, false});
  }

  // Readable but odd: may load, must play to its end within the limits.
  {
    WavFormat f;
    f.dataSize = 0x7FFFFFFF;
    cases.push_back({"data size beyond the file", robust::WavFile(f, tone), true, 800});
  }
  {
    WavFormat f;
    f.riffSize = 0x7FFFFFFF;
    cases.push_back({"RIFF size beyond the file", robust::WavFile(f, tone), true});
  }
  cases.push_back({"cut in the samples", Cut(good, good.size() - 101), true, 500});
  {
    WavFormat f;
    f.channels = 2;
    f.bits = 16;
    cases.push_back({"less than one frame of samples", robust::WavFile(f, Bytes(3, 0x40)), true});
  }
  {
    WavFormat f;
    f.rate = 1;
    cases.push_back({"one frame a second", wav(f), true});
  }
  {
    WavFormat f;
    f.rate = 768000;
    cases.push_back({"768000 frames a second", wav(f), true});
  }
  {
    WavFormat f;
    f.blockAlign = 0;
    f.byteRate = 0;
    cases.push_back({"block align and byte rate 0", wav(f), true});
  }

  // Four seconds: a few pages of audio after the two header pages.
  const Bytes ogg = soundfiles::OggTone(2, 44100, 4 * 44100);
  if (!ogg.empty()) {
    cases.push_back({"Ogg cut in its first page", Cut(ogg, 20), false});
    cases.push_back({"Ogg cut after its first page", Cut(ogg, 58), false});
    cases.push_back({"Ogg with its identification header damaged", Flipped(ogg, 40), false});
    cases.push_back({"Ogg cut in the audio", Cut(ogg, ogg.size() / 2), true, kMixRate});
    cases.push_back({"Ogg with a damaged audio page", Flipped(ogg, ogg.size() * 3 / 4), true, 2 * kMixRate});
    // Found by the sound fuzzer: a chained stream, the headers of a first
    // link, then a second link whose header pages are cut.
    SoundCase chained{"chained Ogg whose second link's headers are cut", soundfiles::ChainedOggCutInSecondLink(), true};
    chained.libraryLeaks = true;
    cases.push_back(chained);
  }
#ifdef VELMORA_HAVE_ASSETS
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    if (std::string(kEmbeddedAssets[i].name) == "sounds/background.ogg") {
      const Bytes music(kEmbeddedAssets[i].data, kEmbeddedAssets[i].data + kEmbeddedAssets[i].size);
      cases.push_back({"the music cut to 4 KB", Cut(music, 4096), true});
      cases.push_back({"the music cut to 64 KB", Cut(music, 65536), true});
    }
  }
#endif
  return cases;
}

class DamagedSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearEmbeddedFiles(); }
  void TearDown() override { ClearEmbeddedFiles(); }
};

TEST_F(DamagedSoundTest, UndecodableSoundsGiveNoSoundAndOddOnesPlayToTheirEnd) {
  const WavFormat pcm;
  const Bytes good = robust::WavFile(pcm, robust::WavSamples(pcm, 400));
  ASSERT_EQ(RegisterEmbeddedFile("sounds/good.wav", good.data(), good.size()), 1);
  const auto control = robust::RunIsolated([] { return LoadInChild("sounds/good.wav"); });
  ASSERT_EQ(control.outcome, robust::IsolatedResult::kFinished) << control.Describe();
  EXPECT_EQ(control.result.rfind("sound of ", 0), 0u) << control.result;

  for (const SoundCase& c : SoundCases()) {
    const std::string name = std::string("sounds/damaged-") + c.name;
    ASSERT_EQ(RegisterEmbeddedFile(name, c.bytes.data(), c.bytes.size()), 1) << c.name;
    const auto r = robust::RunIsolated([&] { return LoadInChild(name); }, 30000, 256, !c.libraryLeaks);
    ASSERT_EQ(r.outcome, robust::IsolatedResult::kFinished) << c.name << ": " << r.Describe();
    EXPECT_FALSE(r.leaked) << c.name << ": leaked (see the report above)";
    if (c.mayLoad) {
      EXPECT_TRUE(r.result == "none" || r.result.rfind("sound of ", 0) == 0) << c.name << ": " << r.result;
      if (r.result != "none" && c.minFrames > 0) {
        EXPECT_GE(std::stoll(r.result.substr(9)), c.minFrames) << c.name << ": what the file holds still plays";
      }
    } else {
      EXPECT_EQ(r.result, "none") << c.name;
    }
  }
}

}  // namespace
