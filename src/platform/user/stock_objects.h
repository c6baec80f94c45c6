// The stock brushes that GetStockObject hands out. They belong to USER here
// because USER paints window backgrounds with them; GDI asks through this
// header whether a handle is one (DeleteObject leaves stock objects alone).
#pragma once

#include <windows.h>

namespace platform {

// Whether the handle is one of GetStockObject's objects.
bool IsStockObject(HGDIOBJ object);

// The colour a stock brush paints with; false for any other handle and for
// the hollow brush, which paints nothing.
bool StockBrushColor(HGDIOBJ brush, COLORREF& color);

}  // namespace platform
