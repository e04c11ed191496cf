// The mixer: any number of voices summed into 44100 Hz stereo without
// clipping artefacts; looping voices wrap without a gap. Pure code, run by
// the audio device's callback (or directly by tests).
//
// Voices are summed in float. While the sum stays within full scale it goes
// out unchanged (one voice passes bit for bit); above full scale a peak
// limiter scales it down instead of clipping: the gain is the lowest one
// needed over the next 0.7 ms, reached by a ramp of at most 1/32 per frame
// ahead of the peak (looking ahead within the block being mixed), held for
// 0.7 ms after it and released linearly over 50 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int kMixRate = 44100;
// Frames mixed in one pass; Mix splits longer requests.
inline constexpr int kMixChunkFrames = 1024;

// Source of 44100 Hz stereo float frames for one voice.
class TSoundSource {
 public:
  virtual ~TSoundSource() = default;
  // Fills up to `frames` stereo frames (interleaved L R) and returns how many
  // it filled; fewer only at the end of the data (a source made to loop
  // wraps by itself and never ends).
  virtual int64_t Render(float* out, int64_t frames) = 0;
  // Back to the start.
  virtual void Rewind() = 0;
};

class TMixer {
 public:
  TMixer();

  // Adds a voice over a fresh source; loop: a source that ends anyway is
  // rewound and goes on.
  void AddVoice(std::unique_ptr<TSoundSource> source, bool loop);
  // Mixes `frames` stereo frames into out (interleaved int16 L R). Allocates
  // nothing: safe on the audio thread.
  void Mix(int16_t* out, int frames);
  int VoiceCount() const;
  // Drops every voice and resets the limiter.
  void Clear();
  // Limiter gain after the last frame mixed (1 while nothing was too loud).
  float Gain() const { return gain_; }
  // Frames mixed so far (readable from any thread).
  int64_t FramesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }

  // Whether an audio device pulls from this mixer; voices are only started
  // while one does (otherwise plays are accepted silently).
  void SetDeviceActive(bool active) { deviceActive_.store(active); }
  bool DeviceActive() const { return deviceActive_.load(); }

 private:
  struct Voice {
    std::unique_ptr<TSoundSource> source;
    bool loop;
  };
  void MixChunk(int16_t* out, int frames);

  std::vector<Voice> voices_;
  std::vector<float> scratch_, sum_, gains_;
  float gain_ = 1.0f;
  int hold_ = 0;
  std::atomic<int64_t> framesMixed_{0};
  std::atomic<bool> deviceActive_{false};
};

// The platform's one mixer.
TMixer& PlatformMixer();

// Starts the audio device through the installed backend, pulling from
// PlatformMixer. A backend that opens its device in the background does so
// on a thread of its own: until it is open, voices played are kept and start
// with its first buffers; where none opens they are dropped. false when
// there is no device (no error).
bool StartAudioDevice();
// Waits until an opening under way has finished; whether a device is open.
bool WaitForAudioDevice();
// Whether a voice played now would be heard (the device is open or opening).
bool AudioDeviceTakesVoices();
// Hands a voice to the device, or keeps it until the device opens; false
// when it was dropped (no device).
bool PlayVoice(std::unique_ptr<TSoundSource> source, bool loop);
// Waits for an opening under way, stops the device and drops every voice.
void StopAudioDevice();
