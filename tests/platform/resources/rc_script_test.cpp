// rcembed's reading of resource scripts and its treatment of bitmap files.
#include "embed_source.h"
#include "rc_script.h"

#include <gtest/gtest.h>

namespace {

using rcembed::FindBitmapStatements;

// A name and file pair that the table rows can write as a braced literal. Equality covers both
// fields, so two vectors compare entry by entry, order included, and the stream operator makes a
// failed comparison print as "A <- a.bmp".
struct Found {
  std::string name, file;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& f) { return out << f.name << " <- " << f.file; }
};

// Drops the line number of each statement so that the tables compare name and file alone. Errors
// are not passed on, so a caller has to check them separately.
std::vector<Found> BitmapsIn(const std::string& script) {
  std::vector<Found> found;
  for (const auto& b : FindBitmapStatements(script).bitmaps) found.push_back({b.name, b.file});
  return found;
}

// Expected names are in the form the parser stores: letters in upper case, and a number as # with
// its leading zeros gone, so 007 becomes #7. A backslash in a path, single or doubled, becomes one
// forward slash. Statements within BEGIN and END or braces are skipped at any depth shown here,
// while the one under #if 0 is still taken, because conditions are not evaluated.
TEST(RcScript, TakesTopLevelBitmapStatementsOnly) {
  const struct {
    const char* label;
    const char* script;
    std::vector<Found> expected;
  } cases[] = {
      {"the saver's line", "QUORVALIN BITMAP \"quorvalin.bmp\"\n", {{"QUORVALIN", "quorvalin.bmp"}}},
      {"no final line break, CRLF, tabs", "\tA  BITMAP\t\"a.bmp\"\r\nB BITMAP \"b.bmp\"", {{"A", "a.bmp"}, {"B", "b.bmp"}}},
      {"names and the keyword in any case", "sheet bitmap \"s.bmp\"\n", {{"SHEET", "s.bmp"}}},
      {"a quoted name", "\"Sheet\" BITMAP \"s.bmp\"\n", {{"SHEET", "s.bmp"}}},
      {"numeric names", "101 BITMAP \"a.bmp\"\n007 BITMAP \"b.bmp\"\n", {{"#101", "a.bmp"}, {"#7", "b.bmp"}}},
      {"load and memory options", "A BITMAP PRELOAD moveable DISCARDABLE \"a.bmp\"\n", {{"A", "a.bmp"}}},
      {"an unquoted file name", "A BITMAP a.bmp\n", {{"A", "a.bmp"}}},
      {"Windows paths", "A BITMAP \"res\\\\a.bmp\"\nB BITMAP \"res\\b.bmp\"\n", {{"A", "res/a.bmp"}, {"B", "res/b.bmp"}}},
      {"a quote inside a name", "A BITMAP \"it\"\"s.bmp\"\n", {{"A", "it\"s.bmp"}}},
      {"line comments", "// X BITMAP \"x.bmp\"\nA BITMAP \"a.bmp\" // B BITMAP \"b.bmp\"\n", {{"A", "a.bmp"}}},
      {"block comments", "/* X BITMAP \"x.bmp\"\nY BITMAP \"y.bmp\" */ A BITMAP \"a.bmp\"\n", {{"A", "a.bmp"}}},
      {"comment markers inside strings", "A BITMAP \"a//b.bmp\"\n", {{"A", "a//b.bmp"}}},
      {"preprocessor lines", "#include \"x.h\"\n#define B BITMAP \"b.bmp\"\n#if 0\nA BITMAP \"a.bmp\"\n#endif\n",
       {{"A", "a.bmp"}}},
      {"other resource types", "I ICON \"i.ico\"\nC CURSOR \"c.cur\"\nBITMAP BITMAP \"b.bmp\"\n", {{"BITMAP", "b.bmp"}}},
      {"inside a string table",
       "STRINGTABLE\nBEGIN\n  1 \"x\"\n  X BITMAP \"x.bmp\"\nEND\nA BITMAP \"a.bmp\"\n",
       {{"A", "a.bmp"}}},
      {"inside nested version blocks and braces",
       "1 VERSIONINFO\n FILEVERSION 1,2,0,0\nBEGIN\n BLOCK \"S\"\n {\n  X BITMAP \"x.bmp\"\n }\n Y BITMAP \"y.bmp\"\nEND\n"
       "A BITMAP \"a.bmp\"\n",
       {{"A", "a.bmp"}}},
      {"BEGIN and END inside strings do not count",
       "STRINGTABLE\nBEGIN\n 1 \"END\"\nEND\nA BITMAP \"a.bmp\"\n", {{"A", "a.bmp"}}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto result = FindBitmapStatements(c.script);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(BitmapsIn(c.script), c.expected);
  }
}

// The rows miss the one file in four ways: no file, two files, an option word with no file after
// it, and a bare comma. Each must give one error and no bitmap.
TEST(RcScript, BitmapStatementsWithoutOneFileAreErrors) {
  for (const char* script : {"A BITMAP\n", "A BITMAP \"a.bmp\" \"b.bmp\"\n", "A BITMAP MOVEABLE\n", "A BITMAP ,\n"}) {
    SCOPED_TRACE(script);
    const auto result = FindBitmapStatements(script);
    EXPECT_TRUE(result.bitmaps.empty());
    ASSERT_EQ(result.errors.size(), 1u);
    // rfind with position 0 can match at the start alone, which makes this a prefix test.
    EXPECT_EQ(result.errors.front().rfind("line 1:", 0), 0u);
  }
}

TEST(RcScript, StatementsKeepTheirLineNumbers) {
  const auto result = FindBitmapStatements("/* one\ntwo */\n\nA BITMAP \"a.bmp\"\n");
  ASSERT_EQ(result.bitmaps.size(), 1u);
  EXPECT_EQ(result.bitmaps.front().line, 4);
}

TEST(RcEmbed, AResourceIsTheFileLessItsFileHeader) {
  // The file header is 14 bytes, here the two letters and 1 to 12. What remains are the four bytes
  // that start with 40.
  std::vector<std::uint8_t> file{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, 0, 0, 0};
  std::string why;
  const auto resource = rcembed::BitmapResourceBytes(file, why);
  ASSERT_TRUE(resource.has_value());
  EXPECT_EQ(*resource, (std::vector<std::uint8_t>{40, 0, 0, 0}));

  // The second row is 15 bytes long, so its swapped letters are the reason for refusal. The third
  // has the right letters but ends at byte 14, with nothing behind the header.
  const struct {
    const char* label;
    std::vector<std::uint8_t> bytes;
  } refused[] = {
      {"empty", {}},
      {"not BM", {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}},
      {"the file header only", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    // One string serves all rows; a reason left by the row before would let the last check pass.
    why.clear();
    EXPECT_FALSE(rcembed::BitmapResourceBytes(c.bytes, why).has_value());
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
