// The record of DirectDraw calls that tests read (CallRecord: which method,
// on which surface, the arguments worth checking and the answer). Kept in a
// bounded ring, the oldest entries going first, so that a long-running
// program does not grow with it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <deque>
#include <vector>

#include "ddraw/call_observation.h"

namespace platform::ddraw {

class CallRecorder {
 public:
  static constexpr std::size_t kDefaultLimit = 8192;

  void Add(const CallRecord& record);
  std::vector<CallRecord> Snapshot() const;
  void Clear() { records_.clear(); }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  void SetLimit(std::size_t limit);
  void Reset();

 private:
  std::deque<CallRecord> records_;
  std::size_t limit_ = kDefaultLimit;
  bool enabled_ = false;  // tests switch it on (ResetPlatform)
};

}  // namespace platform::ddraw
