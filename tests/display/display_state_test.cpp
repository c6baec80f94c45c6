// SetUpDisplay's steps and codes, ReportInitFailure's order, RestoreSurfaces'
// outcomes and ReleaseDisplay's order.
#include "display_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/fifo_without_writer.h"

namespace saver_test {
namespace {

// Adds a look at the host's record of a window to the shared fixture, whose SetUp has already made
// the saver window and emptied the call log before each test.
class DisplayStateTest : public DisplayTest {
 protected:
  // A window the host has no record of counts as closed, so callers need no null check of their
  // own.
  static bool WindowOpen(HWND window) {
    const auto* record = pt::HostWindowRecord(window);
    return record && record->open;
  }
};

TEST_F(DisplayStateTest, ASuccessfulSetUpHoldsEverythingInTheSaversMode) {
  ASSERT_EQ(SetUpDisplay(window_), 1);
  EXPECT_NE(displayState.directDraw, nullptr);
  EXPECT_NE(displayState.primary, nullptr);
  EXPECT_NE(displayState.backBuffer, nullptr);
  EXPECT_NE(displayState.palette, nullptr);
  EXPECT_NE(displayState.spriteSheet, nullptr);
  EXPECT_TRUE(Host().InExclusiveMode());
  EXPECT_EQ(Host().ExclusiveWidth(), 640);
  EXPECT_EQ(Host().ExclusiveHeight(), 480);
  EXPECT_EQ(pt::SurfaceRoleOf(displayState.backBuffer), pt::DirectDrawSurfaceRole::BackBuffer);
  EXPECT_TRUE(Host().MessageBoxes().empty());
  EXPECT_EQ(active, 0) << "SetUpDisplay sets no flag";

  // The palette was on the primary before the sheet was made, and the sheet
  // is keyed on black and has been waited for.
  const auto calls = pt::DirectDrawCalls();
  // Each index stays -1 until its call is found. The palette keeps its first SetPalette, while the
  // lock and unlock keep their last: the sheet is locked once by the colour key's probe and again
  // by the wait, and it is the wait that must come after SetColorKey.
  int setPalette = -1, sheetCreated = -1, colorKey = -1, lock = -1, unlock = -1;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string_view method = calls[i].method;
    if (method == "SetPalette" && setPalette < 0) setPalette = static_cast<int>(i);
    // The primary is made with CreateSurface too, so the role picks out the sheet's creation.
    if (method == "CreateSurface" && calls[i].role == pt::DirectDrawSurfaceRole::VideoMemory) sheetCreated = static_cast<int>(i);
    if (method == "SetColorKey") colorKey = static_cast<int>(i);
    if (method == "Lock") lock = static_cast<int>(i);
    if (method == "Unlock") unlock = static_cast<int>(i);
  }
  // Only the first index needs a check against -1. Each later one must be greater than the one
  // before it, so a call that never came would break the chain.
  EXPECT_GE(setPalette, 0);
  EXPECT_LT(setPalette, sheetCreated);
  EXPECT_LT(sheetCreated, colorKey);
  EXPECT_LT(colorKey, lock);
  EXPECT_LT(lock, unlock);
  // The display takes the sheet's colours.
  const std::vector<std::uint8_t> file = SystemSheetFile();
  const auto shown = pt::DisplayPaletteNow();
  // The colour table starts at 54, after the 14-byte file header and the 40-byte info header, and
  // stores blue, green, red, reserved. Red is therefore at +2: for entry 1 that is byte 54 + 4 + 2
  // = 60.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(shown[i].peRed, file[54 + 4 * i + 2]) << i;
}

// One step of SetUpDisplay made to fail: skip is how many calls of the method are let through
// first, and code is the number the message box must then show.
struct FailingStep {
  const char* name;
  const char* method;
  int skip;
  int code;
};

TEST_F(DisplayStateTest, AFailedStepShowsItsCodeAfterEverythingIsGivenBack) {
  const FailingStep steps[] = {
      {"DirectDraw object", "DirectDrawCreate", 0, 1},
      {"exclusive access", "SetCooperativeLevel", 0, 2},
      {"display mode", "SetDisplayMode", 0, 3},
      {"primary surface", "CreateSurface", 0, 4},
      {"back buffer", "GetAttachedSurface", 0, 5},
      {"sheet surface, both memories", "CreateSurface", 1, 6},
  };
  for (const FailingStep& step : steps) {
    SCOPED_TRACE(step.name);
    // The fixture's SetUp is repeated by hand for each step, because the step before it destroyed
    // the window and left its own message box and call log behind.
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    // The message box is recorded with its owner's host id, not with the HWND, so the id is looked
    // up here for the comparison below.
    const std::uint32_t windowId = pt::HostWindowRecord(window_)->id;
    pt::ClearCallLog();
    // The sheet's surface is tried in two memories, so code 6 needs two failures in a row; with
    // one, the second try would succeed. Its skip of 1 lets the primary's CreateSurface through,
    // which would otherwise fail first and give code 4.
    pt::AnswerDirectDrawCall(step.method, E_FAIL, step.code == 6 ? 2 : 1, step.skip);

    EXPECT_EQ(SetUpDisplay(window_), 0);

    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    const auto& box = Host().MessageBoxes()[0];
    EXPECT_EQ(box.text, "DirectDraw Initializaition Failed!\nError Code is " + std::to_string(step.code));
    EXPECT_EQ(box.caption, "DirectX Quorvalin");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box.owner, windowId) << "owned by the saver window";

    // Released before the box, the window destroyed after it.
    const int box_at = LogPosition("MessageBoxA");
    const int destroyed_at = LogPosition("DestroyWindow");
    const int released_at = LogPosition("Release(DirectDraw)");
    // With code 1 no DirectDraw object was ever made, so the log holds no release of one to
    // compare.
    if (step.code > 1) {
      EXPECT_GE(released_at, 0);
      EXPECT_LT(released_at, box_at);
    }
    // This also proves that the window was destroyed, since a missing entry would give -1, which
    // cannot be greater than the box's position.
    EXPECT_LT(box_at, destroyed_at);
    EXPECT_FALSE(WindowOpen(window_));
    EXPECT_EQ(pt::LiveDirectDrawObjects(), 0);
    EXPECT_FALSE(Host().InExclusiveMode());
    EXPECT_EQ(displayState.directDraw, nullptr);
    EXPECT_EQ(displayState.primary, nullptr);
    EXPECT_EQ(displayState.backBuffer, nullptr);
    EXPECT_EQ(displayState.palette, nullptr);
    EXPECT_EQ(displayState.spriteSheet, nullptr);
    // The destruction showed the cursor again and posted the quit message.
    EXPECT_EQ(pt::CursorDisplayCount(), 0);
    EXPECT_EQ(pt::DispatchWaitingMessages(), 0);
  }
}

