// The box's text as lines of code points: split where the X box split it,
// any bytes decoded to something drawable, and never more than a box shows.
#include "host/message_box/message_box_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform::message_box {
namespace {

// The expected lines are code points, already decoded and without their line ends.
struct LinesCase {
  const char* label;
  std::string text;
  std::vector<std::u32string> lines;
};
// Named by its label in test output, not as a dump of its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class Lines : public ::testing::TestWithParam<LinesCase> {};

// Both limits are far above any case here, so only the splitting shows. Cutting has its own test
// at the end.
TEST_P(Lines, SplitAtNewlines) { EXPECT_EQ(MessageBoxLines(GetParam().text, 100, 100), GetParam().lines); }

// An empty text is one empty line, not none, and a newline at the end opens another. A carriage
// return goes only when it stands right before a newline: "one\r\ntwo\r\n" gives three lines, the
// last one empty.
INSTANTIATE_TEST_SUITE_P(
    Box, Lines,
    ::testing::Values(LinesCase{"Empty", "", {U""}}, LinesCase{"OneLine", "one", {U"one"}},
                      LinesCase{"TwoLines", "one\ntwo", {U"one", U"two"}},
                      LinesCase{"WindowsLineEnds", "one\r\ntwo\r\n", {U"one", U"two", U""}},
                      LinesCase{"EmptyLineBetween", "one\n\ntwo", {U"one", U"", U"two"}},
                      LinesCase{"CarriageReturnInsideALineStays", "a\rb", {U"a\rb"}},
                      LinesCase{"TrailingNewlineIsAnEmptyLine", "one\n", {U"one", U""}},
                      LinesCase{"Utf8", "gr\xc3\xbc\xc3\x9f\n\xe2\x82\xac", {U"gr\u00fc\u00df", U"\u20ac"}}),
    [](const auto& info) { return std::string(info.param.label); });

struct DecodeCase {
  const char* label;
  std::string bytes;
  std::u32string decoded;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// A bad sequence costs one replacement for each of its bytes, not one for the whole: "a\xe2\x82"
// becomes the letter and two U+FFFD. A valid byte after a broken lead is kept, as the A after \xc3
// is.
TEST_P(Decode, ValidSequencesAsTheirCodeAndEveryOtherByteAsTheReplacement) {
  EXPECT_EQ(DecodeUtf8(GetParam().bytes, 100), GetParam().decoded);
}

// Some literals are split in two because a hex escape swallows every hex digit after it: "\x80b"
// would be one escape. The case with a zero byte gives its length, or the string would end at the
// zero.
INSTANTIATE_TEST_SUITE_P(
    Box, Decode,
    ::testing::Values(DecodeCase{"Ascii", "Ok 1.2", U"Ok 1.2"},
                      DecodeCase{"TwoThreeAndFourBytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600"},
                      DecodeCase{"HighestCodePoint", "\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
                      DecodeCase{"StrayContinuationByte", "a\x80" "b", U"a\uFFFDb"},
                      DecodeCase{"Latin1Byte", "caf\xe9", U"caf\uFFFD"},
                      DecodeCase{"TruncatedAtTheEnd", "a\xe2\x82", U"a\uFFFD\uFFFD"},
                      DecodeCase{"LeadFollowedByAscii", "\xc3" "A", U"\uFFFDA"},
                      DecodeCase{"Overlong", "\xc0\xaf", U"\uFFFD\uFFFD"},
                      DecodeCase{"OverlongThreeBytes", "\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD"},
                      DecodeCase{"Surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
                      DecodeCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      DecodeCase{"FiveByteLead", "\xf8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
                      DecodeCase{"ByteFF", "\xff", U"\uFFFD"},
                      DecodeCase{"ZeroInside", std::string("a\0b", 3), std::u32string(U"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.label); });

// 50 lines of 300 characters against limits of 7 and 20, so both cuts apply at once and each line
// keeps its first 20.
TEST(BoxText, ATextLongerThanABoxShowsIsCutInLinesAndCharacters) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::string(300, 'x') + "\n";
  const auto lines = MessageBoxLines(text, 7, 20);
  ASSERT_EQ(lines.size(), 7u);
  for (const auto& line : lines) EXPECT_EQ(line, std::u32string(20, U'x'));
  // The limit counts decoded characters: of 1000 bad bytes only five replacements come out.
  EXPECT_EQ(DecodeUtf8(std::string(1000, '\xff'), 5), std::u32string(5, U'\uFFFD'));
}

}  // namespace
}  // namespace platform::message_box
