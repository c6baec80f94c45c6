// The box's text as the lines of characters it draws: bytes in, bounded
// lines of code points out, whatever the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::message_box {

// The bytes as UTF-8, each byte that starts no valid sequence (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, a value
// past U+10FFFF) as U+FFFD. At most maxChars code points: the rest is cut.
std::u32string DecodeUtf8(std::string_view bytes, std::size_t maxChars);

// The text as lines: split at '\n', a '\r' before it dropped (texts written
// for Windows end their lines with "\r\n"); an empty text is one empty line,
// and a text ending in '\n' ends in an empty line. At most maxLines lines of
// at most maxChars code points each: a box shows no more, so the rest is
// never decoded.
std::vector<std::u32string> MessageBoxLines(std::string_view text, std::size_t maxLines, std::size_t maxChars);

}  // namespace platform::message_box