TEST_F(DisplayStateTest, NoBitmapAtAllIsCodeSixWithThePaletteReleasedToo) {
  pt::ClearProgramResources();
  EXPECT_EQ(SetUpDisplay(window_), 0);
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  EXPECT_EQ(Host().MessageBoxes()[0].text, "DirectDraw Initializaition Failed!\nError Code is 6");
  const int paletteReleased = LogPosition("Release(palette)");
  // The check against 0 has to come first: a palette never released gives -1, which would pass the
  // comparison with the box's position.
  EXPECT_GE(paletteReleased, 0) << "the default palette was made and attached";
  EXPECT_LT(paletteReleased, LogPosition("MessageBoxA"));
  EXPECT_EQ(pt::LivePalettes(), 0);
}

// Without the resource, a FIFO (with no writer), a directory or a device
// named QUORVALIN in the working directory is no bitmap: the set-up fails at
// once with code 6, without waiting on it.
TEST_F(DisplayStateTest, ASheetNameThatIsNoFileIsNoBitmap) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorvalin_display_cwd_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The working directory belongs to the whole process, so it is kept here and put back before the
  // temporary directory is removed.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  // Each make is a lambda without captures, so it converts to a plain function pointer. It returns
  // nothing, as ASSERT_EQ requires, and a failed assertion leaves only the lambda.
  const struct {
    const char* name;
    void (*make)();
  } kinds[] = {
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("QUORVALIN", 0600), 0); }},
      {"a directory", [] { std::filesystem::create_directory("QUORVALIN"); }},
      {"a device", [] { std::filesystem::create_symlink("/dev/zero", "QUORVALIN"); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    pt::ClearProgramResources();
    window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    kind.make();
    // Opening a FIFO for reading normally blocks until a writer turns up, so a direct call could
    // hang the test. The helper makes the call and reports such a wait in neededAWriter.
    const auto setUp = CallOnFifoWithoutAWriter("QUORVALIN", [this] { return SetUpDisplay(window_); });
    EXPECT_FALSE(setUp.neededAWriter) << "the set-up waited on it";
    EXPECT_EQ(setUp.result, 0);
    ASSERT_EQ(Host().MessageBoxes().size(), 1u);
    EXPECT_EQ(Host().MessageBoxes()[0].text, "DirectDraw Initializaition Failed!\nError Code is 6");
    EXPECT_EQ(pt::FileOpenAttempts(), (std::vector<std::string>{"QUORVALIN", "QUORVALIN"}))
        << "the palette's look, then the sheet's";
    // The name must be free for the next kind, as mkfifo and create_symlink fail on one that
    // exists. For the device this removes the link, not its target.
    std::filesystem::remove("QUORVALIN");
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

TEST_F(DisplayStateTest, WithoutAPaletteTheSetUpStillSucceeds) {
  pt::AnswerDirectDrawCall("CreatePalette", DDERR_OUTOFMEMORY);
  EXPECT_EQ(SetUpDisplay(window_), 1);
  // A null palette is not an error for the set-up: it skips SetPalette and goes on to load the
  // sheet.
  EXPECT_EQ(displayState.palette, nullptr);
  EXPECT_NE(displayState.spriteSheet, nullptr);
  EXPECT_TRUE(pt::DirectDrawCalls("SetPalette").empty());
  EXPECT_TRUE(Host().MessageBoxes().empty());
}

// Attaching the palette, setting the sheet's colour key and the lock and
// unlock that wait on the new sheet never end the set-up, whatever their
// calls answer. The sheet is locked twice: by the colour key's probe, then
// by that wait, which asks again while the sheet is busy and unlocks
// whatever the lock gave, with nothing in between.
struct IgnoredResultCase {
  const char* name;
  const char* method;
  HRESULT answer;
  // The method gives the answer for count calls in a row, after skip calls have gone through
  // normally.
  int count;
  int skip;
  // The locks and unlocks expected on the sheet alone, with failed lock attempts counted as well.
  std::size_t locks;
  std::size_t unlocks;
};

TEST_F(DisplayStateTest, StepsWhoseResultsAreNotLookedAtNeverEndTheSetUp) {
  // For the busy sheet, skip 1 lets the probe's lock through, three locks answer busy and the next
  // succeeds: 1 + 3 + 1 = 5 locks, with 2 unlocks. A probe that cannot lock does not unlock, which
  // leaves 1 unlock; the wait unlocks even when its lock fails, so there the count stays 2.
  const IgnoredResultCase cases[] = {
      {"nothing goes wrong", nullptr, DD_OK, 0, 0, 2, 2},
      {"the palette is not attached", "SetPalette", DDERR_INVALIDOBJECT, 1, 0, 2, 2},
      {"the colour key is not set", "SetColorKey", DDERR_INVALIDPARAMS, 1, 0, 2, 2},
      {"the key's probe cannot lock", "Lock", DDERR_SURFACELOST, 1, 0, 2, 1},
      {"the wait finds the sheet busy three times", "Lock", DDERR_WASSTILLDRAWING, 3, 1, 5, 2},
      {"the wait cannot lock the sheet", "Lock", DDERR_SURFACELOST, 1, 1, 2, 2},
  };
  for (const IgnoredResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    if (c.method) pt::AnswerDirectDrawCall(c.method, c.answer, c.count, c.skip);

    EXPECT_EQ(SetUpDisplay(window_), 1);
    EXPECT_TRUE(Host().MessageBoxes().empty());
    ASSERT_NE(displayState.spriteSheet, nullptr);
    const int sheet = pt::SurfaceIdOf(displayState.spriteSheet);
    const auto calls = pt::DirectDrawCalls();
    std::size_t locks = 0, unlocks = 0;
    for (const auto& call : calls) {
      if (call.surface != sheet) continue;
      if (call.method == "Lock") {
        ++locks;
        EXPECT_EQ(call.flags, 0u) << "no wait flag";
        EXPECT_FALSE(call.hasRect) << "the whole surface";
      }
      unlocks += call.method == "Unlock";
    }
    EXPECT_EQ(locks, c.locks);
    EXPECT_EQ(unlocks, c.unlocks);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].method, std::string_view("Lock")) << "the wait on the sheet ends the set-up";
    EXPECT_EQ(calls.back().method, std::string_view("Unlock")) << "straight after its lock";
    EXPECT_EQ(calls.back().surface, sheet);
    // TearDown runs once, after the last case, so each case has to release its display before the
    // next one resets the platform.
    ReleaseDisplay();
  }
}

