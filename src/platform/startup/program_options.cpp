/*
 * Compares the first argument with three fixed spellings and prints the matching text to the given
 * stream. The match is exact and case-sensitive, so "--Help" or "--help=x" returns false with
 * nothing written, as does a missing argument.
 */
#include "startup/program_options.h"

#include <string_view>

namespace platform {
namespace {

// Written with fputs, so a percent sign added here would print as it stands. The doubled
// backslashes in the XScreenSaver line come out as single ones.
constexpr const char* kUsage =
    "Usage: quorvalin [/s | /c | /p]\n"
    "       quorvalin --root | -root\n"
    "       quorvalin [--root] --window-id ID\n"
    "\n"
    "A full-screen screen saver: thirty discs tumbling over black. On its own it\n"
    "covers every monitor until a key (but F10), a left or right click, moving the\n"
    "mouse or switching to another application ends it. It does not lock the\n"
    "screen: to lock, run it from XScreenSaver or xsecurelock.\n"
    "\n"
    "  /s, nothing         run the saver\n"
    "  /c                  show the information box (the saver has no options)\n"
    "  /p                  the preview request: refused, exits at once\n"
    "  --root, -root       draw in the window XSCREENSAVER_WINDOW names\n"
    "  --window-id ID      draw in the window ID (decimal or 0x...)\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "\n"
    "XScreenSaver: add this line to the programs list in ~/.xscreensaver:\n"
    "    \"Quorvalin\"  quorvalin --root  \\n\\\n"
    "xsecurelock: XSECURELOCK_SAVER=/usr/libexec/xscreensaver/quorvalin xsecurelock\n";

}  // namespace

bool AnswerProgramOption(int argc, const char* const* argv, std::FILE* out) {
  // The null test comes first because a string_view must not be built from a null pointer.
  if (argc < 2 || argv[1] == nullptr) return false;
  const std::string_view option(argv[1]);
  if (option == "--help" || option == "-h") {
    std::fputs(kUsage, out);
  } else if (option == "--version") {
    std::fprintf(out, "quorvalin %s\n", QUORVALIN_VERSION);
  } else {
    return false;
  }
  // Flushed so that the text has left the stream's buffer before the caller goes on to end the
  // program.
  std::fflush(out);
  return true;
}

}  // namespace platform
