// Injected answers (once, for a count, after skipping calls, on one surface
// or role) and the record of calls that tests read.
#include <stdexcept>
#include <string>
#include <vector>

#include "ddraw_test_support.h"

namespace ddraw_test {
namespace {

using namespace platform::testing;

// Besides the sheet, these tests need a second surface of another role, so that a rule tied to one
// surface or role can be seen to leave the other alone.
class Faults : public DirectDrawTest {
 protected:
  void SetUp() override {
    DirectDrawTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(SetUpDisplayAndSheet());
    other = MakeSurface(32, 32, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(other, nullptr);
  }

  // Eight copies in a row, alternating between the sheet and the other
  // surface as the destination; their answers.
  std::vector<HRESULT> EightCopies() {
    std::vector<HRESULT> answers;
    RECT area{0, 0, 4, 4};
    for (int i = 0; i < 8; ++i)
      answers.push_back((i % 2 == 0 ? sheet : other)->BltFast(0, 0, backBuffer, &area, DDBLTFAST_NOCOLORKEY));
    return answers;
  }

  IDirectDrawSurface* other = nullptr;
};

constexpr HRESULT kOk = DD_OK;
constexpr HRESULT kLost = DDERR_SURFACELOST;
constexpr HRESULT kBusy = DDERR_WASSTILLDRAWING;

TEST_F(Faults, RulesAnswerOnceForACountAfterSkippingAndOnOneSurface) {
  // The expected list has one answer per turn of EightCopies, so its positions 0, 2, 4 and 6
  // belong to the sheet.
  struct Case {
    const char* name;
    std::vector<DirectDrawFault> rules;
    bool onSheet;  // the first rule only applies to the sheet
    std::vector<HRESULT> expected;
  };
  // Builds a rule for any surface. The first `skip` matching calls go through, then `count` calls
  // get the result: rule(kLost, 1, 5) lets five calls pass and answers the sixth.
  auto rule = [](HRESULT result, int count, int skip = 0) {
    DirectDrawFault r;
    r.method = "BltFast";
    r.result = result;
    r.count = count;
    r.skip = skip;
    return r;
  };
  // With the rule tied to the sheet, only the sheet's calls use up its count, so turns 0 and 2 are
  // lost. With two rules, the second also counts the calls the first one answers: its skip goes on
  // call 1 and its single answer on call 2, hidden behind kBusy. If it counted only calls that
  // reached it, call 4 would be lost.
  for (Case c : std::vector<Case>{
           {"once", {rule(kLost, 1)}, false, {kLost, kOk, kOk, kOk, kOk, kOk, kOk, kOk}},
           {"three times", {rule(kBusy, 3)}, false, {kBusy, kBusy, kBusy, kOk, kOk, kOk, kOk, kOk}},
           {"the 6th call", {rule(kLost, 1, 5)}, false, {kOk, kOk, kOk, kOk, kOk, kLost, kOk, kOk}},
           {"every call from the 7th",
            {rule(E_FAIL, DirectDrawFault::kEveryCall, 6)},
            false,
            {kOk, kOk, kOk, kOk, kOk, kOk, E_FAIL, E_FAIL}},
           {"only on the sheet, twice", {rule(kLost, 2)}, true, {kLost, kOk, kLost, kOk, kOk, kOk, kOk, kOk}},
           {"the earlier rule wins, both count",
            {rule(kBusy, 2), rule(kLost, 1, 1)},
            false,
            {kBusy, kBusy, kOk, kOk, kOk, kOk, kOk, kOk}},
           {"another method's rule",
            {[] {
              DirectDrawFault r;
              r.method = "Blt";
              r.count = DirectDrawFault::kEveryCall;
              return r;
            }()},
            false,
            {kOk, kOk, kOk, kOk, kOk, kOk, kOk, kOk}},
       }) {
    SCOPED_TRACE(c.name);
    // A rule for every call never runs out, so without this it would reach into the next case.
    ClearDirectDrawFaults();
    // The case is a copy, which is why its rule can still be changed here.
    if (c.onSheet) c.rules[0].surface = sheet;
    for (const DirectDrawFault& r : c.rules) InjectDirectDrawFault(r);
    EXPECT_EQ(EightCopies(), c.expected);
  }
}

// A surface being created does not exist yet, so the role has to come from the capabilities in the
// description. The rule covers every call, but the plain off-screen request still succeeds, which
// shows that the role decides.
TEST_F(Faults, RulesCanNameARoleAndCreationIsMatchedByTheRoleAskedFor) {
  DirectDrawFault rule;
  rule.method = "CreateSurface";
  rule.result = DDERR_OUTOFMEMORY;
  rule.role = DirectDrawSurfaceRole::SystemMemory;
  rule.count = DirectDrawFault::kEveryCall;
  InjectDirectDrawFault(rule);
  HRESULT result = DD_OK;
  EXPECT_NE(MakeSurface(8, 8, DDSCAPS_OFFSCREENPLAIN, &result), nullptr);
  IDirectDrawSurface* refused = MakeSurface(8, 8, DDSCAPS_SYSTEMMEMORY, &result);
  EXPECT_EQ(result, DDERR_OUTOFMEMORY);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(Faults, AnAnsweredCallDoesNothingElse) {
  DDBLTFX fx = FillFx(9);
  // Answering with DD_OK separates the answer from the work: the caller sees success, yet the fill
  // with 9 must not reach the pixels.
  AnswerDirectDrawCall("Blt", DD_OK);
  ASSERT_EQ(backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(BackBufferFrame()->At(0, 0), 0) << "the answered fill drew nothing";

  const long long shown = PresentedFrameCount();
  AnswerDirectDrawCall("Flip", kBusy);
  EXPECT_EQ(primary->Flip(nullptr, 0), kBusy);
  EXPECT_EQ(PresentedFrameCount(), shown);

  const int surfaces = LiveSurfaces();
  AnswerDirectDrawCall("CreateSurface", DDERR_OUTOFVIDEOMEMORY);
  DDSURFACEDESC desc = OffscreenDesc(8, 8);
  // The pointer starts out non-null on purpose, so the null found afterwards must have been
  // written by the refused call.
  IDirectDrawSurface* made = sheet;
  EXPECT_EQ(directDraw->CreateSurface(&desc, &made, nullptr), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(LiveSurfaces(), surfaces);

  // The rule answers one call, on the sheet only. The primary's Restore comes first to show that a
  // call on another surface neither gets the answer nor uses it up.
  AnswerDirectDrawCall("Restore", DDERR_WRONGMODE, 1, 0, sheet);
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(sheet->Restore(), DDERR_WRONGMODE);

  // The fixture already holds a DirectDraw object. After the reset the live count can be expected
  // to be 0, so an object made by the refused creation would show.
  ResetPlatform();
  IDirectDraw* dd = nullptr;
  AnswerDirectDrawCall("DirectDrawCreate", E_FAIL);
  EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), E_FAIL);
  EXPECT_EQ(dd, nullptr);
  EXPECT_EQ(LiveDirectDrawObjects(), 0);
}

// A misspelt name would otherwise give a rule that never matches, and a test relying on it would
// pass without meeting its fault. Release is refused like the misspelling, and so is a count of
// -2.
TEST_F(Faults, RulesNameRealMethodsOnly) {
  EXPECT_THROW(AnswerDirectDrawCall("BltFastt", kLost), std::invalid_argument);
  EXPECT_THROW(AnswerDirectDrawCall("Release", kLost), std::invalid_argument);
  EXPECT_THROW(AnswerDirectDrawCall("Blt", kLost, -2), std::invalid_argument);
}

TEST_F(Faults, TheRecordTellsEachCallItsSurfaceArgumentsAndAnswer) {
  // The fixture's set-up has made calls of its own; they must go before positions in the record
  // mean anything.
  ClearDirectDrawCalls();
  DDBLTFX fx = FillFx(0);
  RECT cell{114, 119, 227, 237};
  // One answer after one skipped call: the copy to 100,100 is real and the copy to 7,8 is answered
  // as lost. The results are not checked at the calls because the record is expected to hold them.
  AnswerDirectDrawCall("BltFast", kLost, 1, 1);
  backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  backBuffer->BltFast(100, 100, sheet, &cell, DDBLTFAST_SRCCOLORKEY);
  backBuffer->BltFast(7, 8, sheet, &cell, DDBLTFAST_SRCCOLORKEY);
  primary->Flip(nullptr, 0);

  const std::vector<DirectDrawCall> calls = DirectDrawCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "Blt");
  // The id is looked up after the flip, so this holds only if ids belong to surface objects and
  // not to the pages they exchange.
  EXPECT_EQ(calls[0].surface, SurfaceIdOf(backBuffer));
  EXPECT_EQ(calls[0].role, DirectDrawSurfaceRole::BackBuffer);
  EXPECT_EQ(calls[0].flags, DWORD{DDBLT_COLORFILL});
  EXPECT_FALSE(calls[0].hasRect);
  EXPECT_EQ(calls[1].method, "BltFast");
  EXPECT_EQ(calls[1].source, SurfaceIdOf(sheet));
  EXPECT_EQ(calls[1].x, 100);
  EXPECT_EQ(calls[1].y, 100);
  // For BltFast the recorded rectangle is the one in the source, while x and y are the place in
  // the destination.
  EXPECT_TRUE(calls[1].hasRect);
  EXPECT_EQ(calls[1].rect.left, 114);
  EXPECT_EQ(calls[1].rect.bottom, 237);
  EXPECT_EQ(calls[1].result, DD_OK);
  EXPECT_FALSE(calls[1].injected);
  EXPECT_EQ(calls[2].result, kLost);
  EXPECT_TRUE(calls[2].injected);
  EXPECT_EQ(calls[3].method, "Flip");
  EXPECT_EQ(calls[3].role, DirectDrawSurfaceRole::Primary);
  // Filtering by name counts injected answers as well as real calls.
  EXPECT_EQ(DirectDrawCalls("BltFast").size(), 2u);

  ClearDirectDrawCalls();
  EXPECT_TRUE(DirectDrawCalls().empty());
  // Four calls follow, three fills and a flip. With room for two, the first two fills are dropped,
  // leaving the last fill and the flip.
  SetDirectDrawCallLimit(2);
  for (int i = 0; i < 3; ++i) backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  primary->Flip(nullptr, 0);
  ASSERT_EQ(DirectDrawCalls().size(), 2u) << "only the latest are kept";
  EXPECT_EQ(DirectDrawCalls().back().method, "Flip");
}

TEST_F(Faults, TheSharedCallLogShowsTheSetUpInOrder) {
  // The fixture's set-up ran with the log on from the reset.
  const std::vector<std::string>& log = CallLog();
  std::vector<std::string> ours;
  // The log is shared with other parts of the platform, so only entries with an opening bracket
  // and one of these DirectDraw names are kept, in their order.
  for (const std::string& entry : log)
    if (entry.find("(") != std::string::npos &&
        (entry.starts_with("DirectDraw") || entry.starts_with("SetCooperativeLevel") ||
         entry.starts_with("SetDisplayMode") || entry.starts_with("CreateSurface") ||
         entry.starts_with("GetAttachedSurface") || entry.starts_with("CreatePalette") ||
         entry.starts_with("SetPalette")))
      ours.push_back(entry);
  // The order is that of SetUpDisplayAndSheet, followed by this class's own surface: the video
  // memory entry is the sheet, the system memory one is `other`. Adding, dropping or moving a step
  // in the fixture changes this list.
  EXPECT_EQ(ours, (std::vector<std::string>{"DirectDrawCreate()=0x00000000", "SetCooperativeLevel(0x13)=0x00000000",
                                            "SetDisplayMode(640,480,8)=0x00000000", "CreateSurface(primary)=0x00000000",
                                            "GetAttachedSurface(primary)=0x00000000", "CreatePalette()=0x00000000",
                                            "SetPalette(primary)=0x00000000", "CreateSurface(video memory)=0x00000000",
                                            "CreateSurface(system memory)=0x00000000"}));
}

}  // namespace
}  // namespace ddraw_test
