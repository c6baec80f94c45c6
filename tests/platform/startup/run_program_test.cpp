// The start-up: the host installed, then WinMain with the module, no
// previous instance, the tail and the default show state; its result is the
// exit code.
#include <string>

#include <gtest/gtest.h>

#include "host/memory/memory_host.h"
#include "kernel/module.h"
#include "platform_testing.h"
#include "startup/run_program.h"

namespace {

struct EntryCall {
  int calls = 0;
  HINSTANCE instance = nullptr;
  HINSTANCE previous = reinterpret_cast<HINSTANCE>(1);
  std::string tail;
  int showCommand = -1;
  platform::Host* host = nullptr;
};
EntryCall entryCall;

int WINAPI RecordingWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
  ++entryCall.calls;
  entryCall.instance = hInstance;
  entryCall.previous = hPrevInstance;
  entryCall.tail = lpCmdLine;
  entryCall.showCommand = nCmdShow;
  entryCall.host = &platform::CurrentHost();
  lpCmdLine[0] = lpCmdLine[0];  // the tail is writable, as on the platform
  return 7;
}

TEST(RunProgramTest, CallsWinMainAsThePlatformsStartUpDoes) {
  platform::testing::ResetPlatform();
  entryCall = EntryCall{};
  auto host = platform::CreateMemoryHost();
  platform::Host* installed = host.get();
  const char* argv[] = {"/usr/games/quorvalin", "/c:123"};

  EXPECT_EQ(platform::RunProgram(2, argv, std::move(host), RecordingWinMain), 7);
  EXPECT_EQ(entryCall.calls, 1);
  EXPECT_EQ(entryCall.instance, platform::ProgramModule());
  EXPECT_EQ(entryCall.instance, GetModuleHandleA(nullptr));
  EXPECT_EQ(entryCall.previous, nullptr);
  EXPECT_EQ(entryCall.tail, "/c:123");
  EXPECT_EQ(entryCall.showCommand, SW_SHOWDEFAULT);
  EXPECT_EQ(entryCall.host, installed) << "the host is in place before WinMain runs";
  platform::testing::ResetPlatform();
}

}  // namespace
