// WAV and Ogg Vorbis parsing, streaming readers and resampling to 44100 Hz.
#include "platform/sound_decode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace {

// --- little-endian fields ---

uint32_t Le32(const unsigned char* p) {
  // The casts come before the shifts because a byte of 0x80 or more shifted left by 24 would
  // overflow a signed int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Always returns false, so a parser can store the reason and give up in one return statement. A
// null error pointer just drops the reason.
bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// --- WAV ---

bool ParseWav(TSoundData* d, std::string* error) {
  const unsigned char* b = d->bytes.data();
  const size_t size = d->bytes.size();
  // The size test must come first, since it keeps both compares inside the buffer. The length
  // field at offset 4 is not consulted; the walk below relies on the real size of the bytes.
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
    return Fail(error, "not a WAV file");
  }
  bool haveFormat = false;
  int bits = 0;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const unsigned char* id = b + pos;
    // Held in 64 bits and compared with what is really left in the file, because the field can
    // claim up to 4 GB whatever the file's size.
    const uint64_t chunkSize = Le32(b + pos + 4);
    const size_t body = pos + 8;
    const uint64_t available = size - body;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (chunkSize < 16 || chunkSize > available) return Fail(error, "damaged WAV format chunk");
      const unsigned char* f = b + body;
      unsigned tag = Le16(f);
      if (tag == 0xFFFE) {  // extensible: the sub-format's first two bytes are the tag
        // The tag at offset 24 lies beyond the 16 bytes checked so far, so the longer chunk has to
        // be confirmed before it is read.
        if (chunkSize < 40) return Fail(error, "damaged WAV format chunk");
        tag = Le16(f + 24);
      }
      if (tag != 1) return Fail(error, "WAV data is not PCM");
      d->channels = Le16(f + 2);
      const uint32_t rate = Le32(f + 4);
      bits = Le16(f + 14);
      if (d->channels < 1 || d->channels > 2) return Fail(error, "WAV has neither one nor two channels");
      if (bits != 8 && bits != 16) return Fail(error, "WAV samples are neither 8 nor 16 bits");
      if (rate < 1 || rate > static_cast<uint32_t>(kMaxSoundRate)) return Fail(error, "WAV sample rate out of range");
      d->rate = static_cast<int>(rate);
      d->format = bits == 8 ? TSoundData::Format::kPcm8 : TSoundData::Format::kPcm16;
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      // The frame size comes from the format chunk. Without this test bits would still be 0 and
      // the division below would divide by zero.
      if (!haveFormat) return Fail(error, "WAV sample data before its format");
      // A file cut short keeps the whole frames it still holds.
      const uint64_t length = std::min(chunkSize, available);
      // For 16-bit stereo this is 2 * 16 / 8 = 4 bytes. If 1003 bytes of data remain, 250 frames
      // are kept and the last 3 bytes are ignored.
      const int frameBytes = d->channels * bits / 8;
      d->pcmOffset = body;
      d->pcmFrames = static_cast<int64_t>(length / static_cast<uint64_t>(frameBytes));
      return true;
    }
    // A chunk reaching past the end leaves nothing to find behind it, so the walk stops and the
    // message below tells which chunk was missing.
    if (chunkSize > available) break;
    // Chunks start at even offsets: one of 5 bytes is followed by a pad byte, so the next header
    // is 6 bytes after this body. Unknown chunks are stepped over in the same way.
    pos = body + static_cast<size_t>(chunkSize) + static_cast<size_t>(chunkSize & 1);
  }
  return Fail(error, haveFormat ? "WAV has no sample data" : "WAV has no format chunk");
}

// Native-rate stereo frames of one sound; the loop and the rate conversion
// sit on top.
class TFrameReader {
 public:
  virtual ~TFrameReader() = default;
  // Up to `frames` frames, interleaved L R; 0 at the end.
  virtual int64_t Read(float* out, int64_t frames) = 0;
  // Back to the first frame; false when that is impossible.
  virtual bool Restart() = 0;
};

// Converts samples straight from the shared file bytes. The reader holds a reference to the data,
// so the bytes live as long as the voice, and pos_ counts frames rather than bytes.
class TPcmReader : public TFrameReader {
 public:
  explicit TPcmReader(TSoundDataRef data) : data_(std::move(data)) {}

