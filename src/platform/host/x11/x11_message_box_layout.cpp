/*
 * Turns a text and its font measurements into the box's pixel geometry, without any call to X.
 * MessageBoxLines cuts the text into lines, and LayOutMessageBox sizes the box around those lines,
 * the icon and the button, from the top down. The size is limited to the screen before the button
 * is placed, so the button's position follows from the final size.
 */
#include "host/x11/x11_message_box_layout.h"

#include <algorithm>

namespace platform::x11 {
namespace {

constexpr int kPadding = 14;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
// Without a font the button keeps a size a hand can hit.
constexpr int kButtonMinWidth = 80;
constexpr int kButtonMinHeight = 24;
constexpr int kButtonTextMargin = 8;
constexpr int kMinWidth = 200;

int WidthOf(const MessageBoxFont& font, std::string_view text) {
  return font.widthOf ? std::max(0, font.widthOf(text)) : 0;
}

}  // namespace

std::vector<std::string> MessageBoxLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // What follows the last '\n' is a line too, so an empty text gives one empty line, and "a\n"
    // gives "a" and an empty one.
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

MessageBoxLayout LayOutMessageBox(const std::vector<std::string>& lines, bool withIcon,
                                  const MessageBoxFont& font, int maxWidth, int maxHeight) {
  MessageBoxLayout layout;
  layout.lineHeight = std::max(0, font.ascent) + std::max(0, font.descent);
  int textWidth = 0;
  for (const std::string& line : lines) textWidth = std::max(textWidth, WidthOf(font, line));
  const int textHeight = layout.lineHeight * static_cast<int>(lines.size());

  const int iconSpace = withIcon ? kIconSize + kIconGap : 0;
  layout.textX = kPadding + iconSpace;
  const int bodyHeight = std::max(textHeight, withIcon ? kIconSize : 0);
  if (withIcon) layout.icon = {kPadding, kPadding, kIconSize, kIconSize};
  // A single line sits level with the icon's middle rather than its top.
  const int textTop = kPadding + std::max(0, (bodyHeight - textHeight) / 2);
  // With an icon and one line of ascent 12 and descent 3, the text starts at 14 + (32 - 15) / 2 =
  // 22 and its baseline is at 34.
  layout.firstBaseline = textTop + std::max(0, font.ascent);

  const int buttonWidth = std::max(kButtonMinWidth, WidthOf(font, "OK") + 2 * kButtonTextMargin);
  const int buttonHeight = std::max(kButtonMinHeight, layout.lineHeight + kButtonTextMargin);

  layout.width = std::max({kMinWidth, layout.textX + textWidth + kPadding, buttonWidth + 2 * kPadding});
  layout.height = kPadding + bodyHeight + kPadding + buttonHeight + kPadding;
  // A text larger than the screen is cut rather than pushing the button off it.
  if (maxWidth > 0) layout.width = std::min(layout.width, maxWidth);
  if (maxHeight > 0) layout.height = std::min(layout.height, maxHeight);

  // Measured up from the bottom edge, so a box cut to the screen's height gives up room for text
  // rather than its button.
  layout.button = {(layout.width - buttonWidth) / 2, layout.height - kPadding - buttonHeight, buttonWidth,
                   buttonHeight};
  return layout;
}

}  // namespace platform::x11
