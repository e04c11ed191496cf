// Streams: the registry of embedded files, input streams over embedded files
// and disk files, memory banks and bank streams, and little-endian reads that
// yield zeros past the end of the data and never raise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"

// Registers an embedded file under a name (without the "incbin::" prefix).
// The bytes are not copied and must live for the whole run. A name already
// present is refused: 0, else 1.
int RegisterEmbeddedFile(const std::string& name, const unsigned char* data, uint64_t size);
// Test hook: forget every registered file.
void ClearEmbeddedFiles();

// Base of every stream: position, size, end test, close.
class TIO : public Object {
 public:
  virtual int64_t Size() = 0;
  virtual int64_t Pos() = 0;
  // Moves to a position (clamped to 0..Size()); returns the new position.
  virtual int64_t Seek(int64_t pos) = 0;
  // 1 when the position equals the size (no more data).
  virtual int Eof() { return Pos() >= Size() ? 1 : 0; }
  virtual void Close() = 0;
};

class TStream : public TIO {
 public:
  // Raw transfer: reads up to n bytes, returns how many were read (0 at the end).
  virtual int64_t Read(void* buf, int64_t n) = 0;
  // Writes n bytes, returns how many were written (read-only streams: 0).
  virtual int64_t Write(const void* buf, int64_t n) = 0;

  // Value reads. Missing bytes past the end read as 0: a value cut by the end
  // keeps the bytes present as its low-order bytes. Nothing raises.
  int ReadByte();          // 0..255
  int ReadShort();         // unsigned 16-bit little-endian, 0..65535
  int32_t ReadInt();       // signed 32-bit little-endian
  // n 8-bit characters (n <= 0: the empty text); missing ones are code 0.
  std::string ReadString(int32_t n);
};

using TStreamRef = std::shared_ptr<TStream>;

// Opens "incbin::" + a registered name, or a disk path (regular files only).
// Gives null for an unregistered name or a file that cannot be opened.
TStreamRef OpenInputStream(const std::string& path);

// A growable block of memory.
class TBank : public Object {
 public:
  std::vector<unsigned char> data;
  int64_t Size() const { return static_cast<int64_t>(data.size()); }
};
using TBankRef = std::shared_ptr<TBank>;

// A read/write stream over a bank; the bank grows as data is written past its end.
class TBankStream : public TStream {
 public:
  static std::shared_ptr<TBankStream> Create(TBankRef bank);
  int64_t Size() override;
  int64_t Pos() override;
  int64_t Seek(int64_t pos) override;
  void Close() override;
  int64_t Read(void* buf, int64_t n) override;
  int64_t Write(const void* buf, int64_t n) override;

 private:
  TBankRef bank_;
  int64_t pos_ = 0;
};

// Copies from src to dst through a buffer of the given size until src reports
// its end. Returns the number of bytes copied. A null stream raises
// kMemoryExceptionText.
int64_t CopyStreamContents(const TStreamRef& src, const TStreamRef& dst, int64_t bufferSize);
