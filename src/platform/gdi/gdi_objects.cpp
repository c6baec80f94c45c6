/*
 * Keeps bitmaps and device contexts in two maps within one shared table, keyed by the number
 * inside the handle. Adding an object draws a fresh key and returns it as a handle; finding and
 * removing turn the handle back into that key. The default bitmap lives among the others, marked
 * as stock, and is made when first asked for.
 */
#include "gdi/gdi_objects.h"

#include <cstdint>
#include <unordered_map>

namespace platform::gdi {
namespace {

// Handle values are serial numbers far from small integers and real
// addresses, tagged by kind, so a handle of one kind never finds the other.
constexpr std::uint64_t kHandleBase = sizeof(void*) >= 8 ? std::uint64_t{0x4744} << 32 : 0x47440000u;
constexpr std::uint64_t kBitmapTag = 1;
constexpr std::uint64_t kDcTag = 2;

struct Table {
  std::uint64_t nextSerial = 1;
  std::unordered_map<std::uintptr_t, BitmapObject> bitmaps;
  std::unordered_map<std::uintptr_t, DcObject> dcs;
  HBITMAP defaultBitmap = nullptr;
};

Table& Objects() {
  static Table table;
  return table;
}

// The shift leaves the low two bits for the tag: a bitmap with serial 1 gets base + 5, a DC with
// serial 2 gets base + 10.
std::uintptr_t NewKey(std::uint64_t tag) {
  const std::uint64_t serial = Objects().nextSerial++;
  return static_cast<std::uintptr_t>(kHandleBase + (serial << 2) + tag);
}

template <typename Handle>
std::uintptr_t KeyOf(Handle handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace

HBITMAP DefaultBitmap() {
  Table& table = Objects();
  // A null handle has key 0, which no object has, so the first call and the first one after
  // ClearGdiObjects both build the bitmap.
  if (!FindBitmap(table.defaultBitmap)) {
    auto mono = MakeBlankDib(1, 1, 1, false);
    mono->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    table.defaultBitmap = AddBitmap(std::move(*mono));
    FindBitmap(table.defaultBitmap)->stock = true;
  }
  return table.defaultBitmap;
}

HBITMAP AddBitmap(Dib dib) {
  const std::uintptr_t key = NewKey(kBitmapTag);
  Objects().bitmaps.emplace(key, BitmapObject{std::move(dib)});
  return reinterpret_cast<HBITMAP>(key);
}

// The pointer survives later additions, since unordered_map does not move its elements, but dies
// when this bitmap is removed or the table cleared.
BitmapObject* FindBitmap(HGDIOBJ handle) {
  auto& bitmaps = Objects().bitmaps;
  const auto found = bitmaps.find(KeyOf(handle));
  return found == bitmaps.end() ? nullptr : &found->second;
}

// A DC that still has the bitmap selected keeps the old handle, which then finds nothing.
void RemoveBitmap(HGDIOBJ handle) { Objects().bitmaps.erase(KeyOf(handle)); }

HDC AddDc(DcObject dc) {
  const std::uintptr_t key = NewKey(kDcTag);
  Objects().dcs.emplace(key, dc);
  return reinterpret_cast<HDC>(key);
}

DcObject* FindDc(HDC handle) {
  auto& dcs = Objects().dcs;
  const auto found = dcs.find(KeyOf(handle));
  return found == dcs.end() ? nullptr : &found->second;
}

void RemoveDc(HDC handle) { Objects().dcs.erase(KeyOf(handle)); }

int CountLiveBitmaps() {
  int count = 0;
  for (const auto& [key, bitmap] : Objects().bitmaps) count += bitmap.stock ? 0 : 1;
  return count;
}

int CountLiveDcs() { return static_cast<int>(Objects().dcs.size()); }

const char* BitmapKindName(HGDIOBJ handle) {
  const BitmapObject* bitmap = FindBitmap(handle);
  if (!bitmap) return "none";
  return bitmap->stock ? "default bitmap" : "bitmap";
}

// The serial counter is deliberately left running: restarting it would let old handles match new
// objects.
void ClearGdiObjects() {
  Table& table = Objects();
  table.bitmaps.clear();
  table.dcs.clear();
  table.defaultBitmap = nullptr;
}

}  // namespace platform::gdi
