// Sound loading and playing: the file's bytes are kept, each play starts a
// fresh voice in the platform mixer (see sound_decode.h for the costs).
#include "platform/audio.h"

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/mixer.h"
#include "platform/sound_decode.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace {

// A sound file larger than this is refused rather than read into memory.
constexpr int64_t kMaxSoundFileBytes = int64_t{1} << 30;

bool ReadAll(const TStreamRef& stream, std::vector<unsigned char>* bytes, std::string* error) {
  int64_t size = stream->Size();
  if (size <= 0) {
    *error = "empty file";
    return false;
  }
  if (size > kMaxSoundFileBytes) {
    *error = "file too large";
    return false;
  }
  bytes->resize(static_cast<size_t>(size));
  int64_t done = 0;
  while (done < size) {
    int64_t n = stream->Read(bytes->data() + done, size - done);
    if (n <= 0) break;
    done += n;
  }
  bytes->resize(static_cast<size_t>(done));
  return true;
}

}  // namespace

TSoundRef TSound::Load(const std::string& path, int flags) {
  std::string error;
  TSoundDataRef data;
  TStreamRef stream = OpenInputStream(path);
  if (!stream) {
    error = "cannot be opened";
  } else {
    std::vector<unsigned char> bytes;
    bool read = ReadAll(stream, &bytes, &error);
    stream->Close();
    if (read) data = ParseSoundData(std::move(bytes), &error);
  }
  if (!data) {
    WriteConsoleLine("Unable to load sound " + path + ": " + error);
    return nullptr;
  }
  auto sound = std::make_shared<TSound>();
  sound->name = path;
  sound->loop = (flags & kSoundLoop) != 0;
  sound->data = std::const_pointer_cast<TSoundData>(data);
  return sound;
}

TChannelRef TSound::Play(const TSoundRef& sound) {
  if (!sound) return nullptr;
  TBackend* backend = CurrentBackend();
  if (backend) backend->OnSoundPlayed(sound->name);
  auto data = std::static_pointer_cast<const TSoundData>(sound->data);
  if (backend && data && AudioDeviceTakesVoices()) {
    // The decoder starts here, on the caller's thread; only the hand-over is locked.
    PlayVoice(CreateSoundSource(data, sound->loop), sound->loop);
  }
  return std::make_shared<TChannel>();
}
