// Which SDL video drivers count as a display.
#include <gtest/gtest.h>

#include "host/sdl/sdl_video_driver.h"

namespace {

using platform::sdl::AskedFor;
using platform::sdl::ShowsNothing;

// Each row checks both answers, since one does not settle the other: dummy requested as DUMMY
// shows nothing and was still asked for. A request may list several drivers, yet only a whole name
// matches, so dummyx does not ask for dummy.
TEST(VideoDriverChoice, OnlyRealDisplaysCountUnlessAskedFor) {
  const struct {
    const char* driver;
    const char* requested;
    bool showsNothing;
    bool askedFor;
  } cases[] = {
      {"x11", nullptr, false, false},
      {"wayland", nullptr, false, false},
      {"KMSDRM", nullptr, false, false},
      {"offscreen", nullptr, true, false},
      {"dummy", nullptr, true, false},
      {"dummy", "dummy", true, true},
      {"dummy", "DUMMY", true, true},
      {"offscreen", "x11,offscreen", true, true},
      {"offscreen", "dummy", true, false},
      {"dummy", "dummyx", true, false},
      {"dummy", "", true, false},
      {nullptr, "dummy", false, false},
  };
  // The last row has no driver at all: neither answer is true then, even with dummy requested.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.driver ? c.driver : "(none)") << " / "
                                    << (c.requested ? c.requested : "(unset)"));
    EXPECT_EQ(ShowsNothing(c.driver), c.showsNothing);
    EXPECT_EQ(AskedFor(c.driver, c.requested), c.askedFor);
  }
}

}  // namespace
