// The reader's result record: plain stores.
#include "level/TRespReadWDF.h"

int32_t TRespReadWDF::SetVOLevel(const TVOLevelRef& level) {
  // Shares the level instead of copying it, so later changes to it show through this record too.
  objVOLevel = level;
  return 0;
}
TVOLevelRef TRespReadWDF::GetVOLevel() const { return objVOLevel; }

int32_t TRespReadWDF::SetIsWDFFormat(int32_t flag) {
  // The narrowing decides what counts as set: 256 is stored as 0, and -1 as 255, which is nonzero
  // but not equal to 1.
  blnIsWDFFormat = static_cast<uint8_t>(flag);
  return 0;
}
uint8_t TRespReadWDF::GetIsWDFFormat() const { return blnIsWDFFormat; }

int32_t TRespReadWDF::SetIsSameWDFVersion(int32_t flag) {
  blnIsSameWDFVersion = static_cast<uint8_t>(flag);
  return 0;
}
uint8_t TRespReadWDF::GetIsSameWDFVersion() const { return blnIsSameWDFVersion; }

int32_t TRespReadWDF::SetWDFVersion(const std::string& version) {
  strWDFVersion = version;
  return 0;
}
// Returns a copy; changing it leaves the record as it was.
std::string TRespReadWDF::GetWDFVersion() const { return strWDFVersion; }

int32_t TRespReadWDF::SetReadError(int32_t flag) {
  blnReadError = static_cast<uint8_t>(flag);
  return 0;
}
uint8_t TRespReadWDF::GetReadError() const { return blnReadError; }
