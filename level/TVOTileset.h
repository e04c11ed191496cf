// One tile sheet: its number, the path of its picture, its cell size and,
// once SetImage has loaded it, the picture cut into cells and their count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/runtime.h"

class TVOTileset : public Object {
 public:
  int32_t index = 0;   // tiles name the sheet by this in listindex
  std::string path;    // picture of the sheet
  TImageRef image;     // the picture cut into cells; null until a load succeeds
  int32_t tileheight = 0;
  int32_t tilewidth = 0;
  int32_t tilecount = 0;  // cells in image, set by SetImage

  // Stores the path, then loads the picture and cuts it into cells of the
  // present cell size. Never raises: an error is reported on standard output.
  virtual int32_t SetImage(const std::string& newPath);
  virtual std::string GetPath() const;
  // Stores the path only; loads nothing.
  virtual int32_t SetPath(const std::string& newPath);
  virtual int32_t GetTileCount() const;
  virtual int32_t GetTileHeight() const;
  virtual int32_t GetTileWidth() const;
  virtual TImageRef GetImage() const;
  // Take effect at the next SetImage.
  virtual int32_t SetTileHeight(int32_t n);
  virtual int32_t SetTileWidth(int32_t n);
};

using TVOTilesetRef = std::shared_ptr<TVOTileset>;
