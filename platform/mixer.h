// The mixer: any number of voices summed into 44100 Hz stereo without
// clipping artefacts; looping voices wrap without a gap. Pure code, run by
// the audio device's callback (or directly by tests).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

inline constexpr int kMixRate = 44100;

// Decoded (or streaming) source of 44100 Hz stereo float frames.
class TSoundSource {
 public:
  virtual ~TSoundSource() = default;
  // Fills up to `frames` stereo frames (interleaved L R) from `position`;
  // returns how many it filled (fewer at the end of the data).
  virtual int64_t Render(float* out, int64_t frames) = 0;
  // Back to the start (for loops).
  virtual void Rewind() = 0;
};

class TMixer {
 public:
  // Adds a voice over a fresh source; loop: wrap at the end.
  void AddVoice(std::unique_ptr<TSoundSource> source, bool loop);
  // Mixes `frames` stereo frames into out (interleaved int16 L R).
  void Mix(int16_t* out, int frames);
  int VoiceCount() const;

 private:
  struct Voice {
    std::unique_ptr<TSoundSource> source;
    bool loop;
  };
  std::vector<Voice> voices_;
  std::vector<float> scratch_, sum_;
};

// The platform's one mixer.
TMixer& PlatformMixer();
