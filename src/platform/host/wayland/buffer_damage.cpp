#include "host/wayland/buffer_damage.h"

#include <algorithm>

namespace platform::wayland {

void BufferDamage::Reset(std::size_t buffers, int width, int height) {
  width_ = width;
  height_ = height;
  stale_.assign(buffers, {});
  for (std::size_t slot = 0; slot < buffers; ++slot) Replaced(slot);
  uncommitted_.clear();
  Add(uncommitted_, {0, 0, width, height});
}

void BufferDamage::Replaced(std::size_t slot) {
  if (slot >= stale_.size()) stale_.resize(slot + 1);
  stale_[slot].assign(1, {0, 0, width_, height_});
}

void BufferDamage::Add(std::vector<desktop::FrameRect>& list, const desktop::FrameRect& area) {
  if (area.width <= 0 || area.height <= 0) return;
  list.push_back(area);
  if (list.size() <= kMaxAreas) return;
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

void BufferDamage::Changed(const std::vector<desktop::FrameRect>& areas) {
  for (const desktop::FrameRect& area : areas) {
    for (auto& stale : stale_) Add(stale, area);
    Add(uncommitted_, area);
  }
}

}  // namespace platform::wayland
