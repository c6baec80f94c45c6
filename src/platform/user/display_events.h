// The display events of the host's input (InputEvent::DisplayLost and
// DisplayBack) carry no window message; USER hands them to whichever part of
// the layer keeps surfaces (DirectDraw) through this hook.
#pragma once

namespace platform {

// displayAvailable: false for DisplayLost (the display took the surfaces'
// memory), true for DisplayBack. Called on the thread that takes messages,
// while PeekMessageA, GetMessageA or WaitMessage take the host's input, in
// the order of that input and before any message that came after it.
using DisplayEventHandler = void (*)(bool displayAvailable);

// Installs the one handler and returns the previous one; nullptr drops the
// events. The handler belongs to the part that set it: resetting USER's state
// leaves it in place.
DisplayEventHandler SetDisplayEventHandler(DisplayEventHandler handler);

namespace user {
// Passes one display event to the handler, if there is one.
void NotifyDisplayEvent(bool displayAvailable);
}  // namespace user

}  // namespace platform
