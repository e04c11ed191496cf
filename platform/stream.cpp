// Streams: the embedded-file registry, read-only streams over embedded bytes
// and disk files, bank streams, and the zero-filling value reads.
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Holds only the address and length. The bytes are not copied, so they must outlive both the entry
// and every stream opened on it.
struct TEmbeddedFile {
  const unsigned char* data;
  uint64_t size;
};

// The map is built on the first call, so files registered while other static objects are being
// constructed already find it ready.
std::map<std::string, TEmbeddedFile>& Registry() {
  static std::map<std::string, TEmbeddedFile> files;
  return files;
}

constexpr const char* kIncbinPrefix = "incbin::";

// Read-only stream over bytes that outlive it (an embedded file).
class TMemoryStream : public TStream {
 public:
  TMemoryStream(const unsigned char* data, uint64_t size) : data_(data), size_(static_cast<int64_t>(size)) {}
  int64_t Size() override { return size_; }
  int64_t Pos() override { return pos_; }
  int64_t Seek(int64_t pos) override {
    // Positions outside the data are pulled in rather than refused: in 100 bytes, 150 becomes 100
    // and -5 becomes 0. The return value tells where the stream really stands.
    pos_ = std::clamp<int64_t>(pos, 0, size_);
    return pos_;
  }
  void Close() override {
    // With no data and size 0, later reads return 0 and every seek lands on 0, so a closed stream
    // can still be called.
    data_ = nullptr;
    size_ = 0;
    pos_ = 0;
  }
  int64_t Read(void* buf, int64_t n) override {
    if (n <= 0 || !data_) return 0;
    int64_t count = std::min(n, size_ - pos_);
    if (count <= 0) return 0;
    std::memcpy(buf, data_ + pos_, static_cast<size_t>(count));
    pos_ += count;
    return count;
  }
  int64_t Write(const void*, int64_t) override { return 0; }

 private:
  const unsigned char* data_;
  int64_t size_;
  int64_t pos_ = 0;
};

// Read-only stream over a regular disk file.
class TFileStream : public TStream {
 public:
  explicit TFileStream(int fd) : fd_(fd) {}
  ~TFileStream() override { Close(); }
  int64_t Size() override {
    struct stat st;
    // Asked afresh each time, so a file that grows while open reports its new size and Seek can
    // reach it.
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
  }
  int64_t Pos() override { return pos_; }
  int64_t Seek(int64_t pos) override {
    pos_ = std::clamp<int64_t>(pos, 0, Size());
    return pos_;
  }
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    // The mark keeps the destructor from closing the same number again, which by then might belong
    // to another open file.
    fd_ = -1;
    pos_ = 0;
  }
  int64_t Read(void* buf, int64_t n) override {
    if (n <= 0 || fd_ < 0) return 0;
    int64_t done = 0;
    auto* out = static_cast<unsigned char*>(buf);
    while (done < n) {
      // pread takes the offset from pos_, so the descriptor's own offset plays no part and Seek
      // needs no system call to move it. A read may be short or interrupted by a signal; both
      // simply go round again.
      ssize_t got = ::pread(fd_, out + done, static_cast<size_t>(n - done), static_cast<off_t>(pos_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // end of file or a read error: no more data
      done += got;
      pos_ += got;
    }
    return done;
  }
  int64_t Write(const void*, int64_t) override { return 0; }

 private:
  int fd_;
  int64_t pos_ = 0;
};

TStreamRef OpenDiskFile(const std::string& path) {
  if (path.empty()) return nullptr;
  // Non-blocking, so that opening a FIFO cannot hang; only regular files are
  // accepted afterwards.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  // Checks the opened descriptor, not the path, so the answer concerns the very file that will be
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<TFileStream>(fd);
}

// Reads exactly n bytes into buf, zero-filling whatever the stream lacks.
void ReadZeroFilled(TStream& stream, unsigned char* buf, int64_t n) {
  // Clearing first means that a short read needs no further care. If ReadInt finds only the bytes
  // 34 12, the other two stay 0 and the result is 0x1234.
  std::memset(buf, 0, static_cast<size_t>(n));
  int64_t done = 0;
  while (done < n) {
    int64_t got = stream.Read(buf + done, n - done);
    if (got <= 0) break;
    done += got;
  }
}

}  // namespace

int RegisterEmbeddedFile(const std::string& name, const unsigned char* data, uint64_t size) {
  // A null pointer is allowed only for an empty file.
  if (!data && size != 0) return 0;
  // The first registration of a name wins: emplace leaves an existing entry alone and the result
  // is 0.
  return Registry().emplace(name, TEmbeddedFile{data, size}).second ? 1 : 0;
}

