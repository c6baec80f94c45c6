// Both forms of the band comparison against the plainest one, column by
// column, on bands of every width up to a few steps of 32 and some much
// wider, and every height up to eight rows.
#include "host/picture/band_comparison.h"

#include "host/picture/vector_width.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform::desktop {
namespace {

using Compare = void (*)(const BandRows&, std::uint8_t*, std::uint8_t*);

TEST(BandComparison, EachFormMarksExactlyTheChangedColumnsAndRowsAndKeepsTheBand) {
  struct Form {
    const char* label;
    Compare compare;
  };
  std::vector<Form> forms = {{"SSE2", CompareBandSse2}};
  if (simd::ProcessorHasAvx2()) forms.push_back({"AVX2", CompareBandAvx2});
  std::mt19937 random(5);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.label);
    // Every small width, and wide ones that take more than one block of
    // columns along the rows.
    std::vector<int> widths;
    for (int width = 1; width <= 100; ++width) widths.push_back(width);
    for (int width : {2047, 2048, 2049, 2096, 4133}) widths.push_back(width);
    for (int width : widths) {
      for (int rows = 1; rows <= 8; ++rows) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(rows));
        const int pitch = width + 7;
        // One byte past the band on either side in both: never read as part
        // of it, never written.
        std::vector<std::uint8_t> now(static_cast<std::size_t>(pitch * rows + 2));
        for (auto& byte : now) byte = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> kept(static_cast<std::size_t>(width * rows + 2));
        for (int r = 0; r < rows; ++r)
          for (int x = 0; x < width; ++x) {
            // A few changes: single bytes, in any column and row.
            const std::uint8_t value = now[static_cast<std::size_t>(1 + r * pitch + x)];
            kept[static_cast<std::size_t>(1 + r * width + x)] =
                random() % 23 == 0 ? static_cast<std::uint8_t>(value ^ (1u << (random() % 8))) : value;
          }
        kept.front() = 0x11;
        kept.back() = 0x22;
        const std::vector<std::uint8_t> before = kept;
        const int cells = (width + 7) / 8;
        std::vector<std::uint8_t> columns(static_cast<std::size_t>(cells + 1), 0xEE);
        std::vector<std::uint8_t> changedRows(static_cast<std::size_t>(cells + 1), 0xEE);
        form.compare({now.data() + 1, pitch, kept.data() + 1, width, rows}, columns.data(), changedRows.data());
        for (int cell = 0; cell < cells; ++cell) {
          unsigned expectColumns = 0, expectRows = 0;
          for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 8 && cell * 8 + c < width; ++c) {
              const int x = cell * 8 + c;
              if (now[static_cast<std::size_t>(1 + r * pitch + x)] != before[static_cast<std::size_t>(1 + r * width + x)]) {
                expectColumns |= 1u << c;
                expectRows |= 1u << r;
              }
            }
          ASSERT_EQ(columns[static_cast<std::size_t>(cell)], expectColumns) << "columns of cell " << cell;
          ASSERT_EQ(changedRows[static_cast<std::size_t>(cell)], expectRows) << "rows of cell " << cell;
        }
        for (int r = 0; r < rows; ++r)
          for (int x = 0; x < width; ++x)
            ASSERT_EQ(kept[static_cast<std::size_t>(1 + r * width + x)], now[static_cast<std::size_t>(1 + r * pitch + x)])
                << "kept at " << x << "," << r;
        ASSERT_EQ(kept.front(), 0x11) << "written before the band";
        ASSERT_EQ(kept.back(), 0x22) << "written past the band";
      }
    }
  }
}

}  // namespace
}  // namespace platform::desktop