TEST_F(DisplayStateTest, TheSaverExitsWithZeroAfterAFailedSetUp) {
  pt::ResetPlatform();  // no saver window yet
  pt::SetFramePacing(false);
  pt::AnswerDirectDrawCall("SetDisplayMode", DDERR_INVALIDMODE);
  // WinMain takes its command tail as a writable char*, so it gets a string's own buffer instead
  // of a literal.
  std::string tail = "/s";
  EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, tail.data(), SW_SHOWDEFAULT), 0);
  ASSERT_EQ(Host().MessageBoxes().size(), 1u);
  EXPECT_EQ(Host().MessageBoxes()[0].text, "DirectDraw Initializaition Failed!\nError Code is 3");
  EXPECT_EQ(active, 0);
  EXPECT_EQ(pt::CursorDisplayCount(), 0);
}

TEST_F(DisplayStateTest, ReleaseGoesInOrderAndIsSafeToRepeat) {
  ReleaseDisplay();  // before any set-up: nothing
  EXPECT_TRUE(pt::DirectDrawCalls().empty());
  ASSERT_EQ(SetUpDisplay(window_), 1);
  // Drops the calls of the set-up, so that the list below holds only what ReleaseDisplay releases.
  pt::ClearCallLog();
  ReleaseDisplay();
  std::vector<std::string> releases;
  for (const std::string& entry : pt::CallLog())
    if (entry.rfind("Release(", 0) == 0) releases.push_back(entry.substr(0, entry.find(')') + 1));
  // The back buffer has no entry of its own: it is attached to the primary and goes with it, and
  // ReleaseDisplay only has to clear the pointer, which is checked below.
  EXPECT_EQ(releases, (std::vector<std::string>{"Release(primary)", "Release(video memory)", "Release(palette)",
                                                "Release(DirectDraw)"}));
  EXPECT_EQ(pt::LiveDirectDrawObjects(), 0);
  EXPECT_FALSE(Host().InExclusiveMode()) << "the desktop is given back";
  EXPECT_EQ(displayState.backBuffer, nullptr);
  pt::ClearCallLog();
  ReleaseDisplay();
  EXPECT_TRUE(pt::CallLog().empty());
}

