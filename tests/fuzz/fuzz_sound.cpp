// Fuzz target: the sound loader over data registered as an embedded file
// (WAV and Ogg Vorbis are told apart by their content), then the decoding
// that a voice does while the mixer pulls: the first 8192 frames through a
// voice of its own mixer, once as a plain sound and once as a loop.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/sound_decode.h"
#include "platform/stream.h"

namespace {

constexpr int kFramesPerVoice = 8 * kMixChunkFrames;

void MixSome(const TSoundRef& sound, bool loop) {
  auto data = std::static_pointer_cast<const TSoundData>(sound->data);
  auto source = CreateSoundSource(data, loop);
  if (!source) return;
  TMixer mixer;
  mixer.AddVoice(std::move(source), loop);
  std::vector<int16_t> out(2 * kMixChunkFrames);
  for (int done = 0; done < kFramesPerVoice && mixer.VoiceCount() > 0; done += kMixChunkFrames) {
    mixer.Mix(out.data(), kMixChunkFrames);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearEmbeddedFiles();
  RegisterEmbeddedFile("sounds/fuzz", data, size);
  if (TSoundRef sound = TSound::Load("incbin::sounds/fuzz", 0)) {
    MixSome(sound, false);
    MixSome(sound, true);
  }
  ClearEmbeddedFiles();
  return 0;
}
