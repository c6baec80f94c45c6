/*
 * Turns raw bytes into bounded lines of code points for drawing. MessageBoxLines cuts the text at
 * line ends while it is still bytes, then decodes each piece by itself, so a broken sequence can't
 * swallow a line break.
 */
#include "host/message_box/message_box_text.h"

namespace platform::message_box {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point of the valid sequence at the start of bytes and its
// length, or 0 as the length when none starts there.
std::size_t SequenceAt(std::string_view bytes, char32_t& code) {
  // Reads the first byte unchecked, so bytes must not be empty; DecodeUtf8's loop condition sees
  // to that.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // below it the sequence is overlong
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  code = value;
  return length;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view bytes, std::size_t maxChars) {
  std::u32string out;
  while (!bytes.empty() && out.size() < maxChars) {
    char32_t code = 0;
    const std::size_t length = SequenceAt(bytes, code);
    out.push_back(length == 0 ? kReplacement : code);
    // A bad start skips one byte only, so decoding picks up at the next good one: E2 82 41 gives
    // two replacements, then 'A'.
    bytes.remove_prefix(length == 0 ? 1 : length);
  }
  return out;
}

std::vector<std::u32string> MessageBoxLines(std::string_view text, std::size_t maxLines, std::size_t maxChars) {
  std::vector<std::u32string> lines;
  while (lines.size() < maxLines) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(DecodeUtf8(line, maxChars));
    // Must precede the removal below: npos + 1 wraps to 0, and the same last line would repeat up
    // to maxLines.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace platform::message_box