  int64_t Read(float* out, int64_t frames) override {
    const int64_t n = std::min(frames, data_->pcmFrames - pos_);
    if (n <= 0) return 0;
    const unsigned char* p = data_->bytes.data() + data_->pcmOffset;
    const int channels = data_->channels;
    if (data_->format == TSoundData::Format::kPcm8) {
      p += pos_ * channels;
      for (int64_t i = 0; i < n; ++i) {
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0, 128 becomes 0.0 and 255
        // becomes about 0.992. A mono sample goes to both sides.
        float l = (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
        float r = channels == 2 ? (static_cast<int>(p[1]) - 128) * (1.0f / 128.0f) : l;
        out[2 * i] = l;
        out[2 * i + 1] = r;
        p += channels;
      }
    } else {
      p += pos_ * channels * 2;
      for (int64_t i = 0; i < n; ++i) {
        // The cast to int16_t restores the sign that Le16 drops: the bytes 00 80 read as 32768,
        // turn into -32768 and come out as -1.0.
        float l = static_cast<int16_t>(Le16(p)) * (1.0f / 32768.0f);
        float r = channels == 2 ? static_cast<int16_t>(Le16(p + 2)) * (1.0f / 32768.0f) : l;
        out[2 * i] = l;
        out[2 * i + 1] = r;
        p += channels * 2;
      }
    }
    pos_ += n;
    return n;
  }

  bool Restart() override {
    pos_ = 0;
    return true;
  }

 private:
  TSoundDataRef data_;
  int64_t pos_ = 0;
};

// --- Ogg Vorbis over bytes in memory ---

struct TMemoryFile {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

// Follows the fread contract: it returns the number of whole items and moves pos only by those.
// The zero test guards the remainder and the division by size.
size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
  auto* m = static_cast<TMemoryFile*>(source);
  if (size == 0) return 0;
  size_t want = size * count;
  size_t n = std::min(want, m->size - m->pos);
  n -= n % size;
  std::memcpy(ptr, m->data + m->pos, n);
  m->pos += n;
  return n / size;
}

// The end itself is a valid target, since vorbisfile seeks there to learn the length. A refused
// seek returns -1 and leaves the position as it was.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<TMemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                                 : static_cast<ogg_int64_t>(m->size);
  ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(target);
  return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<TMemoryFile*>(source)->pos); }

// The order is read, seek, close, tell. There is no close function because the bytes belong to the
// TSoundData, so ov_clear has nothing to release but its own state.
const ov_callbacks kMemoryCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// Holes (lost or damaged pages) are skipped, but a stream of nothing else ends.
constexpr int kMaxHolesInARow = 64;

// Decodes on demand with a decoder of its own for each reader. vf_ keeps a pointer to file_, so
// the object must stay at one address once it is open; CreateSoundSource therefore makes it on the
// heap and passes on only the pointer.
class TVorbisReader : public TFrameReader {
 public:
  explicit TVorbisReader(TSoundDataRef data) : data_(std::move(data)) {
    file_ = TMemoryFile{data_->bytes.data(), data_->bytes.size(), 0};
    open_ = ov_open_callbacks(&file_, &vf_, nullptr, 0, kMemoryCallbacks) == 0;
  }
  ~TVorbisReader() override {
    if (open_) ov_clear(&vf_);
  }
  bool IsOpen() const { return open_; }

  int64_t Read(float* out, int64_t frames) override {
    if (!open_ || failed_) return 0;
    int64_t done = 0;
    int holes = 0;
    while (done < frames) {
      float** pcm = nullptr;
      int link = 0;
      // One call may return far fewer frames than asked for, hence the loop. The cap of 4096 keeps
      // the 64-bit count within int. The pcm arrays belong to the decoder and must be copied out
      // before the next call.
      long n = ov_read_float(&vf_, &pcm, static_cast<int>(std::min<int64_t>(frames - done, 4096)), &link);
      // The 64th hole in a row is no longer skipped; being negative, it sets failed_ on the next
      // line. From then on Read gives 0 and Restart refuses, so a looping voice ends too. Frames
      // decoded earlier in this call are still returned.
      if (n == OV_HOLE && ++holes < kMaxHolesInARow) continue;
      if (n < 0) failed_ = true;
      if (n <= 0) break;
      holes = 0;
      // Looked up after each read because a chained stream can change its channel count from one
      // link to the next.
      vorbis_info* info = ov_info(&vf_, link);
      const bool stereo = info && info->channels >= 2;
      float* dst = out + 2 * done;
      for (long i = 0; i < n; ++i) {
        dst[2 * i] = pcm[0][i];
        dst[2 * i + 1] = stereo ? pcm[1][i] : pcm[0][i];
      }
      done += n;
    }
    return done;
  }

  bool Restart() override {
    if (!open_ || failed_) return false;
    return ov_pcm_seek(&vf_, 0) == 0;
  }

