// The platform's rule for window class names, the one place it is written:
// USER applies it to the process's own classes and windows, the in-memory
// host to the classes it lists.
#pragma once

namespace platform {

// Whether two class names name the same class: they match without regard to
// ASCII case. Neither may be null.
bool SameClassName(const char* a, const char* b);

}  // namespace platform
