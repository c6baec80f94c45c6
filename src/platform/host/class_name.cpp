/*
 * Walks both names in step, folding only A to Z, so bytes outside ASCII must match exactly.
 */
#include "host/class_name.h"

namespace platform {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameClassName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  // The loop ends at the first terminator, so a name that is merely a prefix of the other fails
  // here.
  return *a == *b;
}

}  // namespace platform
