#include "world/TTileIndex.h"

#include <algorithm>
#include <cmath>

#include "level/TVOTile.h"

namespace {

// Tiles wider or taller than this are not put in cells: they would widen
// every search by their size.
constexpr int32_t kLargeTile = 64;
// A search that would visit more cells than this is not worth narrowing.
constexpr int64_t kMaxCellsVisited = int64_t{1} << 16;

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

void TTileIndex::TGrid::Build(const std::vector<TBox>& boxes, bool blockingOnly) {
  *this = TGrid();
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  size_t inCells = 0;
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const TBox& t = boxes[i];
    if (blockingOnly && !t.blocking) continue;
    empty = false;
    const int64_t x = t.x, y = t.y;
    maxAbs = std::max<double>(maxAbs, static_cast<double>(std::max({-x, x + t.w, -y, y + t.h})));
    if (t.w > kLargeTile || t.h > kLargeTile) {
      large.push_back(i);
      continue;
    }
    maxW = std::max<int32_t>(maxW, t.w);
    maxH = std::max<int32_t>(maxH, t.h);
    if (inCells++ == 0) {
      minX = maxX = x;
      minY = maxY = y;
    } else {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (inCells == 0) return;
  originX = minX;
  originY = minY;
  // Cells of one tile as a rule; coarser where the tiles lie far apart, so
  // that the grid stays about as large as the number of tiles.
  const int64_t maxCells = std::max<int64_t>(4096, 4 * static_cast<int64_t>(inCells));
  for (;;) {
    columns = ((maxX - minX) >> cellShift) + 1;
    rows = ((maxY - minY) >> cellShift) + 1;
    if (columns * rows <= maxCells) break;
    ++cellShift;
  }
  cell = static_cast<double>(int64_t{1} << cellShift);
  // Each tile's cell, then the tiles sorted into their cells in list order.
  std::vector<uint32_t> cellOf(boxes.size(), UINT32_MAX);
  cellStart.assign(static_cast<size_t>(columns * rows + 1), 0);
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const TBox& t = boxes[i];
    if ((blockingOnly && !t.blocking) || t.w > kLargeTile || t.h > kLargeTile) continue;
    const int64_t c = (t.x - originX) >> cellShift, r = (t.y - originY) >> cellShift;
    cellOf[i] = static_cast<uint32_t>(r * columns + c);
    ++cellStart[cellOf[i] + 1];
  }
  for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
  items.resize(inCells);
  std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    if (cellOf[i] != UINT32_MAX) items[fill[cellOf[i]]++] = i;
  }
}

bool TTileIndex::TGrid::Collect(double x0, double x1, double y0, double y1, std::vector<uint32_t>* out) const {
  out->clear();
  if (empty) return true;
  if (columns > 0 && x0 <= x1 && y0 <= y1) {
    // Clamped to the grid: a corner beyond its edge lies in the edge cell.
    auto clampCell = [](double v, int64_t origin, double cell, int64_t count) {
      const double c = std::floor((v - static_cast<double>(origin)) / cell);
      if (!(c > 0)) return int64_t{0};
      if (c >= static_cast<double>(count - 1)) return count - 1;
      return static_cast<int64_t>(c);
    };
    const double left = static_cast<double>(originX), top = static_cast<double>(originY);
    const bool outside = x1 < left || y1 < top || x0 >= left + static_cast<double>(columns) * cell ||
                         y0 >= top + static_cast<double>(rows) * cell;
    if (!outside) {
      const int64_t c0 = clampCell(x0, originX, cell, columns), c1 = clampCell(x1, originX, cell, columns);
      const int64_t r0 = clampCell(y0, originY, cell, rows), r1 = clampCell(y1, originY, cell, rows);
      if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsVisited) return false;
      for (int64_t r = r0; r <= r1; ++r) {
        const size_t rowBase = static_cast<size_t>(r * columns);
        const uint32_t* begin = items.data() + cellStart[rowBase + static_cast<size_t>(c0)];
        const uint32_t* end = items.data() + cellStart[rowBase + static_cast<size_t>(c1) + 1];
        out->insert(out->end(), begin, end);
      }
    }
  }
  out->insert(out->end(), large.begin(), large.end());
  if (!std::is_sorted(out->begin(), out->end())) std::sort(out->begin(), out->end());
  return true;
}

bool TTileIndex::Refresh(const TListRef& list) {
  if (!list) {
    list_.reset();
    tiles_.clear();
    all_ = TGrid();
    blocking_ = TGrid();
    return false;
  }
  if (Serves(list.get())) return true;
  list_ = list;
  changes_ = list->Changes();
  tiles_.clear();
  std::vector<TBox> boxes;
  list->Scan<TVOTile>([&](TVOTile& t, const ObjectRef& ref) {
    tiles_.push_back(std::shared_ptr<TVOTile>(ref, &t));
    boxes.push_back({t.x, t.y, t.w, t.h, t.passable == 0});
    return false;
  });
  all_.Build(boxes, false);
  blocking_.Build(boxes, true);
  return true;
}

const std::vector<uint32_t>* TTileIndex::ShownCandidates(double mx, double my, double vpx, double vpy, double vpw,
                                                         double vph) const {
  if (!AllFinite({mx, my, vpx, vpy, vpw, vph})) return nullptr;
  // dx = x + mx + vpx against vpx - w and vpw + w: the tile's x lies within
  // w of the stretch from -mx to vpw - mx - vpx. The slack covers the
  // rounding of the sums, which are formed in double precision.
  const double slack = 1.0 + (std::fabs(mx) + std::fabs(my) + std::fabs(vpx) + std::fabs(vpy) + std::fabs(vpw) +
                              std::fabs(vph) + all_.maxAbs + 65536.0) * 0x1p-40;
  const double x0 = -mx - slack - all_.maxW, x1 = vpw - mx - vpx + slack + all_.maxW;
  const double y0 = -my - slack - all_.maxH, y1 = vph - my - vpy + slack + all_.maxH;
  if (!all_.Collect(x0, x1, y0, y1, &found_)) return nullptr;
  return &found_;
}

const std::vector<uint32_t>* TTileIndex::BlockingCandidates(double left, double top, double right, double bottom,
                                                            double offX, double offY) const {
  if (!AllFinite({left, top, right, bottom, offX, offY})) return nullptr;
  // The tile's box is rounded to single precision corner by corner; the
  // slack is many times the largest such rounding.
  const double slack = 2.0 + (std::fabs(left) + std::fabs(top) + std::fabs(right) + std::fabs(bottom) +
                              std::fabs(offX) + std::fabs(offY) + blocking_.maxAbs + 65536.0) * 0x1p-20;
  const double x0 = left - offX - slack - blocking_.maxW, x1 = right - offX + slack;
  const double y0 = top - offY - slack - blocking_.maxH, y1 = bottom - offY + slack;
  if (!blocking_.Collect(x0, x1, y0, y1, &found_)) return nullptr;
  return &found_;
}
