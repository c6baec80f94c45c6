// The command line rebuilt from argv, and the tail that WinMain receives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/command_line.h"

namespace {

using platform::BuildCommandLine;
using platform::CommandLineTail;

// The name ends at the closing quote if the line starts with a quote, otherwise at the first code
// up to 0x20; then the blanks are skipped. In "a b"c /p the quote ends the name and c is no blank,
// so the tail is c /p.
TEST(CommandLineTailTest, DropsTheFirstItemAndTheBlanksAfterIt) {
  struct Case {
    const char* label;
    std::string line;
    std::string tail;
  };
  // The rows with 0xA0 and 0xE9 need the bytes compared as unsigned: as signed chars they are
  // negative and would pass for codes below 0x20.
  const Case cases[] = {
      {"a plain name and a switch", "quorvalin.scr /s", "/s"},
      {"a quoted name with blanks", "\"C:\\Program Files\\quorvalin.scr\" /c:123", "/c:123"},
      {"a quoted name and no blank after it", "\"quorvalin\"/p 4242", "/p 4242"},
      {"text straight after the closing quote stays", "\"a b\"c /p", "c /p"},
      {"an empty quoted name", "\"\" /P", "/P"},
      {"an unterminated quote takes the whole line", "\"quorvalin /p", ""},
      {"the name alone", "quorvalin", ""},
      {"an empty line", "", ""},
      {"the name and blanks only", "quorvalin   \t ", ""},
      {"every code from 1 to 0x20 is a blank", "quorvalin \t\x01\x1f\x20/p", "/p"},
      {"any such code ends an unquoted name", "quorvalin\x01/c", "/c"},
      {"a line that begins with a blank has an empty name", "  /c", "/c"},
      {"bytes from 0x80 up belong to the name", "quorval\xE9n\xA0.scr /s", "/s"},
      {"bytes from 0x80 up are no blanks", "quorvalin \xA0/s", "\xA0/s"},
      {"blanks inside the tail stay", "q  /c  x ", "/c  x "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const char* tail = CommandLineTail(c.line.c_str());
    EXPECT_EQ(std::string(tail), c.tail);
    EXPECT_GE(tail, c.line.c_str());
    // The upper bound is included because an empty tail points at the terminating null of the
    // line.
    EXPECT_LE(tail, c.line.c_str() + c.line.size()) << "the tail points into the line";
  }
}

// An argument gets quotes when it is empty or holds a blank or a tab; others are joined as they
// are, with one blank between them.
TEST(CommandLineTest, RebuiltFromArgv) {
  struct Case {
    const char* label;
    std::vector<const char*> argv;
    std::string line;
    std::string tail;
  };
  const Case cases[] = {
      {"the program alone", {"./quorvalin"}, "./quorvalin", ""},
      {"one switch", {"./quorvalin", "/c:123"}, "./quorvalin /c:123", "/c:123"},
      {"several arguments", {"quorvalin", "/p", "4242"}, "quorvalin /p 4242", "/p 4242"},
      {"a program path with a blank", {"/opt/my saver/quorvalin", "/s"}, "\"/opt/my saver/quorvalin\" /s", "/s"},
      {"an argument with a tab", {"quorvalin", "a\tb"}, "quorvalin \"a\tb\"", "\"a\tb\""},
      {"an empty argument", {"quorvalin", ""}, "quorvalin \"\"", "\"\""},
      {"an empty program name", {""}, "\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // These argument lists have no null pointer at the end, so the count is what bounds the
    // reading.
    const std::string line = BuildCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(line, c.line);
    // The rebuilt line goes back through the tail function. Without its quotes, /opt/my
    // saver/quorvalin would be cut at the blank and the tail would start with saver/quorvalin.
    EXPECT_EQ(std::string(CommandLineTail(line.c_str())), c.tail);
  }
}

}  // namespace
