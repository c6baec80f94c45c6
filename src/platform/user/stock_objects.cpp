#include "user/stock_objects.h"

#include <iterator>

#include "kernel/call_log.h"

namespace platform {
namespace {

struct StockBrush {
  COLORREF color;
  bool paints;
};

// Indexed by the platform's stock object numbers WHITE_BRUSH (0) to
// NULL_BRUSH (5). Their addresses are the handles.
StockBrush stockBrushes[] = {
    {RGB(255, 255, 255), true},  // WHITE_BRUSH
    {RGB(192, 192, 192), true},  // LTGRAY_BRUSH
    {RGB(128, 128, 128), true},  // GRAY_BRUSH
    {RGB(64, 64, 64), true},     // DKGRAY_BRUSH
    {RGB(0, 0, 0), true},        // BLACK_BRUSH
    {RGB(0, 0, 0), false},       // NULL_BRUSH
};

const StockBrush* FindStockBrush(HGDIOBJ object) {
  for (const StockBrush& brush : stockBrushes) {
    if (object == &brush) return &brush;
  }
  return nullptr;
}

}  // namespace

bool IsStockObject(HGDIOBJ object) { return object != nullptr && FindStockBrush(object) != nullptr; }

bool StockBrushColor(HGDIOBJ brush, COLORREF& color) {
  const StockBrush* stock = FindStockBrush(brush);
  if (!stock || !stock->paints) return false;
  color = stock->color;
  return true;
}

}  // namespace platform

// The stock brushes only; the stock pens, fonts and palette are not provided
// and give an empty handle.
HGDIOBJ WINAPI GetStockObject(int i) {
  platform::LoggedCall call("GetStockObject(%d)", i);
  if (i < 0 || i >= static_cast<int>(std::size(platform::stockBrushes))) return nullptr;
  return &platform::stockBrushes[i];
}
