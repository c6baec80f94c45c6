// What the platform answers where the saver's frames do not show it, written
// to the dump after the frames: the results of BltFast for the empty and
// inverted source rectangles the composition passes for sprites wholly off
// screen; what a palette keeps of entries 0 and 255 and of peFlags, with and
// without DDPCAPS_ALLOW256, at creation and through SetEntries; and the
// values a surface's device context chooses for colours (nearest-colour
// matching) when the primary shows the default 3-3-2 palette and when it has
// no palette at all (the display's own palette).
//
// Runs on the display SetUpDisplay built, after the frames; it leaves the
// primary with the display palette attached again.
#pragma once

#include "dump_file.h"

void DumpPlatformAnswers(DumpFile& dump);
