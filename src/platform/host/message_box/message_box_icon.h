// The icon a box's style asks for (MB_ICONHAND, MB_ICONEXCLAMATION,
// MB_ICONASTERISK, MB_ICONQUESTION): a round mark drawn with antialiased
// edges.
#pragma once

#include "host/message_box/message_box_canvas.h"
#include "host/message_box/message_box_font.h"

#include <windows.h>

namespace platform::message_box {

// Whether a box of this style shows an icon.
bool MessageBoxHasIcon(UINT style);

// The style's icon in area (a square); the question mark is the font's.
void PaintMessageBoxIcon(Canvas& canvas, const BoxRect& area, UINT style, MessageBoxFont& font);

}  // namespace platform::message_box