struct RestoreCase {
  const char* name;
  int failingRestore;  // 0: none; 1: the primary's; 2: the sheet's
  bool bitmapGone;
  HRESULT expected;
  // How many Restore calls are expected. A failure stops the sequence at once, so a failing
  // primary gives 1 and a failing sheet 2. The third call belongs to reloading the picture and is
  // absent when the bitmap is gone, which still counts as DD_OK.
  std::size_t restores;
};

TEST_F(DisplayStateTest, RestoreSurfacesReportsTheFirstFailedRestore) {
  const RestoreCase cases[] = {
      {"both restored, sheet reloaded", 0, false, DD_OK, 3},
      {"the primary cannot be restored yet", 1, false, DDERR_WRONGMODE, 1},
      {"the sheet cannot be restored", 2, false, DDERR_WRONGMODE, 2},
      {"restored, but the bitmap is gone", 0, true, DD_OK, 2},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    ASSERT_EQ(SetUpDisplay(window_), 1);
    // The resources go only after the set-up, which needs the bitmap itself and would otherwise
    // end with code 6.
    if (c.bitmapGone) pt::ClearProgramResources();
    // The case number becomes a count of calls to let through: 1 gives skip 0 and hits the
    // primary, 2 gives skip 1 and hits the sheet.
    if (c.failingRestore) pt::AnswerDirectDrawCall("Restore", DDERR_WRONGMODE, 1, c.failingRestore - 1);
    // The set-up makes SetPalette and SetColorKey calls of its own, which would spoil the checks
    // below that none are made.
    pt::ClearDirectDrawCalls();
    EXPECT_EQ(RestoreSurfaces(), c.expected);
    const auto restores = pt::DirectDrawCalls("Restore");
    EXPECT_EQ(restores.size(), c.restores);
    if (!restores.empty()) {
      EXPECT_EQ(restores[0].surface, pt::SurfaceIdOf(displayState.primary));
    }
    EXPECT_TRUE(pt::DirectDrawCalls("SetPalette").empty()) << "the palette is not set again";
    EXPECT_TRUE(pt::DirectDrawCalls("SetColorKey").empty()) << "nor the colour key";
    ReleaseDisplay();
  }
}

TEST_F(DisplayStateTest, AfterARealLossTheSheetsPictureComesBack) {
  ASSERT_EQ(SetUpDisplay(window_), 1);
  const auto before = pt::SurfaceFrame(displayState.spriteSheet);
  ASSERT_TRUE(before.has_value());
  pt::LoseDisplay();
  // A failed attempt must leave the surfaces in a state from which a later call can still succeed,
  // as the one after the display's return does.
  EXPECT_NE(RestoreSurfaces(), DD_OK) << "not while the display is away";
  pt::BringDisplayBack();
  EXPECT_EQ(RestoreSurfaces(), DD_OK);
  const auto after = pt::SurfaceFrame(displayState.spriteSheet);
  ASSERT_TRUE(after.has_value());
  // Restore gives a lost surface its memory back but not its contents, so equal indices show that
  // the picture was really loaded again.
  EXPECT_EQ(after->indices, before->indices);
}

}  // namespace
}  // namespace saver_test
