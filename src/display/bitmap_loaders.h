// Turning a named bitmap into what the display needs: a surface holding the
// picture, a palette from its colour table, and a source colour key.
//
// Every loader looks the name up first among the bitmap resources of the
// saver's own module and, only when there is no such resource, as a file
// whose path is exactly the name. The caller owns every surface and palette
// returned.
#pragma once

#include <ddraw.h>

// A new off-screen surface holding the picture, at the bitmap's own size when
// width and height are 0 (else scaled to them while loading). Made in video
// memory, or with one more try in system memory. None when the bitmap is
// missing or no surface can be made; a surface whose copy failed is still
// returned.
IDirectDrawSurface* CreateSurfaceFromBitmap(IDirectDraw* directDraw, const char* name, int width, int height);

// Copies the named picture again into a surface that has lost its contents.
// The copy's result, or E_FAIL when the bitmap cannot be loaded.
HRESULT ReloadBitmapIntoSurface(IDirectDrawSurface* surface, const char* name);

// Stretches the bitmap's rectangle (left, top, width, height; a width or
// height of 0 means the bitmap's own) over the whole surface, by colour:
// each surface pixel receives the display's value for the colour of its
// bitmap pixel. Restores the surface first. E_FAIL without a bitmap (tested
// first) or a surface; the failure of GetSurfaceDesc or GetDC when either
// fails, the surface then left as it was; else DD_OK. The bitmap stays the
// caller's.
HRESULT CopyBitmapToSurface(IDirectDrawSurface* surface, HBITMAP bitmap, int left, int top, int width, int height);

// A new 256-entry palette: the default 3-3-2 palette with the bitmap's colour
// table over its first entries. From a resource (header of 40 bytes or more,
// peFlags 0) or else from a file (colour table always read from offset 54;
// red and blue exchanged only in the first n entries, and only for a 40-byte
// header; the reserved bytes kept in peFlags). No name, or no such bitmap:
// the default palette. None when the palette cannot be created.
IDirectDrawPalette* LoadPaletteFromBitmap(IDirectDraw* directDraw, const char* name);

// The surface's raw pixel value for the colour, found by writing the colour
// to pixel (0, 0) through the surface's device context and reading it back
// through a lock; pixel (0, 0) is put back afterwards. With CLR_INVALID
// nothing is written and the value of pixel (0, 0) is returned. CLR_INVALID
// when the surface cannot be locked.
DWORD MatchColorToSurface(IDirectDrawSurface* surface, COLORREF color);

// Makes the surface's value for the colour its source colour key, one exact
// value (low = high). The result of SetColorKey.
HRESULT SetSourceColorKey(IDirectDrawSurface* surface, COLORREF color);
