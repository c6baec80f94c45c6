// The Linux program's own options: which command lines they are, and what
// they print.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/program_options.h"

namespace {

// What AnswerProgramOption wrote for the arguments after the program's
// name, and whether it answered.
struct Answer {
  bool answered = false;
  std::string text;
};

// The list is taken by value, so the program's name can be put in front as argv[0] without
// changing the caller's list.
Answer Ask(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "quorvalin");
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  Answer answer;
  answer.answered = platform::AnswerProgramOption(static_cast<int>(arguments.size()), arguments.data(), out);
  // The stream from open_memstream sets buffer and size reliably only on a flush or close, so it
  // is closed before they are read. The buffer then belongs to the caller, who frees it after the
  // copy.
  std::fclose(out);
  answer.text.assign(buffer, size);
  std::free(buffer);
  return answer;
}

// Only the first argument decides, and it must match as a whole word in the same case: --helpful,
// --HELP and -hx are left to the saver, as is --help after /s.
TEST(ProgramOptionsTest, HelpAndVersionAreAnsweredEverythingElseIsTheSaversCommandLine) {
  struct Case {
    const char* label;
    std::vector<const char*> arguments;
    const char* starts;  // nullptr: no answer, nothing written
  };
  // The --version row expects major version 1, so a change of that number needs this row changed
  // too.
  const Case cases[] = {
      {"--help", {"--help"}, "Usage: quorvalin"},
      {"-h", {"-h"}, "Usage: quorvalin"},
      {"--version", {"--version"}, "quorvalin 1."},
      {"only the first argument counts", {"--help", "/s"}, "Usage: quorvalin"},
      {"an option after a switch is the saver's", {"/s", "--help"}, nullptr},
      {"no arguments", {}, nullptr},
      {"the saver's switches", {"/s"}, nullptr},
      {"the configuration switch", {"/c"}, nullptr},
      {"--root", {"--root"}, nullptr},
      {"a longer word", {"--helpful"}, nullptr},
      {"another case", {"--HELP"}, nullptr},
      {"a single dash and more", {"-hx"}, nullptr},
      {"an empty argument", {""}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Answer answer = Ask(c.arguments);
    // A null start stands for no answer, so the one field gives both the expected result and the
    // expected text.
    EXPECT_EQ(answer.answered, c.starts != nullptr);
    if (c.starts == nullptr) {
      EXPECT_EQ(answer.text, "");
    } else {
      EXPECT_EQ(answer.text.rfind(c.starts, 0), 0u) << answer.text;
      EXPECT_EQ(answer.text.back(), '\n');
    }
  }
}

TEST(ProgramOptionsTest, TheUsageSaysHowToRunItFromTheLockersAndThatItDoesNotLock) {
  const std::string usage = Ask({"--help"}).text;
  // Looks for fragments, so the wording around them may change as long as each of these stays in
  // the usage.
  for (const char* part : {"does not lock", "~/.xscreensaver", "quorvalin --root", "XSECURELOCK_SAVER=", "/c", "/p",
                           "--window-id", "--version"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part << " missing from:\n" << usage;
  }
}

TEST(ProgramOptionsTest, TheVersionIsOneLine) {
  const std::string version = Ask({"--version"}).text;
  // QUORVALIN_VERSION has to be a string literal, as it is joined with its neighbours at compile
  // time. Comparing the whole text also rules out a second line.
  EXPECT_EQ(version, "quorvalin " QUORVALIN_VERSION "\n");
}

}  // namespace
