/*
 * Works out a message box's geometry from measured sizes, with no drawing. The strip, body and
 * button are stacked to find the wanted size, which is then clamped to the limits. The button is
 * placed from the clamped bottom edge, and the text gets what remains between strip and button, so
 * a short box loses lines rather than its button.
 */
#include "host/message_box/message_box_layout.h"

#include "host/message_box/message_box.h"

#include <algorithm>

namespace platform::message_box {
namespace {

constexpr int kPadding = 14;
constexpr int kStripPadding = 5;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonMinWidth = 80;
constexpr int kButtonMinHeight = 24;
constexpr int kButtonTextMargin = 8;
// Lines stop this far above the button.
constexpr int kButtonClearance = 4;
constexpr int kMinWidth = 200;

}  // namespace

MessageBoxLayout LayOutMessageBox(const std::vector<int>& lineWidths, int captionWidth, int okWidth,
                                  bool withIcon, const LineMetrics& metrics, int maxWidth, int maxHeight) {
  MessageBoxLayout layout;
  const int ascent = std::max(0, metrics.ascent);
  // At least 1, since the count of fitting lines divides by it.
  layout.lineHeight = std::max(1, ascent + std::max(0, metrics.descent));
  int textWidth = 0;
  for (const int width : lineWidths) textWidth = std::max(textWidth, width);
  const int lineCount = static_cast<int>(lineWidths.size());
  // The lines beyond any box's height count no further: the box is cut there anyway.
  const int textHeight = layout.lineHeight * std::min(lineCount, kMaxBoxHeight);

  const int stripHeight = layout.lineHeight + 2 * kStripPadding;
  const int iconSpace = withIcon ? kIconSize + kIconGap : 0;
  const int bodyTop = stripHeight + kPadding;
  // The taller of text and icon sets the body. With ascent 10, descent 3, one line and an icon,
  // the body starts at 37 and is 32 high, so the baseline is 37 + 9 + 10 = 56.
  const int bodyHeight = std::max(textHeight, withIcon ? kIconSize : 0);
  layout.textX = kPadding + iconSpace;
  if (withIcon) layout.icon = {kPadding, bodyTop, kIconSize, kIconSize};
  // A single line sits level with the icon's middle rather than its top.
  layout.firstBaseline = bodyTop + std::max(0, (bodyHeight - textHeight) / 2) + ascent;

  const int buttonWidth = std::max(kButtonMinWidth, okWidth + 2 * kButtonTextMargin);
  const int buttonHeight = std::max(kButtonMinHeight, layout.lineHeight + kButtonTextMargin);

  // Summed as long so that a very wide line can't overflow int before the clamp. kMinWidth is only
  // a wish here: a smaller maximum still wins below.
  const long wanted = std::max({static_cast<long>(kMinWidth), static_cast<long>(layout.textX) + textWidth + kPadding,
                                static_cast<long>(buttonWidth) + 2 * kPadding,
                                static_cast<long>(kPadding) + std::max(0, captionWidth) + kPadding});
  const long tall = static_cast<long>(bodyTop) + bodyHeight + kPadding + buttonHeight + kPadding;
  // A text larger than the box may be is cut rather than pushing the button out of it.
  const int widest = std::clamp(maxWidth, kMinBoxWidth, kMaxBoxWidth);
  const int tallest = std::clamp(maxHeight, kMinBoxHeight, kMaxBoxHeight);
  layout.width = static_cast<int>(std::clamp(wanted, static_cast<long>(kMinBoxWidth), static_cast<long>(widest)));
  layout.height = static_cast<int>(std::clamp(tall, static_cast<long>(kMinBoxHeight), static_cast<long>(tallest)));

  layout.strip = {0, 0, layout.width, stripHeight};
  layout.captionX = kPadding;
  layout.captionBaseline = kStripPadding + ascent;
  layout.button = {(layout.width - buttonWidth) / 2, layout.height - kPadding - buttonHeight, buttonWidth,
                   buttonHeight};
  const int textBottom = layout.button.y - kButtonClearance;
  // One pixel is left free at each side for the frame.
  layout.textArea = BoxRect{1, stripHeight, layout.width - 2, textBottom - stripHeight}.Within({0, 0, layout.width, layout.height});
  const int descent = layout.lineHeight - ascent;
  // The test must come first: division rounds toward zero, so a first line slightly too low would
  // still count as 1. With baseline 56, descent 3 and the text's bottom at 79, 1 + 20 / 13 gives
  // room for 2 lines.
  const int fit = layout.firstBaseline + descent > textBottom
                      ? 0
                      : 1 + (textBottom - (layout.firstBaseline + descent)) / layout.lineHeight;
  layout.shownLines = std::min(lineCount, fit);
  return layout;
}

}  // namespace platform::message_box
