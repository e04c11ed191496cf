// A grid over the tiles of one tile list, for the two searches that would
// otherwise walk a whole layer every frame: the tiles a viewport may show,
// and the blocking tiles a box may touch. Built from the list and rebuilt
// whenever the list changes (its change count). It only narrows the walk:
// it hands back a superset of the tiles that can pass, in list order, and
// the caller makes its own exact test of each, so the outcome is that of the
// plain walk. A search it cannot narrow safely (values that are not finite,
// a box too large to be worth it) says so, and the caller walks the list.
//
// A tile's x, y, w, h and passable are taken to stay as they are while the
// tile is in the list (the map reader sets them once); take a tile out and
// put it back to move it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/list.h"

class TVOTile;

class TTileIndex {
 public:
  // Up to date with the list's present state (rebuilt if it changed); false
  // for a null list.
  bool Refresh(const TListRef& list);
  // Built from this very list and still up to date with it.
  bool Serves(const TList* list) const { return list && list == list_.get() && list->Changes() == changes_; }

  // The tiles of the list, in list order (other elements left out).
  const std::vector<std::shared_ptr<TVOTile>>& Tiles() const { return tiles_; }

  // The searches answer with positions in Tiles(), ascending, in a buffer of
  // the index's own that holds until its next search; null when the search
  // cannot be narrowed and the caller must walk the list.
  //
  // Every tile that may pass the viewport test for a camera (mx, my) and
  // viewport (vpx, vpy, vpw, vph): dx = x + mx + vpx and dy = y + my + vpy
  // with vpx - w < dx < vpw + w and vpy - h < dy < vph + h.
  const std::vector<uint32_t>* ShownCandidates(double mx, double my, double vpx, double vpy, double vpw,
                                               double vph) const;
  // Every tile with passable 0 whose box (left = offX + x, top = offY + y,
  // right = left + w, bottom = top + h, each rounded to single precision)
  // may touch the box (left, top, right, bottom), touching edges included.
  const std::vector<uint32_t>* BlockingCandidates(double left, double top, double right, double bottom,
                                                  double offX, double offY) const;

 private:
  // A tile's place as the searches read it, copied once per rebuild.
  struct TBox {
    int32_t x, y;
    uint16_t w, h;
    bool blocking;
  };
  // Tiles bucketed by the cell of their top-left corner; tiles larger than
  // a cell are kept aside and always handed out.
  struct TGrid {
    int64_t originX = 0, originY = 0;  // the top-left corner of the first cell
    int cellShift = 5;                 // cells of 1 << cellShift pixels
    double cell = 32;
    int64_t columns = 0, rows = 0;
    std::vector<uint32_t> cellStart;  // columns * rows + 1 offsets into items
    std::vector<uint32_t> items;      // positions, ascending within a cell
    std::vector<uint32_t> large;      // positions, ascending
    int32_t maxW = 0, maxH = 0;       // over the tiles in cells
    double maxAbs = 0;                // largest |x|, |y|, |x + w|, |y + h| of its tiles
    bool empty = true;
    // Builds over the tiles whose place is in `boxes`, all of them or only
    // the blocking ones.
    void Build(const std::vector<TBox>& boxes, bool blockingOnly);
    // Positions of the tiles whose top-left corner may lie in [x0, x1] x [y0, y1].
    bool Collect(double x0, double x1, double y0, double y1, std::vector<uint32_t>* out) const;
  };

  TListRef list_;
  uint64_t changes_ = 0;
  std::vector<std::shared_ptr<TVOTile>> tiles_;
  TGrid all_;
  TGrid blocking_;
  mutable std::vector<uint32_t> found_;
};
