/*
 * Names surface roles for display and keeps recorded calls in a deque that stores nothing until
 * recording is enabled.
 */
#include "ddraw/call_record.h"

namespace platform::ddraw {

const char* SurfaceRoleName(SurfaceRole role) {
  switch (role) {
    case SurfaceRole::None:
      return "none";
    case SurfaceRole::Primary:
      return "primary";
    case SurfaceRole::BackBuffer:
      return "back buffer";
    case SurfaceRole::VideoMemory:
      return "video memory";
    case SurfaceRole::SystemMemory:
      return "system memory";
  }
  return "?";
}

void CallRecorder::Add(const CallRecord& record) {
  // A limit of 0 must leave here, or the next line would pop from an empty deque.
  if (!enabled_ || limit_ == 0) return;
  if (records_.size() >= limit_) records_.pop_front();
  records_.push_back(record);
}

std::vector<CallRecord> CallRecorder::Snapshot() const { return {records_.begin(), records_.end()}; }

void CallRecorder::SetLimit(std::size_t limit) {
  limit_ = limit;
  while (records_.size() > limit_) records_.pop_front();
}

void CallRecorder::Reset() {
  records_.clear();
  limit_ = kDefaultLimit;
  // Recording stays off after a reset until SetEnabled(true) is called.
  enabled_ = false;
}

}  // namespace platform::ddraw
