#include "host/message_box/message_box.h"

#include <cstdio>
#include <string>

namespace platform::message_box {

void ReportNoFontForMessageBox(const char* caption) {
  // The caption fit for one line of a terminal: control bytes and bytes
  // from 0x7F up as '?', at most 64 of them.
  std::string shown;
  for (const char* c = caption != nullptr ? caption : ""; *c != '\0' && shown.size() < 64; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    shown += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
  std::fprintf(stderr, "quorvalin: no font to draw the message box \"%s\" with: it is not shown\n", shown.c_str());
}

}  // namespace platform::message_box
