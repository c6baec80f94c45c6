// With no font at all the box draws nothing, and the one line a host then
// writes says which box could not be shown.
#include "host/message_box/message_box.h"

#include "chosen_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace platform::message_box {
namespace {

using testing::ChosenFonts;

TEST(BoxWithoutFonts, NoPictureWhenFontconfigKnowsNoFont) {
  const ChosenFonts none({});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(DrawMessageBox("Some text", "A caption", MB_ICONEXCLAMATION, false).has_value());
  EXPECT_FALSE(DrawMessageBox("", "", 0, true).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "fontconfig or the box spoke on its own";
}

TEST(BoxWithoutFonts, NoPictureWhenTheFontsCannotBeDrawn) {
  // A folder whose only "font" FreeType cannot read.
  char dir[] = "/tmp/quorvalin-bad-font-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bad = std::string(dir) + "/broken.ttf";
  FILE* file = std::fopen(bad.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("this is no font", file);
  std::fclose(file);
  {
    const ChosenFonts broken({dir});
    EXPECT_FALSE(DrawMessageBox("Some text", "A caption", 0, false).has_value());
  }
  std::remove(bad.c_str());
  rmdir(dir);
}

TEST(BoxWithoutFonts, TheReportIsOneLineNamingTheCaptionPrintably) {
  ::testing::internal::CaptureStderr();
  ReportNoFontForMessageBox("DirectX Quorvalin");
  const std::string plain = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(plain, "quorvalin: no font to draw the message box \"DirectX Quorvalin\" with: it is not shown\n");

  ::testing::internal::CaptureStderr();
  ReportNoFontForMessageBox(("two\nlines\x1b[31m\xff" + std::string(500, 'x')).c_str());
  const std::string hostile = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(hostile.begin(), hostile.end(), '\n'), 1);
  EXPECT_EQ(hostile.back(), '\n');
  EXPECT_EQ(hostile.find('\x1b'), std::string::npos);
  EXPECT_NE(hostile.find("\"two?lines?[31m?xxx"), std::string::npos) << hostile;
  EXPECT_LT(hostile.size(), 200u);

  ::testing::internal::CaptureStderr();
  ReportNoFontForMessageBox(nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"\""), std::string::npos);
}

}  // namespace
}  // namespace platform::message_box