 private:
  TSoundDataRef data_;
  TMemoryFile file_{};
  OggVorbis_File vf_{};
  bool open_ = false;
  bool failed_ = false;
};

// Opens the file once just to check it and to fill in channels and rate; the decoder is thrown
// away and each voice opens its own.
bool ParseVorbis(const std::shared_ptr<TSoundData>& d, std::string* error) {
  TMemoryFile file{d->bytes.data(), d->bytes.size(), 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&file, &vf, nullptr, 0, kMemoryCallbacks) != 0) return Fail(error, "damaged Ogg Vorbis file");
  bool ok = true;
  vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels < 1 || info->channels > 2) {
    ok = Fail(error, "Ogg Vorbis has neither one nor two channels");
  } else if (info->rate < 1 || info->rate > kMaxSoundRate) {
    ok = Fail(error, "Ogg Vorbis sample rate out of range");
  } else {
    d->channels = info->channels;
    d->rate = static_cast<int>(info->rate);
    // The first packets must decode too.
    float** pcm = nullptr;
    int link = 0;
    // Starts as a hole so that the loop runs at least once. After 64 holes n is still negative and
    // the file is refused, while 0, a stream without audio, is accepted.
    long n = OV_HOLE;
    for (int holes = 0; n == OV_HOLE && holes < kMaxHolesInARow; ++holes) n = ov_read_float(&vf, &pcm, 256, &link);
    if (n < 0) ok = Fail(error, "damaged Ogg Vorbis audio");
  }
  // Reached on every path after a successful open, which is why the failures above set ok instead
  // of returning.
  ov_clear(&vf);
  return ok;
}

// --- the voice source: loop and rate conversion over a reader ---

constexpr int kInputFrames = 256;

// Turns a reader into a voice at the mixer's rate. Pull supplies native frames and handles the
// loop, NextFrame hands them out singly from in_, and Shift moves them through the four-frame
// window that Render interpolates.
class TRateSource : public TSoundSource {
 public:
  TRateSource(std::unique_ptr<TFrameReader> reader, int rate, bool loop)
      : reader_(std::move(reader)), rate_(rate), loop_(loop) {
    ResetWindow();
  }

  int64_t Render(float* out, int64_t frames) override {
    if (rate_ == kMixRate) return Pull(out, frames);
    int64_t k = 0;
    // Three frames of padding mean that x1 is itself silence, so the last real frame has been
    // played out. One frame at 22050 Hz gives two output frames; an empty sound starts with
    // padding_ at 3 and gives none.
    for (; k < frames && padding_ < 3; ++k) {
      // Catmull-Rom through x1 (t = 0) and x2 (t = 1); at t = 0 the
      // weights are exactly 0, 1, 0, 0.
      const float t = static_cast<float>(frac_) * (1.0f / kMixRate);
      const float t2 = t * t, t3 = t2 * t;
      // The four weights add up to 1, so a constant signal keeps its level. Halfway, at t = 0.5,
      // they are -0.0625, 0.5625, 0.5625 and -0.0625.
      const float w0 = 0.5f * (2.0f * t2 - t3 - t);
      const float w1 = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
      const float w2 = 0.5f * (4.0f * t2 - 3.0f * t3 + t);
      const float w3 = 0.5f * (t3 - t2);
      out[2 * k] = w0 * w_[0][0] + w1 * w_[1][0] + w2 * w_[2][0] + w3 * w_[3][0];
      out[2 * k + 1] = w0 * w_[0][1] + w1 * w_[1][1] + w2 * w_[2][1] + w3 * w_[3][1];
      // frac_ is an integer in units of 1/44100 frame, so no rounding error builds up over a long
      // track. At 96000 Hz the first step reaches 96000, shifts the window twice and leaves 7800.
      frac_ += rate_;
      while (frac_ >= kMixRate) {
        frac_ -= kMixRate;
        Shift();
      }
    }
    return k;
  }

  void Rewind() override {
    reader_->Restart();
    // Must be cleared before ResetWindow, which refills the window through Pull; Pull delivers
    // nothing while ended_ is set.
    ended_ = false;
    ResetWindow();
  }

 private:
  // Native frames, wrapping for a loop; fewer only at the real end.
  int64_t Pull(float* out, int64_t frames) {
    int64_t done = 0;
    bool restarted = false;
    while (done < frames && !ended_) {
      // A loop can wrap several times in one call: with 100 frames and a request for 256 it
      // delivers 100, 100 and 56. The restarted flag stops a loop without any frames from spinning
      // here forever.
      int64_t n = reader_->Read(out + 2 * done, frames - done);
      done += n;
      if (n > 0) {
        restarted = false;
        continue;
      }
      // End of the data: a loop starts over unless that gives nothing either.
      if (!loop_ || restarted || !reader_->Restart()) {
        ended_ = true;
      } else {
        restarted = true;
      }
    }
    return done;
  }

