// Fuzz target: the map-file reader over data registered as an embedded file.
// Besides "no crash, no leak, no hang", every result must be one the reader
// may give: a read error carries no level and clean flags; a level keeps each
// tile in the slot of its own layer and counts every tile it filed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"
#include "level/TVOTile.h"
#include "level/TWDFReader.h"
#include "platform/stream.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckResult(const std::shared_ptr<TRespReadWDF>& resp) {
  Check(resp != nullptr);
  if (resp->GetReadError() != 0) {
    Check(resp->GetReadError() == 1);
    Check(resp->GetVOLevel() == nullptr);
    Check(resp->GetIsWDFFormat() == 0 && resp->GetIsSameWDFVersion() == 0);
    Check(resp->GetWDFVersion().empty());
    return;
  }
  auto level = resp->GetVOLevel();
  Check(level != nullptr);
  if (resp->GetIsWDFFormat() == 0) Check(resp->GetIsSameWDFVersion() == 0 && resp->GetWDFVersion().empty());
  auto tiles = level->GetTiles();
  Check(tiles != nullptr);
  Check(tiles->size() <= 256);
  int64_t filed = 0;
  for (size_t slot = 0; slot < tiles->size(); ++slot) {
    const TListRef& list = (*tiles)[slot];
    Check(list != nullptr);
    for (const auto& tile : list->Each<TVOTile>()) {
      Check(static_cast<size_t>(tile->zorder) == slot);
      ++filed;
    }
  }
  Check(filed == level->GetTileCount());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearEmbeddedFiles();
  RegisterEmbeddedFile("maps/fuzz.wdf", data, size);
  CheckResult(TWDFReader::ReadWDF("incbin::maps/fuzz.wdf"));
  ClearEmbeddedFiles();
  return 0;
}
