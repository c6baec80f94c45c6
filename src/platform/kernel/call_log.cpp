/*
 * Appends one line of text per call to a process-wide list while recording is on. The constructor
 * remembers its line's position and the current generation, and Append finds the line again by
 * that position, since a reference would not survive the vector growing.
 */
#include "kernel/call_log.h"

#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

constexpr std::size_t kMaxEntries = 65536;

struct CallLog {
  bool enabled = false;
  std::vector<std::string> entries;
  std::size_t dropped = 0;
  // Counts clears, so that a call still running when the log was cleared
  // does not complete an entry that now belongs to another call.
  std::size_t generation = 0;
};

CallLog& Log() {
  static CallLog log;
  return log;
}

// vsnprintf reports the length the full text would have had, so a 300-character result is cut to
// the 255 that fit. A formatting error gives an empty string.
std::string Format(const char* format, std::va_list args) {
  char buffer[256];
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

void SetCallLogEnabled(bool enabled) { Log().enabled = enabled; }
const std::vector<std::string>& CallLogEntries() { return Log().entries; }
std::size_t CallLogDropped() { return Log().dropped; }

void ClearCallLog() {
  CallLog& log = Log();
  log.entries.clear();
  log.dropped = 0;
  ++log.generation;
}

LoggedCall::LoggedCall(const char* format, ...) {
  CallLog& log = Log();
  if (!log.enabled) return;
  if (log.entries.size() >= kMaxEntries) {
    ++log.dropped;
    return;
  }
  std::va_list args;
  va_start(args, format);
  log.entries.push_back(Format(format, args));
  va_end(args);
  index_ = log.entries.size() - 1;
  generation_ = log.generation;
  kept_ = true;
}

void LoggedCall::Append(const char* format, ...) {
  CallLog& log = Log();
  // A call that was not kept has no line to complete, and after a clear the same index may hold
  // another call's line.
  if (!kept_ || generation_ != log.generation || index_ >= log.entries.size()) return;
  std::va_list args;
  va_start(args, format);
  log.entries[index_] += Format(format, args);
  va_end(args);
}

}  // namespace platform
