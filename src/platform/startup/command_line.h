// The process's command line in the platform's form, and the tail of it that
// the start-up hands to WinMain.
#pragma once

#include <string>

namespace platform {

// The line rebuilt from argv: argv[0], then each argument, separated by one
// blank. An item that is empty or holds a blank (a code from 1 to 0x20) is
// put in double quotes. Double quotes inside an item are kept as they are,
// unescaped: the tail rule below only looks at the first item's quotes.
std::string BuildCommandLine(int argc, const char* const* argv);

// The tail: the line without its first item and the blanks after it.
//  - A line that begins with a double quote: the first item runs up to and
//    including the next double quote, or to the end when there is none.
//  - Otherwise it runs up to the first character of code 0x20 or below.
//  - Then every character of code 1 to 0x20 is skipped.
// Characters are taken as unsigned bytes, so bytes from 0x80 up belong to
// the item. No double-byte code page is in use, so a trail byte can never be
// taken for a quote. Returns a pointer into commandLine.
const char* CommandLineTail(const char* commandLine);

}  // namespace platform
