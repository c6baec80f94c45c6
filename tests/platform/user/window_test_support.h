// A window class whose procedure records every message it receives, and can
// be told how to answer some of them, for the USER tests.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform_testing.h"
#include "user/display_events.h"
#include "user/window_lookup.h"

namespace user_test {

struct Delivered {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// An answer of its own for a message, or nullopt for DefWindowProcA's.
using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct Recorder {
  std::vector<Delivered> delivered;
  Reaction reaction;

  std::vector<UINT> Messages() const;
  // How many times the message was received.
  int Count(UINT message) const;
  void Clear() { delivered.clear(); }
};

Recorder& TheRecorder();

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr char kTestClass[] = "QuorvalinTestClass";
inline constexpr char kTestTitle[] = "Test window";

// Registers kTestClass (or the given name) with RecordingProc, the arrow
// cursor and the given background (the stock black brush by default).
ATOM RegisterTestClass(const char* className = kTestClass, HBRUSH background = nullptr, bool blackBackground = true);
HWND CreateTestWindow(const char* className = kTestClass, const char* title = kTestTitle);
// Created, shown, painted and focused, as the saver makes its window; the
// messages of those steps are cleared from the recorder.
HWND CreateActiveWindow(const char* className = kTestClass);

// Resets the layer and the recorder, and registers kTestClass.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace user_test
