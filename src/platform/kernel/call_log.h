// A short record of the layer's calls, for tests that check what a program
// asked of the platform and in which order ("ShowCursor(0)=-1",
// "DestroyWindow=1", "MessageBoxA=1").
//
// Only calls that change or query the state of windows, the cursor, boxes,
// the generator's seed and memory device contexts are logged. The per-message and per-frame calls a
// loop makes without bound (PeekMessageA, GetMessageA, TranslateMessage,
// DispatchMessageA, DefWindowProcA, GetTickCount, rand) are not.
//
// Off in a fresh process, so the real program pays one test per call; the
// test controls switch it on. An entry is appended when the call starts and
// completed with its result when it returns, so a call made from inside
// another (a window procedure re-entering DestroyWindow) comes after it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

void SetCallLogEnabled(bool enabled);
const std::vector<std::string>& CallLogEntries();
// Entries not kept because the log was full (it keeps the first 65536).
std::size_t CallLogDropped();
void ClearCallLog();

// One logged call: the constructor appends the entry, Append completes it.
class LoggedCall {
 public:
  explicit LoggedCall(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));

  LoggedCall(const LoggedCall&) = delete;
  LoggedCall& operator=(const LoggedCall&) = delete;

 private:
  std::size_t index_ = 0;
  std::size_t generation_ = 0;
  bool kept_ = false;
};

}  // namespace platform
