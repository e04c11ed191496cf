// Reader of the "WDF" map file: copies the whole file into memory and parses
// identification, header, tilesets and tile groups into a TVOLevel.
#pragma once

#include <memory>
#include <string>

#include "level/TRespReadWDF.h"
#include "platform/runtime.h"

class TWDFReader : public Object {
 public:
  // "incbin::" + an embedded name, or a disk path. Always returns a record
  // and never raises; a failure sets its read-error flag and prints one line.
  static std::shared_ptr<TRespReadWDF> ReadWDF(const std::string& path);
};
