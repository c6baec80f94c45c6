// The Linux program's own options, answered before the saver sees its
// command line: a user who tries them in a terminal gets text, not a blank
// screen. Only the first argument counts, and only when it is exactly
//
//   --help, -h    a short usage: the switches, how to add the saver to
//                 XScreenSaver and xsecurelock, that it does not lock
//   --version     "quorvalin <version>"
//
// Every other command line keeps its meaning for the saver.
#pragma once

#include <cstdio>

namespace platform {

// Whether argv asks for one of these options; if so, its answer has been
// written to out, and the program ends with 0.
bool AnswerProgramOption(int argc, const char* const* argv, std::FILE* out);

}  // namespace platform
