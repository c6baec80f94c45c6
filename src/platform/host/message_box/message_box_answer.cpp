/*
 * Decides which input answers the message box and clears focus changes out of the queue
 * afterwards. A press is remembered in the rule's members and the matching release gives the
 * answer, so one rule object must see the box's events in order.
 */
#include "host/message_box/message_box.h"

#include <algorithm>

namespace platform::message_box {
namespace {

bool IsAnswerKey(UINT virtualKey) {
  return virtualKey == VK_RETURN || virtualKey == VK_ESCAPE || virtualKey == VK_SPACE;
}

bool OnButton(const MessageBoxPicture& picture, int x, int y) {
  const RECT& b = picture.okButton;
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

}  // namespace

int MessageBoxAnswerRule::Take(const MessageBoxPicture& picture, const InputEvent& event) {
  using Kind = InputEvent::Kind;
  switch (event.kind) {
    case Kind::KeyDown:
      if (IsAnswerKey(event.virtualKey)) {
        // A later answer key replaces the armed one, so only the last one pressed can answer on
        // release.
        armedKey_ = event.virtualKey;
        armedScanCode_ = event.scanCode;
        armedExtended_ = event.extendedKey;
      }
      return 0;
    case Kind::KeyUp:
      // Zero means no key is armed, so a release whose press the box never saw gives no answer.
      return armedKey_ != 0 && event.virtualKey == armedKey_ && event.scanCode == armedScanCode_ &&
                     event.extendedKey == armedExtended_
                 ? IDOK
                 : 0;
    case Kind::ButtonDown:
      if (event.button == InputEvent::Button::Left && OnButton(picture, event.x, event.y)) buttonDown_ = true;
      return 0;
    case Kind::ButtonUp:
      if (event.button != InputEvent::Button::Left || !buttonDown_) return 0;
      // Cleared wherever the release lands, so the button is drawn up again even when the answer
      // is 0.
      buttonDown_ = false;
      return OnButton(picture, event.x, event.y) ? IDOK : 0;
    case Kind::CloseRequest:
      return IDOK;
    default:
      return 0;
  }
}

void DropFocusChangesAfter(std::deque<InputEvent>& pending, std::size_t before) {
  // The clamp keeps the iterator within the queue if it now holds fewer than `before` events.
  const auto from = pending.begin() + static_cast<std::ptrdiff_t>(std::min(before, pending.size()));
  pending.erase(std::remove_if(from, pending.end(),
                               [](const InputEvent& event) {
                                 return event.kind == InputEvent::Kind::FocusLost ||
                                        event.kind == InputEvent::Kind::FocusGained;
                               }),
                pending.end());
}

}  // namespace platform::message_box
