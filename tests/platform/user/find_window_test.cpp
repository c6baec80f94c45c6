// FindWindowA: a window counts from its creation to its destruction, and
// windows of other processes are seen through the host's class directory.
#include "window_test_support.h"

namespace {

using platform::testing::TestHost;
using user_test::CreateTestWindow;
using user_test::kTestClass;
using user_test::TheRecorder;

class FindWindowTest : public user_test::UserTest {};

TEST_F(FindWindowTest, AWindowCountsFromCreationToDestruction) {
  EXPECT_EQ(FindWindowA(kTestClass, nullptr), nullptr);
  // FindWindowA shows what this process sees and Announced what the host tells others; both must
  // change together.
  EXPECT_FALSE(TestHost().Announced(kTestClass));

  HWND window = CreateTestWindow();
  EXPECT_EQ(FindWindowA(kTestClass, nullptr), window);
  EXPECT_TRUE(TestHost().Announced(kTestClass)) << "other processes see it through the host";

  bool foundDuringDestroy = false;
  // The lookup has to run while WM_DESTROY is handled, since by the time DestroyWindow returns the
  // window can no longer be found.
  TheRecorder().reaction = [&](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) foundDuringDestroy = FindWindowA(kTestClass, nullptr) == w;
    return std::nullopt;
  };
  DestroyWindow(window);
  EXPECT_TRUE(foundDuringDestroy);
  EXPECT_EQ(FindWindowA(kTestClass, nullptr), nullptr);
  EXPECT_FALSE(TestHost().Announced(kTestClass));
}

// The announcement belongs to the class, not to one window: it outlasts the first window and is
// withdrawn with the second. The lookup meanwhile moves on to the window that remains.
TEST_F(FindWindowTest, TheClassStaysAnnouncedWhileAnyWindowOfItRemains) {
  HWND first = CreateTestWindow();
  HWND second = CreateTestWindow();
  DestroyWindow(first);
  EXPECT_EQ(FindWindowA(kTestClass, nullptr), second);
  EXPECT_TRUE(TestHost().Announced(kTestClass));
  DestroyWindow(second);
  EXPECT_FALSE(TestHost().Announced(kTestClass));
}

TEST_F(FindWindowTest, WhatALookupMatches) {
  user_test::RegisterTestClass("OtherClass");
  HWND window = CreateTestWindow(kTestClass, "Titled");
  struct Case {
    const char* label;
    const char* className;
    const char* title;
    bool found;
  };
  // A null class or title matches anything. Class names are compared without regard to case but
  // titles exactly, so "titled" does not find "Titled". Registering OtherClass is not enough,
  // because a lookup finds windows and not classes.
  const Case cases[] = {
      {"class alone", kTestClass, nullptr, true},
      {"class in another case", "quorvalintestclass", nullptr, true},
      {"class and title", kTestClass, "Titled", true},
      {"title alone", nullptr, "Titled", true},
      {"title in another case", kTestClass, "titled", false},
      {"another title", kTestClass, "Untitled", false},
      {"a registered class without windows", "OtherClass", nullptr, false},
      {"an unknown class", "NoSuchClass", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FindWindowA(c.className, c.title), c.found ? window : nullptr);
  }
}

TEST_F(FindWindowTest, AWindowOfAnotherProcessIsFoundByItsClass) {
  // The test host is told to list the class as if another process had a window of it; no such
  // window is created here.
  TestHost().ListClassElsewhere("DirectXScreenSaverClass");
  HWND remote = FindWindowA("DirectXScreenSaverClass", nullptr);
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(platform::IsLocalWindow(remote));
  EXPECT_EQ(DestroyWindow(remote), FALSE) << "another process's window is not ours to destroy";
  // Asking again gives the same handle, so a caller may compare the results of two lookups.
  EXPECT_EQ(FindWindowA("DirectXScreenSaverClass", nullptr), remote) << "and it is still there";
  EXPECT_EQ(FindWindowA("DirectXScreenSaverClass", "A title"), nullptr)
      << "the directory knows no titles";

  // A local window created after the remote handle was given out must not get the same value, or
  // the two could not be told apart.
  HWND local = CreateTestWindow();
  EXPECT_NE(local, remote);
  // Passing false takes the class off the list, and the handle is no longer given out.
  TestHost().ListClassElsewhere("DirectXScreenSaverClass", false);
  EXPECT_EQ(FindWindowA("DirectXScreenSaverClass", nullptr), nullptr);
}

// This process announces its classes to the same host that it asks about other processes. Its own
// announcement must not come back as a foreign window, or a lookup could still succeed after the
// last window is gone.
TEST_F(FindWindowTest, OwnAnnouncementsAreNotAnotherProcesssWindows) {
  HWND window = CreateTestWindow();
  DestroyWindow(window);
  EXPECT_FALSE(TestHost().WindowClassListedElsewhere(kTestClass));
  EXPECT_EQ(FindWindowA(kTestClass, nullptr), nullptr);
}

}  // namespace