// Streams already open carry on, since they hold the address of the bytes and not the map entry.
void ClearEmbeddedFiles() { Registry().clear(); }

TStreamRef OpenInputStream(const std::string& path) {
  const size_t prefixLength = std::strlen(kIncbinPrefix);
  // A path shorter than the prefix compares unequal without reading past its end. For
  // "incbin::a.wav" the name looked up is "a.wav"; an unknown name gives null and is not tried on
  // disk.
  if (path.compare(0, prefixLength, kIncbinPrefix) == 0) {
    auto found = Registry().find(path.substr(prefixLength));
    if (found == Registry().end()) return nullptr;
    static const unsigned char kNothing = 0;
    // An empty file may be registered with a null pointer, but a null data_ is how TMemoryStream
    // marks itself closed, so it gets a real address instead.
    const unsigned char* data = found->second.data ? found->second.data : &kNothing;
    return std::make_shared<TMemoryStream>(data, found->second.size);
  }
  return OpenDiskFile(path);
}

int TStream::ReadByte() {
  unsigned char b[1];
  ReadZeroFilled(*this, b, 1);
  return b[0];
}

// The result is unsigned, 0 to 65535: the bytes FF FF give 65535, not -1. ReadInt does keep the
// sign, so four FF bytes give -1 there.
int TStream::ReadShort() {
  unsigned char b[2];
  ReadZeroFilled(*this, b, 2);
  return b[0] | (b[1] << 8);
}

int32_t TStream::ReadInt() {
  unsigned char b[4];
  ReadZeroFilled(*this, b, 4);
  uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return static_cast<int32_t>(v);
}

// The string always has n characters when n is positive. With n = 5 and three bytes left, it ends
// in two zero characters.
std::string TStream::ReadString(int32_t n) {
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  ReadZeroFilled(*this, reinterpret_cast<unsigned char*>(text.data()), n);
  return text;
}

std::shared_ptr<TBankStream> TBankStream::Create(TBankRef bank) {
  if (!bank) RaiseError(kMemoryExceptionText);
  auto stream = std::shared_ptr<TBankStream>(new TBankStream());
  stream->bank_ = std::move(bank);
  return stream;
}

int64_t TBankStream::Size() { return bank_ ? bank_->Size() : 0; }

int64_t TBankStream::Pos() { return pos_; }

int64_t TBankStream::Seek(int64_t pos) {
  pos_ = std::clamp<int64_t>(pos, 0, Size());
  return pos_;
}

void TBankStream::Close() {
  // The bank stays with its other holders; the stream reads nothing more.
  bank_.reset();
  pos_ = 0;
}

int64_t TBankStream::Read(void* buf, int64_t n) {
  if (!bank_ || n <= 0) return 0;
  // The bank's size is read on each call because others can change it. If it has shrunk below
  // pos_, count is negative and nothing is read.
  int64_t count = std::min(n, bank_->Size() - pos_);
  if (count <= 0) return 0;
  std::memcpy(buf, bank_->data.data() + pos_, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

int64_t TBankStream::Write(const void* buf, int64_t n) {
  if (!bank_ || n <= 0) return 0;
  // Writing past the end grows the bank, and a write inside it never shortens it: at position 6 of
  // 8 bytes, writing 4 makes it 10. Resizing can move the bytes, so their address is taken only
  // afterwards.
  if (pos_ + n > bank_->Size()) bank_->data.resize(static_cast<size_t>(pos_ + n));
  std::memcpy(bank_->data.data() + pos_, buf, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

// Copies from the source's current position to the target's and returns the number of bytes
// written, not read.
int64_t CopyStreamContents(const TStreamRef& src, const TStreamRef& dst, int64_t bufferSize) {
  if (!src || !dst) RaiseError(kMemoryExceptionText);
  // The buffer size only sets the pace; keep it sane whatever is asked.
  int64_t size = std::clamp<int64_t>(bufferSize, 1, int64_t{1} << 20);
  std::vector<unsigned char> buffer(static_cast<size_t>(size));
  int64_t total = 0;
  while (!src->Eof()) {
    int64_t got = src->Read(buffer.data(), size);
    if (got <= 0) break;  // a source that claims more than it gives
    int64_t put = dst->Write(buffer.data(), got);
    if (put > 0) total += put;
    // A target that takes less than it was given is full or read-only, so copying ends. The source
    // has by then already moved past the whole block.
    if (put < got) break;
  }
  return total;
}