  void NextFrame(float* frame) {
    // The block is used up, so fetch another. Once Pull has ended it returns 0, both counters stay
    // at 0 and every further call yields silence and counts it in padding_.
    if (inPos_ == inCount_) {
      inCount_ = static_cast<int>(Pull(in_, kInputFrames));
      inPos_ = 0;
    }
    if (inPos_ < inCount_) {
      frame[0] = in_[2 * inPos_];
      frame[1] = in_[2 * inPos_ + 1];
      ++inPos_;
    } else {
      frame[0] = frame[1] = 0.0f;
      ++padding_;
    }
  }

  void Shift() {
    w_[0][0] = w_[1][0]; w_[0][1] = w_[1][1];
    w_[1][0] = w_[2][0]; w_[1][1] = w_[2][1];
    w_[2][0] = w_[3][0]; w_[2][1] = w_[3][1];
    NextFrame(w_[3]);
  }

  void ResetWindow() {
    inPos_ = inCount_ = 0;
    padding_ = 0;
    frac_ = 0;
    // At the mixer's own rate Render reads through Pull and bypasses the window. Filling it here
    // would take up to 256 frames into in_ that would then never be heard.
    if (rate_ == kMixRate) return;
    w_[0][0] = w_[0][1] = 0.0f;  // silence before the first frame
    NextFrame(w_[1]);
    NextFrame(w_[2]);
    NextFrame(w_[3]);
  }

  std::unique_ptr<TFrameReader> reader_;
  const int rate_;
  const bool loop_;
  bool ended_ = false;
  // Window x[i-1], x[i], x[i+1], x[i+2] around the output position, which
  // lies frac_ / 44100 of the way from x[i] to x[i+1].
  float w_[4][2] = {};
  int64_t frac_ = 0;
  int padding_ = 0;  // frames of silence fed in after the end
  float in_[2 * kInputFrames];
  int inPos_ = 0, inCount_ = 0;
};

}  // namespace

// Picks the parser by the first four bytes, not by a file name. The returned object is const and
// shared, so any number of voices can read it without copying the bytes.
TSoundDataRef ParseSoundData(std::vector<unsigned char> bytes, std::string* error) {
  auto data = std::make_shared<TSoundData>();
  data->bytes = std::move(bytes);
  const auto& b = data->bytes;
  bool ok;
  if (b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0) {
    data->format = TSoundData::Format::kVorbis;
    ok = ParseVorbis(data, error);
  } else if (b.size() >= 4 && std::memcmp(b.data(), "RIFF", 4) == 0) {
    ok = ParseWav(data.get(), error);
  } else {
    ok = Fail(error, "neither WAV nor Ogg Vorbis data");
  }
  if (!ok) return nullptr;
  return data;
}

// Each call makes a reader with its own position, so voices playing the same sound do not disturb
// each other. Null data gives a null source, which lets a failed parse be passed straight in.
std::unique_ptr<TSoundSource> CreateSoundSource(const TSoundDataRef& data, bool loop) {
  if (!data) return nullptr;
  std::unique_ptr<TFrameReader> reader;
  if (data->format == TSoundData::Format::kVorbis) {
    auto vorbis = std::make_unique<TVorbisReader>(data);
    if (!vorbis->IsOpen()) return nullptr;
    reader = std::move(vorbis);
  } else {
    reader = std::make_unique<TPcmReader>(data);
  }
  return std::make_unique<TRateSource>(std::move(reader), data->rate, loop);
}

std::vector<float> DecodeWholeSound(const TSoundDataRef& data) {
  std::vector<float> all;
  // Must not loop: a looping source keeps filling whole chunks, and the exit below waits for a
  // short one.
  auto source = CreateSoundSource(data, false);
  if (!source) return all;
  constexpr int64_t kChunk = 4096;
  for (;;) {
    size_t at = all.size();
    all.resize(at + 2 * kChunk);
    int64_t n = source->Render(all.data() + at, kChunk);
    // Cuts off the part that was not filled. A 5000-frame sound at 44100 Hz comes as 4096 and then
    // 904 frames, leaving 10000 floats.
    all.resize(at + 2 * static_cast<size_t>(n));
    if (n < kChunk) break;
  }
  return all;
}
