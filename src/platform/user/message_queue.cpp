// PostQuitMessage, PeekMessageA, GetMessageA and WaitMessage over the
// thread's queue.
#include "user/message_queue.h"

#include <cstdint>
#include <deque>

#include "host/host.h"
#include "kernel/call_log.h"
#include "kernel/tick_count.h"
#include "user/input_translation.h"
#include "user/window_table.h"

namespace platform::user {
namespace {

// Bounds one pump, so that a host that produces events without end cannot
// keep a caller from its messages.
constexpr int kMaxEventsPerPump = 4096;

struct QueuedMessage {
  MSG message;
  std::uint64_t serial;
};

struct MessageQueue {
  std::deque<QueuedMessage> messages;
  std::uint64_t nextSerial = 1;
  // Messages up to this serial have been seen by PeekMessageA or
  // GetMessageA; WaitMessage waits only for later ones.
  std::uint64_t seenSerial = 0;
  bool quitPosted = false;
  bool quitSeen = false;
  int exitCode = 0;
};

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

// A message as the queue hands it out: stamped with the tick and the pointer
// position of the moment it is made.
MSG StampedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{hwnd, message, wParam, lParam, CurrentTick(), PointerPosition()};
}

QueuedMessage MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return QueuedMessage{StampedMessage(hwnd, message, wParam, lParam), Queue().nextSerial++};
}

// No window filter: every message of the thread. A window filter: only that
// window's (never the quit message). A range of 0, 0: every message number.
bool Matches(const MSG& message, HWND filter, UINT first, UINT last) {
  if (filter && message.hwnd != filter) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

void MarkAllSeen() {
  MessageQueue& queue = Queue();
  queue.seenSerial = queue.nextSerial - 1;
  if (queue.quitPosted) queue.quitSeen = true;
}

bool HasUnseen() {
  const MessageQueue& queue = Queue();
  if (queue.quitPosted && !queue.quitSeen) return true;
  return !queue.messages.empty() && queue.messages.back().serial > queue.seenSerial;
}

// The quit message comes once no other message is waiting.
bool TakeMessage(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  PumpHostInput();
  MessageQueue& queue = Queue();
  for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
    if (!Matches(it->message, filter, first, last)) continue;
    out = it->message;
    if (remove) queue.messages.erase(it);
    MarkAllSeen();
    return true;
  }
  MarkAllSeen();
  if (!queue.quitPosted) return false;
  const MSG quit = StampedMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0);
  if (!Matches(quit, filter, first, last)) return false;
  out = quit;
  if (remove) queue.quitPosted = false;
  return true;
}

}  // namespace

void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue().messages.push_back(MakeMessage(hwnd, message, wParam, lParam));
}

void PostToQueueFront(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue().messages.push_front(MakeMessage(hwnd, message, wParam, lParam));
}

void DropMessagesFor(HWND hwnd) {
  std::erase_if(Queue().messages, [hwnd](const QueuedMessage& queued) { return queued.message.hwnd == hwnd; });
}

void PumpHostInput() {
  InputEvent event;
  for (int taken = 0; taken < kMaxEventsPerPump && CurrentHost().PollInput(event); ++taken) {
    TranslateInputEvent(event);
  }
}

std::size_t QueuedMessageCount() { return Queue().messages.size(); }

void ResetMessageQueue() { Queue() = MessageQueue{}; }

}  // namespace platform::user

void WINAPI PostQuitMessage(int nExitCode) {
  platform::LoggedCall call("PostQuitMessage(%d)", nExitCode);
  platform::user::MessageQueue& queue = platform::user::Queue();
  queue.quitPosted = true;
  queue.quitSeen = false;
  queue.exitCode = nExitCode;
}

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  return platform::user::TakeMessage(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

// -1 for a window filter that is not a window, as the platform answers.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg || (hWnd && !platform::user::LookupWindow(hWnd))) return -1;
  while (!platform::user::TakeMessage(*lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
    platform::CurrentHost().WaitForInput();
  }
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

// Blocks at most once in the host. It may return with no new message when the
// input that woke it made none (a display event, input for no window);
// callers go round their loop and wait again, as the platform's callers do.
BOOL WINAPI WaitMessage(void) {
  platform::LoggedCall call("WaitMessage");
  platform::user::PumpHostInput();
  if (platform::user::HasUnseen()) return TRUE;
  platform::CurrentHost().WaitForInput();
  platform::user::PumpHostInput();
  return TRUE;
}
