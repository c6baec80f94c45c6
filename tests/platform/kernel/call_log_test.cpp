// The call log that tests read to see what a program asked of the layer.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/call_log.h"
#include "platform_testing.h"
#include "reset.h"

namespace {

using Entries = std::vector<std::string>;

class CallLogTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::ResetPlatform(); }
};

TEST_F(CallLogTest, EntriesComeInCallOrderWithTheirResults) {
  ShowCursor(FALSE);
  ShowCursor(TRUE);
  std::srand(9);
  GetTickCount();  // a per-frame call: not logged
  EXPECT_EQ(platform::testing::CallLog(), (Entries{"ShowCursor(0)=-1", "ShowCursor(1)=0", "srand(9)"}));
}

TEST_F(CallLogTest, ANestedCallComesAfterTheCallItRunsIn) {
  {
    platform::LoggedCall outer("Outer");
    { platform::LoggedCall inner("Inner"); inner.Append("=%d", 1); }
    outer.Append("=%d", 0);
  }
  EXPECT_EQ(platform::testing::CallLog(), (Entries{"Outer=0", "Inner=1"}));
}

TEST_F(CallLogTest, AClearDuringACallLeavesNewEntriesAlone) {
  platform::LoggedCall running("Running");
  platform::testing::ClearCallLog();
  platform::LoggedCall later("Later");
  running.Append("=1");
  EXPECT_EQ(platform::testing::CallLog(), (Entries{"Later"}));
}

TEST_F(CallLogTest, AFreshProcessLogsNothing) {
  platform::ResetKernelState();  // the state of a process that no test controls
  ShowCursor(FALSE);
  EXPECT_TRUE(platform::testing::CallLog().empty());
}

}  // namespace
