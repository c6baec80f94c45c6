/*
 * Joins argv into one line and finds where its first item ends; the quotes let a program path with
 * blanks be skipped whole, so "/opt/my saver" /s leaves /s.
 */
#include "startup/command_line.h"

namespace platform {
namespace {

// Zero is not a blank, so the skipping loop in CommandLineTail stops at the terminator.
bool IsBlank(unsigned char c) { return c >= 1 && c <= 0x20; }

bool NeedsQuotes(const char* item) {
  if (*item == '\0') return true;
  for (; *item; ++item) {
    if (IsBlank(static_cast<unsigned char>(*item))) return true;
  }
  return false;
}

}  // namespace

std::string BuildCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    // A null entry counts as empty and becomes a pair of quotes.
    const char* item = argv[i] ? argv[i] : "";
    if (i > 0) line += ' ';
    if (NeedsQuotes(item)) {
      line += '"';
      line += item;
      line += '"';
    } else {
      line += item;
    }
  }
  return line;
}

const char* CommandLineTail(const char* commandLine) {
  const auto* p = reinterpret_cast<const unsigned char*>(commandLine);
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p > 0x20) ++p;
  }
  while (IsBlank(*p)) ++p;
  return reinterpret_cast<const char*>(p);
}

}  // namespace platform
