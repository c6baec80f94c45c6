// Composition of one displayed frame from the sprite table.
#pragma once

// Clears the back buffer to index 0, copies each sprite's current cell from
// the sprite sheet with the sheet's colour key, in table order, clipped to
// the screen by the sprite's own position, and flips the primary surface.
//
// Each cell is drawn 113 x 118: the source rectangle's right and bottom are
// exclusive, so the last column and row of every cell, and screen column 639
// and row 479, are never drawn.
//
// Results, per call: 0 goes on; DDERR_WASSTILLDRAWING repeats the same call at
// once, without limit; DDERR_SURFACELOST hands over to RestoreSurfaces, after
// which the clear drops the frame, a sprite goes on with the next one if the
// restore succeeded (else the frame is dropped), and the flip returns; any
// other failure drops the frame at the clear, skips the sprite, or ends the
// flip.
//
// Called only by UpdateFrame, while active is set, so the whole display state
// is present. Keeps no state and writes nothing into the sprite table.
void ComposeFrame();
