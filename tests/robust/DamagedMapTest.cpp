// Damaged map files through the real reader, each in a watched child process:
// every one ends in a clear read error (flag 1 and the reader's error line)
// or in the outcome that cut files and stray counts are meant to have, and
// never in a crash, a hang or unbounded memory. Disk paths that are not
// regular files (missing, a folder, a FIFO, /dev/zero) are read errors too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"
#include "level/TVOTile.h"
#include "level/TWDFReader.h"
#include "platform/stream.h"
#include "tests/robust/Isolated.h"
#include "tests/support/FileBuilders.h"

namespace {

using robust::ByteWriter;
using robust::Bytes;

constexpr const char* kErrorPrefix = "Error occured in TWDFReader.ReadWDF(): ";
const std::string kNoStreamLine = std::string(kErrorPrefix) + "Unhandled Memory Exception Error\n";

// What a read gave, in one line: the record's flags and version, then the
// level's dimensions, tilesets and the tiles of every non-empty slot.
std::string Describe(const TRespReadWDFRef& resp) {
  std::ostringstream s;
  if (!resp) return "no record";
  s << "err=" << int(resp->GetReadError()) << " fmt=" << int(resp->GetIsWDFFormat())
    << " ver=" << int(resp->GetIsSameWDFVersion()) << " version=" << resp->GetWDFVersion().size();
  TVOLevelRef level = resp->GetVOLevel();
  if (!level) {
    s << " level=none";
    return s.str();
  }
  auto d = level->GetMapDimensions();
  s << " name=" << d->GetMapName().size() << " h=" << d->GetMapHeight() << " w=" << d->GetMapWidth()
    << " th=" << d->GetTileHeight() << " tw=" << d->GetTileWidth() << " layers=" << d->GetLayers()
    << " tilesets=" << level->GetTilesetCount() << " slots=" << level->GetTiles()->size() << " tiles=";
  const char* sep = "";
  for (size_t i = 0; i < level->GetTiles()->size(); ++i) {
    const int n = (*level->GetTiles())[i]->Count();
    if (n) {
      s << sep << i << ":" << n;
      sep = ",";
    }
  }
  return s.str();
}

std::string ReadInChild(const std::string& path) { return Describe(TWDFReader::ReadWDF(path)); }

std::string HeaderOnlyPrefix() {
  ByteWriter w;
  robust::WdfIdentification(w);
  robust::WdfHeader(w, "Dovi", 150, 200, 32, 32, 2, 1);
  robust::WdfTileset(w, "", 0, 32, 32);
  return std::string(w.bytes.begin(), w.bytes.end());
}

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Padded(Bytes b, size_t size, int value) {
  b.resize(size, static_cast<unsigned char>(value));
  return b;
}

// An expected description of "err=1 ..." means a read error, whose one line
// must start with the reader's prefix and say what went wrong.
struct MapCase {
  const char* name;
  Bytes bytes;
  std::string expected;
};

const std::string kReadError = "err=1 fmt=0 ver=0 version=0 level=none";

std::vector<MapCase> MapCases() {
  std::vector<MapCase> cases;
  const Bytes header = FromString(HeaderOnlyPrefix());
  {
    ByteWriter w;
    w.Raw("WDF").I32(-1);
    cases.push_back({"negative version count", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w).I32(-7).Raw("Dovi");
    cases.push_back({"negative map name count", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w);
    robust::WdfHeader(w, "Dovi", 1, 1, 32, 32, 1, 1);
    w.I32(INT32_MIN).U16(0).U16(32).U16(32);
    cases.push_back({"negative tileset path count", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    w.Raw("WDF").I32(INT32_MAX).Raw("1.0.2");
    cases.push_back({"absurd version count", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w).I32(4 + 65537).Raw("Dovi");
    cases.push_back({"map name count beyond the allowance", w.bytes, kReadError});
  }
  {
    // 21 bytes with a name count of 20: cut, not damaged; the name keeps its
    // length and the header after it reads as zeros.
    ByteWriter w;
    robust::WdfIdentification(w).I32(20).Raw("Dovi!");
    cases.push_back({"map name cut by the end of the file", w.bytes,
                     "err=0 fmt=1 ver=1 version=5 name=20 h=0 w=0 th=0 tw=0 layers=0 tilesets=0 slots=0 tiles="});
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w);
    robust::WdfHeader(w, "Dovi", 150, 200, 32, 32, 2, INT32_MAX);
    cases.push_back({"absurd tileset count", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    w.Raw(header).I32(0x7FFFFFFF);
    robust::WdfTileRecord(w, robust::WdfTile{});
    cases.push_back({"absurd tile count", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    w.Raw(header).I32(1);
    robust::WdfTileRecord(w, robust::WdfTile{});
    w.I32(0x40000000);
    cases.push_back({"absurd count in a second tile group", w.bytes, kReadError});
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w);
    robust::WdfHeader(w, "Dovi", 150, 200, 32, 32, 2, INT32_MIN);
    w.I32(-5).I32(INT32_MIN).I32(1);
    robust::WdfTile t;
    t.zorder = 1;
    robust::WdfTileRecord(w, t);
    cases.push_back({"negative counts read no records", w.bytes,
                     "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=0 slots=2 tiles=1:1"});
  }
  {
    // Cut two bytes into the map height (150 = 96 00 keeps its low bytes).
    ByteWriter w;
    robust::WdfIdentification(w).Text("Dovi").U8(150).U8(0);
    cases.push_back({"header cut in the map height", w.bytes,
                     "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=0 th=0 tw=0 layers=0 tilesets=0 slots=0 tiles="});
  }
  {
    // Cut inside the tileset record: path and index there, sizes zero.
    Bytes b = header;
    b.resize(b.size() - 3);
    cases.push_back({"header cut in the tileset", b,
                     "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=2 tiles="});
  }
  {
    // Cut in the tile count: its low bytes (3) promise three all-zero tiles.
    ByteWriter w;
    w.Raw(header).U8(3).U8(0);
    cases.push_back({"tile count cut by the end", w.bytes,
                     "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=2 tiles=0:3"});
  }
  {
    ByteWriter w;
    w.Raw(header).I32(3);
    robust::WdfTile t;
    robust::WdfTileRecord(w, t);
    t.zorder = 255;
    robust::WdfTileRecord(w, t);
    t.zorder = 200;
    robust::WdfTileRecord(w, t);
    cases.push_back({"huge zorder", w.bytes,
                     "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=256 "
                     "tiles=0:1,200:1,255:1"});
  }
  {
    // A count may promise 65,536 tiles beyond the whole records left (a cut
    // file may carry one); every promised tile past the end is all zero.
    ByteWriter w;
    w.Raw(header).I32(0);
    const size_t left = (100000 - w.bytes.size()) / 23;
    ByteWriter counted;
    counted.Raw(header).I32(static_cast<int32_t>(left + 65536));
    cases.push_back({"tile count at the allowance", Padded(counted.bytes, 100000, 0),
                     "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=2 "
                     "tiles=0:" + std::to_string(left + 65536)});
    ByteWriter beyond;
    beyond.Raw(header).I32(100000);
    cases.push_back({"tile count as large as the file", Padded(beyond.bytes, 100000, 0), kReadError});
  }
  cases.push_back({"a million zeros", Bytes(1000000, 0),
                   "err=0 fmt=0 ver=0 version=0 name=0 h=0 w=0 th=0 tw=0 layers=1 tilesets=0 slots=0 tiles="});
  cases.push_back({"a million 0xFF bytes", Bytes(1000000, 0xFF),
                   "err=0 fmt=0 ver=0 version=0 name=0 h=0 w=0 th=0 tw=0 layers=1 tilesets=0 slots=0 tiles="});
  {
    ByteWriter w;
    w.Raw("WDF");
    cases.push_back({"magic then 0xFF bytes", Padded(w.bytes, 1000000, 0xFF), kReadError});
  }
  {
    ByteWriter w;
    robust::WdfIdentification(w);
    cases.push_back({"identification then 0xFF bytes", Padded(w.bytes, 1000000, 0xFF), kReadError});
  }
  // After a whole header, zeros are 250,000 empty tile groups and 0xFF bytes
  // as many groups of count -1: no tiles either way, and no error.
  cases.push_back({"header then a million zeros", Padded(header, header.size() + 1000000, 0),
                   "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=2 tiles="});
  cases.push_back({"header then a million 0xFF bytes", Padded(header, header.size() + 1000000, 0xFF),
                   "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=2 tiles="});
  return cases;
}

void ExpectOutcome(const std::string& what, const robust::IsolatedResult& r, const std::string& expected) {
  ASSERT_EQ(r.outcome, robust::IsolatedResult::kFinished) << what << ": " << r.Describe();
  EXPECT_FALSE(r.leaked) << what << ": leaked (see the report above)";
  EXPECT_EQ(r.result, expected) << what;
  if (expected.rfind("err=1", 0) == 0) {
    const std::string& out = r.output;
    EXPECT_EQ(out.rfind(kErrorPrefix, 0), 0u) << what << ": " << out;
    EXPECT_GT(out.size(), std::string(kErrorPrefix).size() + 1) << what << ": the line says what went wrong";
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << what << ": one line, got: " << out;
  } else {
    EXPECT_EQ(r.output, "") << what;
  }
}

class DamagedMapTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearEmbeddedFiles(); }
  void TearDown() override { ClearEmbeddedFiles(); }
};

TEST_F(DamagedMapTest, EmbeddedDamagedFilesAreReadErrorsOrReadAsCut) {
  for (const MapCase& c : MapCases()) {
    const std::string name = std::string("maps/damaged-") + c.name + ".wdf";
    ASSERT_EQ(RegisterEmbeddedFile(name, c.bytes.data(), c.bytes.size()), 1) << c.name;
    const auto r = robust::RunIsolated([&] { return ReadInChild("incbin::" + name); });
    ExpectOutcome(c.name, r, c.expected);
  }
}

// The child's own peak resident memory while it reads, in MB: the peak is
// reset first, so what the parent's pages and the fork cost does not count.
std::string ReadMeasuringPeak(const std::string& path) {
  std::ofstream("/proc/self/clear_refs") << "5";
  auto statusKb = [](const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1L;
  };
  const long before = statusKb("VmRSS:");
  std::string described = Describe(TWDFReader::ReadWDF(path));
  const long peak = statusKb("VmHWM:");
  return described + "|" + std::to_string((peak - before) / 1024);
}

// Big files whose tile count promises about one tile a byte: before the
// allowance, 1 MiB took 140 MB to read and 8 MiB 1.1 GB. Now such a count is
// a read error, and the most a count may promise costs memory in proportion
// to the file plus a fixed amount (4 MiB: 36 MB).
TEST_F(DamagedMapTest, BigPromisesStayWithinAHundredMegabytes) {
  const Bytes header = FromString(HeaderOnlyPrefix());
  struct BigCase {
    const char* name;
    size_t size;
    bool atAllowance;  // the largest count accepted, else one as large as the file
  } cases[] = {
      {"1 MiB, tile count = size", size_t{1} << 20, false},
      {"8 MiB, tile count = size", size_t{8} << 20, false},
      {"1 MiB, tile count at the allowance", size_t{1} << 20, true},
      {"4 MiB, tile count at the allowance", size_t{4} << 20, true},
  };
  for (const BigCase& c : cases) {
    const size_t left = (c.size - header.size() - 4) / 23;
    const int32_t count = static_cast<int32_t>(c.atAllowance ? left + 65536 : c.size);
    ByteWriter w;
    w.Raw(header).I32(count);
    const Bytes file = Padded(w.bytes, c.size, 0);
    const std::string name = std::string("maps/big-") + std::to_string(c.size) + (c.atAllowance ? "-a" : "-s");
    ASSERT_EQ(RegisterEmbeddedFile(name, file.data(), file.size()), 1) << c.name;
    const auto r = robust::RunIsolated([&] { return ReadMeasuringPeak("incbin::" + name); }, 20000, 100);
    ASSERT_EQ(r.outcome, robust::IsolatedResult::kFinished) << c.name << ": " << r.Describe();
    EXPECT_FALSE(r.leaked) << c.name;
    const size_t bar = r.result.find('|');
    ASSERT_NE(bar, std::string::npos) << c.name << ": " << r.result;
    const std::string expected =
        c.atAllowance ? "err=0 fmt=1 ver=1 version=5 name=4 h=150 w=200 th=32 tw=32 layers=2 tilesets=1 slots=2 "
                        "tiles=0:" + std::to_string(count)
                      : kReadError;
    EXPECT_EQ(r.result.substr(0, bar), expected) << c.name;
    const long peakMb = std::stol(r.result.substr(bar + 1));
    EXPECT_LT(peakMb, 100) << c.name;
    RecordProperty(std::string("peak_mb ") + c.name, std::to_string(peakMb));
    std::printf("%s: peak %ld MB (polled %ld MB)\n", c.name, peakMb, r.peakResidentMb);
  }
}

TEST_F(DamagedMapTest, DiskPathsThatAreNotRegularFilesAreReadErrors) {
  const std::filesystem::path dir = robust::TempPath("disk");
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "map.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct DiskCase {
    const char* name;
    std::string path;
  };
  const DiskCase cases[] = {
      {"missing file", (dir / "no-such-map.wdf").string()},
      {"a folder", dir.string()},
      {"a FIFO with no writer", fifo},
      {"endless zeros", "/dev/zero"},
  };
  for (const DiskCase& c : cases) {
    const auto r = robust::RunIsolated([&] { return ReadInChild(c.path); }, 10000, 256);
    ASSERT_EQ(r.outcome, robust::IsolatedResult::kFinished) << c.name << ": " << r.Describe();
    EXPECT_FALSE(r.leaked) << c.name << ": leaked (see the report above)";
    EXPECT_EQ(r.result, kReadError) << c.name;
    EXPECT_EQ(r.output, kNoStreamLine) << c.name;
  }

  // A regular file on disk reads as the same bytes embedded do.
  const std::string file = (dir / "small.wdf").string();
  const Bytes small = robust::SmallMap(5);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(small.data()),
                                              static_cast<std::streamsize>(small.size()));
  const auto r = robust::RunIsolated([&] { return ReadInChild(file); });
  ExpectOutcome("regular disk file", r,
                "err=0 fmt=1 ver=1 version=5 name=5 h=3 w=4 th=32 tw=32 layers=2 tilesets=1 slots=2 tiles=0:3,1:2");
  std::filesystem::remove_all(dir);
}

}  // namespace
