// Which parts of each of a surface's buffers are out of date, and which
// parts of the surface changed since its last commit. A buffer the
// compositor still reads cannot be written, so the next frame goes into
// another one, which lacks every change made since it was last written:
// each buffer carries those changes until it is written again. A frame
// that is not committed (the compositor has not asked for one yet) leaves
// its changes to the next commit's damage. Each change comes twice: the
// areas drawn (tight, so that few unchanged pixels are enlarged again) and
// the damage the compositor is told of (fewer, larger rectangles covering
// every pixel that changed, as each costs it a composite of its own). Pure
// logic over window rectangles: tested without a compositor.
#pragma once

#include "host/picture/frame_scaling.h"

#include <cstddef>
#include <vector>

namespace platform::wayland {

class BufferDamage {
 public:
  // More rectangles than this in one list are kept as the box around them
  // all: a surface that is never shown (no frame asked for) must not
  // collect changes without end.
  static constexpr std::size_t kMaxAreas = 1024;

  // For `buffers` buffers of a surface of width x height; every buffer out
  // of date as a whole, and the whole surface damaged.
  void Reset(std::size_t buffers, int width, int height);
  // A new buffer in place of slot's: wholly out of date.
  void Replaced(std::size_t slot);
  // The surface changed in the areas drawn; damaged covers every pixel of
  // them whose colour is not what it was.
  void Changed(const std::vector<desktop::FrameRect>& drawn, const std::vector<desktop::FrameRect>& damaged);
  // These areas changed, drawn and damaged alike.
  void Changed(const std::vector<desktop::FrameRect>& areas) { Changed(areas, areas); }
  // The areas slot's buffer must have written to show the surface as it is
  // now; Written(slot) once they are.
  const std::vector<desktop::FrameRect>& StaleIn(std::size_t slot) const { return stale_[slot]; }
  void Written(std::size_t slot) { stale_[slot].clear(); }
  // The damage of the next commit, and the areas drawn since the last:
  // what the buffer written for that one lacks. Committed() once it is sent.
  const std::vector<desktop::FrameRect>& Uncommitted() const { return uncommitted_; }
  const std::vector<desktop::FrameRect>& DrawnSinceCommit() const { return drawnSinceCommit_; }
  void Committed() {
    uncommitted_.clear();
    drawnSinceCommit_.clear();
  }
  bool AnyUncommitted() const { return !uncommitted_.empty() || !drawnSinceCommit_.empty(); }

 private:
  static void Add(std::vector<desktop::FrameRect>& list, const desktop::FrameRect& area);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::vector<desktop::FrameRect>> stale_;
  std::vector<desktop::FrameRect> uncommitted_;
  std::vector<desktop::FrameRect> drawnSinceCommit_;
};

// The pixels of `areas` that none of `minus` covers, as rectangles that do
// not overlap (bands of rows, each cut into runs): what a buffer lacks that
// is not about to be drawn anew, and so can be copied instead.
std::vector<desktop::FrameRect> AreasOutside(const std::vector<desktop::FrameRect>& areas,
                                             const std::vector<desktop::FrameRect>& minus);

// Whether a surface's next frame may be committed now: not while the frame
// callback of its last commit is outstanding (the compositor has not shown
// that one yet, or shows the surface nowhere), so that no frame is
// committed where it will not be shown. The frames themselves keep their
// own pace; what is not committed waits in BufferDamage.
class CommitGate {
 public:
  bool Open() const { return !waiting_; }
  // A commit that asked for a frame callback was sent.
  void Committed() { waiting_ = true; }
  // The callback came: the compositor is ready for the next frame.
  void CallbackDone() { waiting_ = false; }

 private:
  bool waiting_ = false;
};

}  // namespace platform::wayland
