// TranslateMessage and DispatchMessageA.
#include "user/input_translation.h"
#include "user/message_queue.h"
#include "user/window_table.h"

namespace {

// The character a key makes on a plain layout; 0 for keys that make none.
// Shifted digits and punctuation depend on the layout and are not made.
WPARAM CharacterOf(WPARAM virtualKey, bool shift) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return shift ? virtualKey : virtualKey - 'A' + 'a';
  if (virtualKey >= '0' && virtualKey <= '9') return shift ? 0 : virtualKey;
  switch (virtualKey) {
    case VK_SPACE:
    case VK_RETURN:
    case VK_BACK:
    case VK_TAB:
    case VK_ESCAPE:
      return virtualKey;
    default:
      return 0;
  }
}

}  // namespace

// A key press that makes a character queues WM_CHAR (WM_SYSCHAR with Alt
// held) so that it is the next message taken. Nonzero for every key message,
// as on the platform, whether or not it made a character.
BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  switch (lpMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool altHeld = (static_cast<DWORD>(lpMsg->lParam) & (1u << 29)) != 0;
      if (lpMsg->message == WM_SYSKEYDOWN && !altHeld) return TRUE;
      const WPARAM character = CharacterOf(lpMsg->wParam, platform::user::ShiftHeld());
      if (character != 0) {
        platform::user::PostToQueueFront(lpMsg->hwnd, altHeld ? WM_SYSCHAR : WM_CHAR, character, lpMsg->lParam);
      }
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}

// Thread messages (no window) and messages for a window that is gone reach
// no procedure and give 0.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
  if (!lpMsg || !lpMsg->hwnd) return 0;
  return platform::user::SendToWindow(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
