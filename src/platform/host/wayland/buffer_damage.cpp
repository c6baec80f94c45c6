/*
 * Works on lists of rectangles in two ways. BufferDamage adds each drawn area to the stale list of
 * every buffer and to the list since the last commit, and each damaged area to the uncommitted
 * list; the header's Written and Committed empty them again. Add keeps a list short by giving up
 * precision. AreasOutside keeps no state: it cuts both inputs into bands of rows and subtracts
 * runs of columns in each.
 */
#include "host/wayland/buffer_damage.h"

#include <algorithm>

namespace platform::wayland {

void BufferDamage::Reset(std::size_t buffers, int width, int height) {
  // Set before the loop below, as Replaced takes its whole-buffer rectangle from these.
  width_ = width;
  height_ = height;
  stale_.assign(buffers, {});
  for (std::size_t slot = 0; slot < buffers; ++slot) Replaced(slot);
  uncommitted_.clear();
  drawnSinceCommit_.clear();
  Add(uncommitted_, {0, 0, width, height});
  Add(drawnSinceCommit_, {0, 0, width, height});
}

void BufferDamage::Replaced(std::size_t slot) {
  if (slot >= stale_.size()) stale_.resize(slot + 1);
  stale_[slot].assign(1, {0, 0, width_, height_});
}

void BufferDamage::Add(std::vector<desktop::FrameRect>& list, const desktop::FrameRect& area) {
  if (area.width <= 0 || area.height <= 0) return;
  list.push_back(area);
  if (list.size() <= kMaxAreas) return;
  // Past the limit the list becomes one box, and later areas are appended after it. {0,0,10,10}
  // and {50,20,10,10} would give {0,0,60,30}: more than changed, never less.
  int left = list.front().x, top = list.front().y;
  int right = left + list.front().width, bottom = top + list.front().height;
  for (const desktop::FrameRect& r : list) {
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
  }
  list.assign(1, {left, top, right - left, bottom - top});
}

void BufferDamage::Changed(const std::vector<desktop::FrameRect>& drawn,
                           const std::vector<desktop::FrameRect>& damaged) {
  for (const desktop::FrameRect& area : drawn) {
    for (auto& stale : stale_) Add(stale, area);
    Add(drawnSinceCommit_, area);
  }
  for (const desktop::FrameRect& area : damaged) Add(uncommitted_, area);
}

namespace {

using Span = std::pair<int, int>;  // [first, end)

// The runs of columns the rectangles cover on the rows [top, bottom), merged.
void SpansOn(const std::vector<desktop::FrameRect>& rects, int top, int bottom, std::vector<Span>& spans) {
  spans.clear();
  for (const desktop::FrameRect& r : rects)
    if (r.width > 0 && r.height > 0 && r.y < bottom && r.y + r.height > top) spans.push_back({r.x, r.x + r.width});
  std::sort(spans.begin(), spans.end());
  std::size_t kept = 0;
  for (const Span& span : spans) {
    // Touching runs join too: [0,10) and [10,20) become [0,20). kept never passes the run being
    // read, so compacting in place is sound.
    if (kept > 0 && span.first <= spans[kept - 1].second)
      spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
    else
      spans[kept++] = span;
  }
  spans.resize(kept);
}

}  // namespace

std::vector<desktop::FrameRect> AreasOutside(const std::vector<desktop::FrameRect>& areas,
                                             const std::vector<desktop::FrameRect>& minus) {
  // Bands of rows in which neither list starts or ends a rectangle.
  std::vector<int> edges;
  for (const auto* list : {&areas, &minus})
    for (const desktop::FrameRect& r : *list)
      if (r.width > 0 && r.height > 0) {
        edges.push_back(r.y);
        edges.push_back(r.y + r.height);
      }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<desktop::FrameRect> outside;
  std::vector<Span> have, drawn;
  // Written as band + 1 because edges may be empty, where size() - 1 would wrap.
  for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
    const int top = edges[band], bottom = edges[band + 1];
    SpansOn(areas, top, bottom, have);
    if (have.empty()) continue;
    SpansOn(minus, top, bottom, drawn);
    std::size_t d = 0;
    for (Span span : have) {
      int at = span.first;
      while (d < drawn.size() && drawn[d].second <= at) ++d;
      // k runs ahead while d stays, since one covered run can reach into the next span: [0,10) and
      // [20,30) minus [5,25) leave [0,5) and [25,30).
      for (std::size_t k = d; k < drawn.size() && drawn[k].first < span.second; ++k) {
        if (drawn[k].first > at) outside.push_back({at, top, drawn[k].first - at, bottom - top});
        at = std::max(at, drawn[k].second);
      }
      if (at < span.second) outside.push_back({at, top, span.second - at, bottom - top});
    }
  }
  return outside;
}

}  // namespace platform::wayland
