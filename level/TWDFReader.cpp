// Reader of the "WDF" map file. The whole file is copied into a memory bank
// first; parsing then reads only the bank, where reads past the end of the
// data yield zeros, so a cut file reads as if padded with zero bytes.
#include "level/TWDFReader.h"

#include <algorithm>
#include <exception>

#include "level/TVOMapDimensions.h"
#include "level/TVOTile.h"
#include "level/TVOTileset.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace {

constexpr const char* kWDFMagic = "WDF";
constexpr const char* kWDFVersion = "1.0.2";
constexpr int64_t kTileRecordSize = 23;
// The copy buffer is as large as the source, within sane bounds: at least one
// byte (an empty file), at most this much (the copy loops until the end anyway).
constexpr int64_t kMaxCopyBuffer = int64_t{64} << 20;

// A count may promise this many records or characters beyond what the data
// left after it can hold: a cut file's counts still read (the rest comes as
// zeros), while a damaged count cannot make the reader build millions of
// empty records, so memory stays within a few times the file's size.
constexpr int64_t kCountAllowance = 65536;
// The least a tileset record takes: a text count and three shorts.
constexpr int64_t kMinTilesetRecordSize = 10;

// Reads of counted data, with the checks a damaged file needs.
class TWDFCursor {
 public:
  explicit TWDFCursor(TStream& stream) : stream_(stream) {}

  std::string ReadText() {
    const int64_t at = stream_.Pos();
    const int32_t n = stream_.ReadInt();
    if (n < 0) {
      RaiseError("Damaged map file: negative text count " + IntToText(n) + " at byte " + IntToText(at));
    }
    CheckAllowance(n, BytesLeft(), "text count", "bytes left", at);
    return stream_.ReadString(n);
  }

  int32_t ReadTilesetCount() {
    const int64_t at = stream_.Pos();
    const int32_t n = stream_.ReadInt();
    CheckAllowance(n, BytesLeft() / kMinTilesetRecordSize, "record count", "tilesets the bytes left can hold", at);
    return n;
  }

  int32_t ReadTileCount() {
    const int64_t at = stream_.Pos();
    const int32_t n = stream_.ReadInt();
    CheckAllowance(n, BytesLeft() / kTileRecordSize, "record count", "whole tile records left", at);
    return n;
  }

  // One tile record in one transfer; bytes past the end of the data stay 0,
  // which is what the field-by-field reads would give.
  void ReadTile(TVOTile& tile) {
    unsigned char r[kTileRecordSize] = {};
    int64_t got = 0;
    while (got < kTileRecordSize) {
      const int64_t n = stream_.Read(r + got, kTileRecordSize - got);
      if (n <= 0) break;
      got += n;
    }
    tile.listindex = U16(r + 0);
    tile.imgvalue = U16(r + 2);
    tile.imgindex = U16(r + 4);
    tile.x = I32(r + 6);
    tile.y = I32(r + 10);
    tile.w = U16(r + 14);
    tile.h = U16(r + 16);
    tile.zorder = r[18];
    tile.passable = r[19];
    tile.collectable = r[20];
    tile.moveable = r[21];
    tile.destroyable = r[22];
  }

 private:
  int64_t BytesLeft() const { return std::max<int64_t>(0, stream_.Size() - stream_.Pos()); }
  // `left`: how many of what the count counts the rest of the data holds.
  static void CheckAllowance(int32_t n, int64_t left, const char* what, const char* unit, int64_t at) {
    if (n - left > kCountAllowance) {
      RaiseError("Damaged map file: " + std::string(what) + " " + IntToText(n) + " at byte " + IntToText(at) +
                 " exceeds the " + IntToText(left) + " " + unit + " by more than " + IntToText(kCountAllowance));
    }
  }
  static uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
  static int32_t I32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
  }

  TStream& stream_;
};

}  // namespace

std::shared_ptr<TRespReadWDF> TWDFReader::ReadWDF(const std::string& path) {
  // Made before anything that can fail.
  auto bank = std::make_shared<TBank>();
  auto resp = std::make_shared<TRespReadWDF>();
  auto level = std::make_shared<TVOLevel>();
  int32_t isWDFFormat = 0;
  int32_t isSameWDFVersion = 0;
  std::string wdfVersion;

  try {
    TStreamRef source = OpenInputStream(path);
    // Tested rather than used: a missing stream is the memory-fault error.
    if (!source) RaiseError(kMemoryExceptionText);

    std::shared_ptr<TBankStream> bankStream = TBankStream::Create(bank);
    const int64_t bufferSize = std::clamp<int64_t>(source->Size(), 1, kMaxCopyBuffer);
    CopyStreamContents(source, bankStream, bufferSize);
    source->Close();
    bankStream->Seek(0);

    TStream& in = *bankStream;
    TWDFCursor cursor(in);
    bool firstPass = true;
    // The end is looked at only between passes; a pass runs to its end.
    while (!in.Eof()) {
      if (firstPass) {
        firstPass = false;
        if (CompareText(in.ReadString(3), kWDFMagic) != 0) break;
        isWDFFormat = 1;
        wdfVersion = cursor.ReadText();
        if (CompareText(wdfVersion, kWDFVersion) != 0) break;
        isSameWDFVersion = 1;

        auto dimensions = std::make_shared<TVOMapDimensions>();
        dimensions->SetMapName(cursor.ReadText());
        dimensions->SetMapPath(path);
        dimensions->SetMapHeight(in.ReadInt());
        dimensions->SetMapWidth(in.ReadInt());
        dimensions->SetTileHeight(in.ReadShort());
        dimensions->SetTileWidth(in.ReadShort());
        dimensions->SetLayers(in.ReadByte());
        level->SetMapDimensions(dimensions);

        const int32_t tilesetCount = cursor.ReadTilesetCount();
        for (int32_t i = 1; i <= tilesetCount; ++i) {
          std::string tilesetPath = cursor.ReadText();
          const int index = in.ReadShort();
          const int tileWidth = in.ReadShort();
          const int tileHeight = in.ReadShort();
          auto tileset = std::make_shared<TVOTileset>();
          tileset->SetPath(tilesetPath);
          tileset->index = index;
          tileset->SetTileWidth(tileWidth);
          tileset->SetTileHeight(tileHeight);
          level->AddTileset(tileset);
        }
      }

      const int32_t tileCount = cursor.ReadTileCount();
      if (tileCount > 0) {
        // The group's tiles are made in one block, each shared on its own
        // through the block: one allocation per group instead of per tile.
        auto block = std::make_shared<TVOTile[]>(static_cast<size_t>(tileCount));
        for (int32_t i = 0; i < tileCount; ++i) {
          TVOTile& tile = block[static_cast<size_t>(i)];
          cursor.ReadTile(tile);
          level->AddTile(TVOTileRef(block, &tile));
        }
      }
    }

    bankStream->Close();
    resp->SetIsWDFFormat(isWDFFormat);
    resp->SetIsSameWDFVersion(isSameWDFVersion);
    resp->SetWDFVersion(wdfVersion);
    resp->SetVOLevel(level);
    resp->SetReadError(0);
  } catch (const std::exception& e) {
    // Nothing read before the error reaches the record.
    resp->SetReadError(1);
    WriteConsoleLine(ConcatText("Error occured in TWDFReader.ReadWDF(): ", e.what()));
  }
  return resp;
}
