// Streams: zero-filled little-endian reads, the embedded registry, disk
// files, bank streams and copying.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace {

// Reads and writes through the common stream interface over three kinds of source: memory banks,
// embedded files and disk files. BankOf wraps literal bytes in a bank stream, so the read tests
// can place the end of the data in the middle of a value. The later tests check how streams are
// opened, which names and paths are refused, and how positions are clamped. The last one copies an
// embedded source into banks, joining two of the kinds.
std::shared_ptr<TBankStream> BankOf(const std::vector<unsigned char>& bytes) {
  auto bank = std::make_shared<TBank>();
  bank->data = bytes;
  return TBankStream::Create(bank);
}

TEST(StreamReads, ValuesCutByTheEndKeepTheirLowBytes) {
  struct Case {
    std::vector<unsigned char> bytes;
    char kind;  // b byte, s short, i int
    int64_t expected;
  };
  // Missing high bytes count as zero, so 01 02 03 read as an int gives 0x030201. An int is signed
  // while a short and a byte are not: FF FF gives 65535, and four FF bytes give -1.
  const Case cases[] = {
      {{0x01, 0x02, 0x03, 0x04}, 'i', 0x04030201},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 'i', -1},
      {{0x00, 0x00, 0x00, 0x80}, 'i', INT32_MIN},
      {{0x01, 0x02, 0x03}, 'i', 0x030201},
      {{0xAB}, 'i', 0xAB},
      {{}, 'i', 0},
      {{0x34, 0x12}, 's', 0x1234},
      {{0xFF, 0xFF}, 's', 65535},
      {{0xAB}, 's', 0xAB},
      {{}, 's', 0},
      {{0xFE}, 'b', 254},
      {{}, 'b', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " over " + std::to_string(c.bytes.size()) + " bytes");
    auto s = BankOf(c.bytes);
    int64_t got = c.kind == 'i' ? s->ReadInt() : c.kind == 's' ? s->ReadShort() : s->ReadByte();
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(s->Eof(), 1);
    // A read that runs short stops at the end; the position does not count the bytes that were
    // filled in.
    EXPECT_EQ(s->Pos(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(s->ReadInt(), 0) << "past the end reads zeros";
  }
}

TEST(StreamReads, TextsKeepTheirLengthPastTheEnd) {
  auto s = BankOf({'W', 'D'});
  EXPECT_EQ(s->ReadString(0), "");
  EXPECT_EQ(s->ReadString(-5), "");
  // The result has the length asked for, padded with zero bytes, so expected texts need an
  // explicit length to hold them.
  EXPECT_EQ(s->ReadString(4), std::string("WD\0\0", 4));
  EXPECT_EQ(s->ReadString(3), std::string(3, '\0'));
  auto t = BankOf({0xE9, 0x00, 0x41});
  // The literal is three characters: E9, the octal escape for zero, and the letter A, which is not
  // an octal digit and so ends the escape.
  EXPECT_EQ(t->ReadString(3), std::string("\xE9\0A", 3)) << "8-bit characters, code 0 kept";
}

TEST(EmbeddedFiles, RegistryRefusesDuplicatesAndUnknownNamesGiveNoStream) {
  // Static because the registry keeps a pointer to the bytes rather than a copy.
  static const unsigned char first[] = {1, 2, 3};
  static const unsigned char second[] = {9};
  EXPECT_EQ(RegisterEmbeddedFile("test/registry.bin", first, sizeof first), 1);
  EXPECT_EQ(RegisterEmbeddedFile("test/registry.bin", second, sizeof second), 0);
  EXPECT_EQ(RegisterEmbeddedFile("test/empty.bin", nullptr, 0), 1);

  auto s = OpenInputStream("incbin::test/registry.bin");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 3);
  EXPECT_EQ(s->ReadByte(), 1) << "the first registration stays";
  // Seek clamps to the range from 0 to the size and returns the position it reached.
  EXPECT_EQ(s->Seek(99), 3);
  EXPECT_EQ(s->Seek(-4), 0);
  EXPECT_EQ(s->Write(second, 1), 0) << "embedded files are read-only";
  s->Close();

  auto empty = OpenInputStream("incbin::test/empty.bin");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Eof(), 1);
  EXPECT_EQ(empty->ReadShort(), 0);

  for (const char* missing : {"incbin::test/unknown.bin", "incbin::", "incbin::Test/registry.bin",
                              "incbin::test/registry.bin ", "test/registry.bin"}) {
    // Names match exactly: letter case and a trailing space count, and without the prefix the
    // registry is not searched.
    EXPECT_EQ(OpenInputStream(missing), nullptr) << missing;
  }
}

