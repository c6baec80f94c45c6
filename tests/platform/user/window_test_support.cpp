/*
 * Creates windows whose procedure logs the messages it gets in one recorder shared by the whole
 * test program. RecordingProc notes a message, offers it to the test's reaction and, if that gives
 * no answer, passes it to DefWindowProcA. SetUp has to run before a window is created, since it
 * resets the platform and then registers the class.
 */
#include "window_test_support.h"

namespace user_test {

std::vector<UINT> Recorder::Messages() const {
  std::vector<UINT> messages;
  for (const Delivered& d : delivered) messages.push_back(d.message);
  return messages;
}

int Recorder::Count(UINT message) const {
  int count = 0;
  for (const Delivered& d : delivered) count += d.message == message ? 1 : 0;
  return count;
}

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder& recorder = TheRecorder();
  // Noted before it is handled, so messages sent during the handling follow it in the list.
  recorder.delivered.push_back({window, message, wParam, lParam});
  if (recorder.reaction) {
    // A copy: the reaction may replace itself while it runs.
    Reaction reaction = recorder.reaction;
    if (std::optional<LRESULT> answer = reaction(window, message, wParam, lParam)) return *answer;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

ATOM RegisterTestClass(const char* className, HBRUSH background, bool blackBackground) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = RecordingProc;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = blackBackground ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : background;
  windowClass.lpszClassName = className;
  return RegisterClassA(&windowClass);
}

HWND CreateTestWindow(const char* className, const char* title) {
  return CreateWindowExA(0, className, title, WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

HWND CreateActiveWindow(const char* className) {
  HWND window = CreateTestWindow(className);
  ShowWindow(window, SW_SHOWDEFAULT);
  UpdateWindow(window);
  SetFocus(window);
  // Comes last, as the steps above send messages. A reaction set earlier stays and has already
  // seen them.
  TheRecorder().Clear();
  return window;
}

void UserTest::SetUp() {
  platform::testing::ResetPlatform();
  // Drops the reaction too, which may refer to locals of a finished test.
  TheRecorder() = Recorder{};
  RegisterTestClass();
}

}  // namespace user_test
