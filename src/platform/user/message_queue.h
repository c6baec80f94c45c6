// The thread's message queue: posted messages and the messages made from
// host input, in one line in the order they arrived, and the quit request.
//
// The layer serves the one thread that runs WinMain; the queue is that
// thread's. Messages the platform sends while it takes input (WM_SETCURSOR
// before a mouse message, WM_ACTIVATEAPP on a change of activation) are
// queued in their place instead, so the window procedure sees them in the
// same order through DispatchMessageA.
#pragma once

#include <windows.h>

#include <cstddef>

namespace platform::user {

// Appends a message for a window of this process (hwnd nullptr: a message
// for the thread itself).
void PostToQueue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Puts a message ahead of all others: the characters TranslateMessage makes
// come right after their key message.
void PostToQueueFront(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A destroyed window's messages leave the queue with it.
void DropMessagesFor(HWND hwnd);

// Takes every input event the host has waiting and turns it into messages.
void PumpHostInput();

std::size_t QueuedMessageCount();

void ResetMessageQueue();

}  // namespace platform::user