TEST(DiskFiles, OnlyRegularFilesOpen) {
  char dir[] = "/tmp/velmora-stream-XXXXXX";
  // mkdtemp fills in the name inside the array, so the paths are built only after it.
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string base = dir;
  const std::string file = base + "/data.bin", fifo = base + "/pipe";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("\x10\x20\x30", 1, 3, f);
    // Closing flushes the buffered bytes, so the stream opened below sees all three.
    std::fclose(f);
  }
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  auto s = OpenInputStream(file);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Size(), 3);
  EXPECT_EQ(s->ReadShort(), 0x2010);
  // One byte is left, so the high half reads as zero.
  EXPECT_EQ(s->ReadShort(), 0x30);
  EXPECT_EQ(s->Eof(), 1);
  s->Close();
  EXPECT_EQ(s->ReadByte(), 0) << "a closed stream reads nothing";

  // A FIFO with no writer would block an ordinary open.
  for (const std::string& path : {base, fifo, std::string("/dev/null"), base + "/missing", std::string()}) {
    EXPECT_EQ(OpenInputStream(path), nullptr) << path;
  }
  unlink(fifo.c_str());
  unlink(file.c_str());
  // A directory can be removed only once it is empty, hence after the pipe and the file.
  rmdir(dir);
}

TEST(BankStreams, GrowAsWrittenAndCopyWholeSources) {
  auto bank = std::make_shared<TBank>();
  EXPECT_EQ(bank->Size(), 0);
  auto s = TBankStream::Create(bank);
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(s->Write(bytes, 5), 5);
  EXPECT_EQ(bank->Size(), 5);
  EXPECT_EQ(s->Seek(3), 3);
  EXPECT_EQ(s->Write(bytes, 4), 4);
  // Writing four bytes at position 3 of five replaces the last two and appends two, giving seven.
  EXPECT_EQ(bank->data, (std::vector<unsigned char>{1, 2, 3, 1, 2, 3, 4}));
  EXPECT_EQ(s->Seek(100), 7);

  static std::vector<unsigned char> source(10000);
  // The pattern repeats only every 256 bytes, so a lost, doubled or misplaced block shows up in
  // the comparison.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7);
  RegisterEmbeddedFile("test/copy.bin", source.data(), source.size());
  for (int64_t buffer : {int64_t{10000}, int64_t{1}, int64_t{333}, int64_t{0}, int64_t{-1}}) {
    SCOPED_TRACE(buffer);
    auto src = OpenInputStream("incbin::test/copy.bin");
    auto copy = std::make_shared<TBank>();
    auto dst = TBankStream::Create(copy);
    // The buffer size must not affect the result. 333 does not divide 10000, so a copy in such
    // blocks ends with a partial one of 10 bytes; zero and negative sizes must still copy
    // everything.
    EXPECT_EQ(CopyStreamContents(src, dst, buffer), 10000);
    EXPECT_EQ(copy->data, source);
  }

  auto src = OpenInputStream("incbin::test/copy.bin");
  try {
    CopyStreamContents(nullptr, s, 16);
    ADD_FAILURE() << "a missing stream must raise";
  } catch (const TRuntimeError& e) {
    EXPECT_STREQ(e.what(), kMemoryExceptionText);
  }
  // Here the source is valid and only the target is missing, so each argument is checked on its
  // own.
  EXPECT_THROW(CopyStreamContents(src, nullptr, 16), TRuntimeError);
  EXPECT_THROW(TBankStream::Create(nullptr), TRuntimeError);
}

}  // namespace
