#include "frame_cases.h"

#include "anim/screen.h"
#include "anim/sprite_table.h"

namespace {

FrameCase One(std::string name, int x, int y, int frame) { return FrameCase{std::move(name), {{x, y, frame}}}; }

// Every animation frame once, on a 5 x 4 grid of 128 x 120 slots: each
// sprite whole, none touching another.
FrameCase AllFramesWhole() {
  FrameCase c{"whole.frames-0-16", {}};
  for (int frame = 0; frame < kFrameCount; ++frame) c.sprites.push_back({frame % 5 * 128, frame / 5 * 120, frame});
  return c;
}

// Thirty records spread over the whole range MoveSprites leaves positions
// in (-width..639, -height..479), every frame used; a fixed generator so both
// targets draw the same table.
FrameCase FullTable() {
  FrameCase c{"table.thirty", {}};
  unsigned state = 12345;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
  };
  for (int i = 0; i < kSpriteCount; ++i) {
    const int x = next(kScreenWidth + kFrameWidth) - kFrameWidth;
    const int y = next(kScreenHeight + kFrameHeight) - kFrameHeight;
    c.sprites.push_back({x, y, i % kFrameCount});
  }
  return c;
}

}  // namespace

std::vector<FrameCase> FrameCases() {
  std::vector<FrameCase> cases;
  cases.push_back(AllFramesWhole());
  cases.push_back(One("whole.at-0-0-frame-0", 0, 0, 0));
  cases.push_back(One("whole.at-100-100-frame-7", 100, 100, 7));
  cases.push_back(One("whole.x-525-last-unclipped", 525, 200, 2));
  cases.push_back(One("whole.y-360-last-unclipped", 300, 360, 8));

  // Left edge: the clip moves the rectangle's left; -113 leaves it empty,
  // -114 inverted.
  cases.push_back(One("left.x-minus-1", -1, 50, 1));
  cases.push_back(One("left.x-minus-50", -50, 0, 0));
  // The disc of every frame lies in the cell's columns 5..107 and rows
  // 8..109 at most: a strip nearer the cell's edge is all key and shows
  // nothing, so the last visible columns and rows are tried as well.
  cases.push_back(One("left.x-minus-107-last-disc-column", -107, 100, 0));
  cases.push_back(One("left.x-minus-112-one-column", -112, 100, 9));
  cases.push_back(One("left.x-minus-113-empty", -113, 100, 9));
  cases.push_back(One("left.x-minus-114-inverted", -114, 100, 9));
  // Right edge: from x = 526 on the right is pulled in; 639 leaves it empty.
  cases.push_back(One("right.x-526-clipped-by-0", 526, 10, 3));
  cases.push_back(One("right.x-600", 600, 0, 0));
  cases.push_back(One("right.x-633-first-disc-column", 633, 150, 0));
  cases.push_back(One("right.x-638-one-column", 638, 150, 10));
  cases.push_back(One("right.x-639-empty", 639, 150, 10));
  // Top edge.
  cases.push_back(One("top.y-minus-1", 20, -1, 4));
  cases.push_back(One("top.y-minus-30-frame-16", 200, -30, 16));
  cases.push_back(One("top.y-minus-109-last-disc-row", 250, -109, 0));
  cases.push_back(One("top.y-minus-117-one-row", 250, -117, 11));
  cases.push_back(One("top.y-minus-118-empty", 250, -118, 11));
  cases.push_back(One("top.y-minus-119-inverted", 250, -119, 11));
  // Bottom edge: from y = 361 on the bottom is pulled in; 479 leaves it empty.
  cases.push_back(One("bottom.y-361-clipped-by-0", 40, 361, 6));
  cases.push_back(One("bottom.y-400-x-minus-20-frame-5", -20, 400, 5));
  cases.push_back(One("bottom.y-470-first-disc-row", 330, 470, 8));
  cases.push_back(One("bottom.y-478-one-row", 330, 478, 12));
  cases.push_back(One("bottom.y-479-empty", 330, 479, 12));
  // Corners: two clips at once.
  cases.push_back(One("corner.top-left", -60, -60, 3));
  cases.push_back(One("corner.top-right", 560, -60, 14));
  cases.push_back(One("corner.bottom-left", -100, 400, 12));
  cases.push_back(One("corner.bottom-right", 600, 440, 9));
  cases.push_back(One("corner.bottom-right-one-pixel", 638, 478, 13));

  // Every empty and inverted rectangle in one table, then a whole sprite:
  // nothing but the last one may reach the page.
  cases.push_back(FrameCase{"empty.all-then-whole",
                            {{639, 0, 0},
                             {-113, 0, 1},
                             {-114, 0, 2},
                             {0, 479, 3},
                             {0, -118, 4},
                             {0, -119, 5},
                             {639, 479, 6},
                             {-114, -119, 7},
                             {639, -119, 8},
                             {-114, 479, 9},
                             {-113, -118, 15},
                             {200, 200, 1}}});
  cases.push_back(One("empty.wrapped-off-right-and-bottom", -114, -119, 0));

  // Overlaps: the later record covers the earlier one except where its
  // sheet pixels are the key.
  cases.push_back(FrameCase{"overlap.two", {{100, 100, 0}, {150, 130, 1}}});
  cases.push_back(FrameCase{"overlap.two-reversed", {{150, 130, 1}, {100, 100, 0}}});
  cases.push_back(FrameCase{"overlap.three-same-place", {{300, 200, 2}, {300, 200, 6}, {300, 200, 13}}});
  cases.push_back(FrameCase{"overlap.clipped-left", {{-40, 300, 6}, {-10, 320, 7}}});
  cases.push_back(FrameCase{"overlap.clipped-bottom-right", {{560, 400, 15}, {590, 420, 16}}});

  cases.push_back(FullTable());
  return cases;
}
