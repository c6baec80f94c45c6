// The fixed list of sprite tables that the frame dump composes, one frame
// each. Every case is a short list of placements; the dump fills the rest of
// the thirty records with copies of the last placement, which draw the same
// pixels again over themselves and so change nothing.
#pragma once

#include <string>
#include <vector>

struct Placement {
  int x;
  int y;
  int frame;
};

struct FrameCase {
  std::string name;  // readable, unique, without spaces: the dump's record name
  std::vector<Placement> sprites;  // in table order, at least one
};

// The same list, in the same order, on every target: whole sprites (every
// frame 0..16), each clipped edge and corner down to one column or row, the
// empty and inverted rectangles at x = 639, -113, -114 and y = 479, -118,
// -119, overlaps in both orders, and a full table of thirty.
std::vector<FrameCase> FrameCases();
