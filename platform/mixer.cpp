// The voice mixer and its peak limiter.
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/backend.h"

namespace {

// Gain may fall by this much per frame ahead of a peak (about 0.7 ms from
// full gain to half) and rise by this much per frame after it (50 ms from
// zero back to full).
constexpr float kAttackStep = 1.0f / 32.0f;
constexpr float kReleaseStep = 1.0f / 2205.0f;
// A peak keeps its gain this many frames before and after it (0.7 ms).
constexpr int kHoldFrames = 32;

inline int16_t ToSample(float x) {
  long s = std::lrintf(x * 32768.0f);
  if (s > 32767) s = 32767;
  if (s < -32768) s = -32768;
  return static_cast<int16_t>(s);
}

}  // namespace

TMixer::TMixer()
    : scratch_(2 * kMixChunkFrames), sum_(2 * kMixChunkFrames), gains_(kMixChunkFrames) {
  voices_.reserve(64);
}

void TMixer::AddVoice(std::unique_ptr<TSoundSource> source, bool loop) {
  if (!source) return;
  voices_.push_back(Voice{std::move(source), loop});
}

int TMixer::VoiceCount() const { return static_cast<int>(voices_.size()); }

void TMixer::Clear() {
  voices_.clear();
  gain_ = 1.0f;
  hold_ = 0;
}

void TMixer::Mix(int16_t* out, int frames) {
  if (frames > 0) framesMixed_.fetch_add(frames, std::memory_order_relaxed);
  while (frames > 0) {
    int n = std::min(frames, kMixChunkFrames);
    MixChunk(out, n);
    out += 2 * n;
    frames -= n;
  }
}

void TMixer::MixChunk(int16_t* out, int frames) {
  float* sum = sum_.data();
  float* scratch = scratch_.data();
  std::fill(sum, sum + 2 * frames, 0.0f);

  for (size_t i = 0; i < voices_.size();) {
    Voice& voice = voices_[i];
    int64_t done = 0;
    bool ended = false;
    bool rewound = false;
    while (done < frames) {
      int64_t n = voice.source->Render(scratch, frames - done);
      float* dst = sum + 2 * done;
      for (int64_t k = 0; k < 2 * n; ++k) dst[k] += scratch[k];
      done += n;
      if (done < frames) {
        // A loop that yields nothing even after a rewind would spin forever.
        if (!voice.loop || (n == 0 && rewound)) {
          ended = true;
          break;
        }
        voice.source->Rewind();
        rewound = true;
      }
    }
    if (ended) {
      voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }

  // Gain each frame may have at most so that the sum stays within full scale.
  float* gains = gains_.data();
  bool loud = false;
  for (int n = 0; n < frames; ++n) {
    float peak = std::max(std::fabs(sum[2 * n]), std::fabs(sum[2 * n + 1]));
    gains[n] = peak > 1.0f ? 1.0f / peak : 1.0f;
    loud |= peak > 1.0f;
  }
  if (!loud && gain_ == 1.0f) {
    for (int n = 0; n < 2 * frames; ++n) out[n] = ToSample(sum[n]);
    return;
  }
  // The lowest gain of the next kHoldFrames frames, so that a whole peak
  // is scaled by one gain rather than flattened; then a ramp down ahead of it.
  float* ahead = scratch;  // the voices are mixed, the scratch is free
  for (int n = frames - 1; n >= 0; --n) {
    float m = gains[n];
    for (int k = n + 1; k < frames && k <= n + kHoldFrames; ++k) m = std::min(m, gains[k]);
    ahead[n] = m;
  }
  float next = 1.0f;
  for (int n = frames - 1; n >= 0; --n) {
    next = std::min(ahead[n], next + kAttackStep);
    ahead[n] = next;
  }
  // Forward: follow the gain down at once; whenever the limit holds it
  // back, keep it there a while, then release slowly.
  float g = gain_;
  int hold = hold_;
  for (int n = 0; n < frames; ++n) {
    float target = g;
    if (hold > 0) {
      --hold;
    } else {
      target = g + kReleaseStep;
    }
    if (ahead[n] <= target) {
      g = ahead[n];
      hold = kHoldFrames;
    } else {
      g = target;
    }
    out[2 * n] = ToSample(sum[2 * n] * g);
    out[2 * n + 1] = ToSample(sum[2 * n + 1] * g);
  }
  gain_ = g;
  hold_ = hold;
}

TMixer& PlatformMixer() {
  // Never destroyed: nothing that may still run at the process's end can
  // meet a mixer that is gone (the device is stopped before the end anyway).
  static TMixer* mixer = new TMixer;
  return *mixer;
}

namespace {

enum class TDeviceState { kNone, kOpening, kOpen };

struct TPendingVoice {
  std::unique_ptr<TSoundSource> source;
  bool loop;
};

// Guards the state and the voices played while the device opens. Plain
// globals (not function-local statics) so that they outlive the exit step
// that stops the device.
std::mutex g_deviceMutex;
TDeviceState g_deviceState = TDeviceState::kNone;
std::vector<TPendingVoice> g_pendingVoices;
std::thread g_opener;

// On the opener thread: the device opens (or not); the voices played
// meanwhile start with its first buffers.
void OpenDevice(TBackend* backend) {
  const bool open = backend->OpenAudio(&PlatformMixer());
  // The audio lock before ours, as a caller that holds the audio lock while
  // it plays takes them.
  if (open) backend->LockAudio();
  {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    if (open) {
      for (TPendingVoice& v : g_pendingVoices) PlatformMixer().AddVoice(std::move(v.source), v.loop);
    }
    g_pendingVoices.clear();
    g_deviceState = open ? TDeviceState::kOpen : TDeviceState::kNone;
  }
  if (open) backend->UnlockAudio();
}

}  // namespace

bool StartAudioDevice() {
  TBackend* backend = CurrentBackend();
  if (!backend) return false;
  if (g_opener.joinable()) g_opener.join();
  if (!backend->OpensAudioInBackground()) {
    const bool open = backend->OpenAudio(&PlatformMixer());
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    g_deviceState = open ? TDeviceState::kOpen : TDeviceState::kNone;
    return open;
  }
  {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    g_deviceState = TDeviceState::kOpening;
  }
  g_opener = std::thread(OpenDevice, backend);
  return true;
}

bool WaitForAudioDevice() {
  if (g_opener.joinable()) g_opener.join();
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  return g_deviceState == TDeviceState::kOpen;
}

bool AudioDeviceTakesVoices() {
  std::lock_guard<std::mutex> lock(g_deviceMutex);
  return g_deviceState != TDeviceState::kNone;
}

bool PlayVoice(std::unique_ptr<TSoundSource> source, bool loop) {
  if (!source) return false;
  {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    if (g_deviceState == TDeviceState::kOpening) {
      g_pendingVoices.push_back(TPendingVoice{std::move(source), loop});
      return true;
    }
    if (g_deviceState != TDeviceState::kOpen) return false;
  }
  // Open: the opener is done, and only this thread closes the device.
  TBackend* backend = CurrentBackend();
  if (!backend) return false;
  backend->LockAudio();
  PlatformMixer().AddVoice(std::move(source), loop);
  backend->UnlockAudio();
  return true;
}

void StopAudioDevice() {
  // An opening under way finishes first: the device it may open is closed here.
  if (g_opener.joinable()) g_opener.join();
  {
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    g_deviceState = TDeviceState::kNone;
    g_pendingVoices.clear();
  }
  TBackend* backend = CurrentBackend();
  if (backend) backend->CloseAudio();
  PlatformMixer().SetDeviceActive(false);
  PlatformMixer().Clear();
}
