// The platform's modal message box as a picture the host shows, drawn by the
// layer itself (fontconfig finds a font, FreeType draws it), so that every
// host draws the same box without fonts of its display's own (Wayland has
// none) and without starting any dialog program. The host makes a window of
// the picture's size, puts the pixels in it, feeds the answer rule the
// input of that window and draws again when the button changes.
//
// The picture, top to bottom: the caption on a title strip (drawn inside the
// box, since a Wayland toplevel may have no title bar; an X host still titles
// its window with the caption), the icon of the style beside the text's
// lines (split at '\n', a '\r' before it dropped, never wrapped), and one OK
// button centred at the bottom.
#pragma once

#include "host/host.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace platform::message_box {

struct MessageBoxPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height of 0x00RRGGBB, rows top-down
  RECT okButton{};                    // in box coordinates; right and bottom excluded
};

// The box's face, most of the picture: a window's background until the
// picture is in it.
constexpr std::uint32_t kMessageBoxFace = 0xe4e4e4;

// The largest box: a text that needs more is cut at the right and at the
// bottom, and the OK button stays whole inside the box.
constexpr int kMaxBoxWidth = 1024;
constexpr int kMaxBoxHeight = 768;
constexpr int kMinBoxWidth = 160;
constexpr int kMinBoxHeight = 96;

// The box for this text, caption and style (MB_ICON* picks the icon), its
// button drawn held down when okPressed. Any bytes are accepted: null is
// taken as "", UTF-8 is decoded and each byte that is not part of a valid
// sequence shows as U+FFFD; lines are never wider or more than the box can
// show, so the work and the picture stay bounded whatever the text. The box
// is at most maxWidth x maxHeight (a host passes its screen's size), and
// never more than kMaxBoxWidth x kMaxBoxHeight (0 or less: those limits) nor
// less than kMinBoxWidth x kMinBoxHeight, which hold the strip and the
// button. Nothing when no font at all can be found.
std::optional<MessageBoxPicture> DrawMessageBox(const char* text, const char* caption, UINT style, bool okPressed,
                                                int maxWidth = kMaxBoxWidth, int maxHeight = kMaxBoxHeight);

// How the box answers its input, one event at a time, in box coordinates
// (the event's window is not looked at). An answer is the release of a key
// or button pressed in the box, so a key held down as the box appears, or a
// press that slides off the button, does not answer it:
// - KeyDown of VK_RETURN (either Enter), VK_ESCAPE or VK_SPACE arms that
//   key; its KeyUp (same key code, scan code and extended flag) answers IDOK;
// - ButtonDown of the left button inside okButton holds the button down;
//   ButtonUp of the left button inside okButton then answers IDOK, outside
//   it lets the button up again;
// - CloseRequest (the desktop's close button) answers IDOK;
// - every other event leaves the box as it is.
class MessageBoxAnswerRule {
 public:
  // IDOK when this event answers the box, else 0.
  int Take(const MessageBoxPicture& picture, const InputEvent& event);
  // Whether the button shows held down now: draw with this as okPressed
  // whenever it changes.
  bool OkPressed() const { return buttonDown_; }

 private:
  UINT armedKey_ = 0;
  UINT armedScanCode_ = 0;
  bool armedExtended_ = false;
  bool buttonDown_ = false;
};

// The box belongs to this program: the focus it takes from our windows and
// gives back is no switch to another application. Drops the focus changes
// among the events after the first `before`, those that came while it
// showed.
void DropFocusChangesAfter(std::deque<InputEvent>& pending, std::size_t before);

// The one line a host writes on stderr when DrawMessageBox found no font:
// the box is then not shown, and the host answers 0.
void ReportNoFontForMessageBox(const char* caption);

}  // namespace platform::message_box
