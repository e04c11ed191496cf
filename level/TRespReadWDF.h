// What TWDFReader::ReadWDF returns: the level read, whether the magic and
// the version matched, the version text read, and whether reading failed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "level/TVOLevel.h"
#include "platform/runtime.h"

class TRespReadWDF : public Object {
 public:
  TVOLevelRef objVOLevel;            // null unless a read ended without error
  uint8_t blnIsWDFFormat = 0;        // 1: the magic matched
  uint8_t blnIsSameWDFVersion = 0;   // 1: the version matched
  std::string strWDFVersion;         // as read from the file
  uint8_t blnReadError = 0;          // 1: reading failed

  // Byte setters keep the low 8 bits of what they are given.
  virtual int32_t SetVOLevel(const TVOLevelRef& level);
  virtual TVOLevelRef GetVOLevel() const;
  virtual int32_t SetIsWDFFormat(int32_t flag);
  virtual uint8_t GetIsWDFFormat() const;
  virtual int32_t SetIsSameWDFVersion(int32_t flag);
  virtual uint8_t GetIsSameWDFVersion() const;
  virtual int32_t SetWDFVersion(const std::string& version);
  virtual std::string GetWDFVersion() const;
  virtual int32_t SetReadError(int32_t flag);
  virtual uint8_t GetReadError() const;
};

using TRespReadWDFRef = std::shared_ptr<TRespReadWDF>;
