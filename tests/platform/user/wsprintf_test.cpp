// wsprintfA over the subset it documents.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform_testing.h"

namespace {

// Holds the result of a call, not its arguments: these differ in type and number, so Format makes
// the call while the table is being built.
struct Case {
  const char* label;
  std::string written;
  int count;
  std::string expected;
};

template <typename... Args>
Case Format(const char* label, const std::string& expected, const char* format, Args... args) {
  char buffer[1100];
  // Filled with a visible character so that zeros already in the buffer cannot stand in for a
  // missing end of the string.
  std::fill(std::begin(buffer), std::end(buffer), '#');
  const int count = wsprintfA(buffer, format, args...);
  return {label, std::string(buffer), count, expected};
}

TEST(WsprintfTest, FormatsTheDocumentedSubset) {
  // In "%05d" the sign counts towards the width: -42 becomes a minus and four digits, five columns
  // in all. An unknown conversion loses its percent sign and keeps its letter, and a percent sign
  // at the end vanishes.
  const Case cases[] = {
      Format("plain text", "no conversions", "no conversions"),
      Format("the saver's failure text", "DirectDraw Initializaition Failed!\nError Code is 4",
             "DirectDraw Initializaition Failed!\nError Code is %d", 4),
      Format("%i", "-17", "%i", -17),
      Format("the smallest int", "-2147483648", "%d", INT_MIN),
      Format("%u of a negative", "4294967295", "%u", -1),
      Format("hex", "ff FF", "%x %X", 255u, 255u),
      Format("string and char", "abc-Z", "%s-%c", "abc", 'Z'),
      Format("null string", "(null)", "%s", static_cast<const char*>(nullptr)),
      Format("percent", "100%", "100%%"),
      Format("width", "   42", "%5d", 42),
      Format("zero padding after the sign", "-0042", "%05d", -42),
      Format("left aligned wins over zeros", "42   |", "%-05d|", 42),
      Format("text is padded with blanks", "  ab|ab  |", "%4s|%-4s|", "ab", "ab"),
      Format("width smaller than the value", "123456", "%2d", 123456),
      Format("'l' is the platform's 32 bits", "-5 7 1f", "%ld %lu %lx", -5, 7u, 31u),
      Format("zero-padded hex", "0000beef", "%08x", 0xBEEFu),
      Format("a conversion outside the subset", "q", "%q"),
      Format("a lone percent at the end", "50", "50%"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.written, c.expected);
    // The returned count leaves out the terminating zero.
    EXPECT_EQ(c.count, static_cast<int>(c.expected.size()));
  }
}

TEST(WsprintfTest, WritesAtMost1024BytesWithTheZero) {
  const std::string longText(2000, 'x');
  // Larger than the text, so a write past the limit would land inside the buffer, where the check
  // can see it.
  char buffer[2100];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
  EXPECT_EQ(std::string(buffer), std::string(1023, 'x'));
  // 1023 characters and the zero fill indexes 0 to 1023, so 1024 is the first byte that must be
  // untouched.
  EXPECT_EQ(buffer[1024], '#') << "nothing written past the limit";

  // The full field would be 2999 blanks and then the digit, so the cut leaves blanks alone.
  EXPECT_EQ(wsprintfA(buffer, "%3000d", 1), 1023) << "a wide field is cut at the limit too";
  EXPECT_EQ(buffer[1023], '\0');
}

}  // namespace
