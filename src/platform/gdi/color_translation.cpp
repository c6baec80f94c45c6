#include "gdi/color_translation.h"

namespace platform::gdi {
namespace {

bool PaletteAgrees(const DcPixels& source, const DcPixels& destination) {
  const auto& from = source.palette();
  const auto& to = destination.palette();
  if (!destination.indexed() || from.size() > to.size()) return false;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (!(from[i] == to[i])) return false;
  }
  return true;
}

}  // namespace

ColorTranslation::ColorTranslation(const DcPixels& source, const DcPixels& destination)
    : source_(source), destination_(destination) {
  // When the source's colour table agrees with the destination's palette
  // entry for entry, indices pass through unchanged (a repeated colour keeps
  // its own index). Indices past the source's colour table show black.
  if (!source.indexed() || !PaletteAgrees(source, destination)) return;
  const std::uint32_t black = destination.ValueForColor(RGB(0, 0, 0));
  for (std::size_t i = 0; i < byIndex_.size(); ++i) {
    byIndex_[i] = i < source.palette().size() ? static_cast<std::uint32_t>(i) : black;
  }
  known_.set();
}

std::uint32_t ColorTranslation::operator()(std::uint32_t sourceValue) {
  if (source_.indexed()) {
    const std::size_t index = sourceValue & 0xFFu;
    if (!known_[index]) {
      byIndex_[index] = destination_.ValueForColor(source_.ColorOfValue(static_cast<std::uint32_t>(index)));
      known_[index] = true;
    }
    return byIndex_[index];
  }
  const COLORREF color = source_.ColorOfValue(sourceValue);
  if (!destination_.indexed()) return destination_.ValueForColor(color);
  CacheSlot& slot = byColor_[(color ^ (color >> 12)) & 0xFFFu];
  if (slot.color != color) {
    slot.color = color;
    slot.value = destination_.ValueForColor(color);
  }
  return slot.value;
}

}  // namespace platform::gdi
