// With no font at all the box draws nothing, and the one line a host then
// writes says which box could not be shown.
#include "host/message_box/message_box.h"

#include "chosen_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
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

// fontconfig's cache still lists fonts whose files can no longer be read
// (replaced in place, which leaves the folder as it was): the box goes on to
// the next listed font, and with none left it has no font at all.
TEST(BoxWithoutFonts, AListedFontThatCannotBeReadGivesWayToTheNext) {
  char dir[] = "/tmp/quorvalin-spoilt-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  const std::vector<std::string> names = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (const std::string& name : names)
    std::filesystem::copy_file(std::string(testing::kDejaVuFolder) + "/" + name, folder + "/" + name);
  const auto spoil = [&](const std::string& name) {
    FILE* file = std::fopen((folder + "/" + name).c_str(), "r+");
    ASSERT_NE(file, nullptr);
    std::fputs("this is no font any more", file);
    std::fclose(file);
  };
  {
    const ChosenFonts copies({folder});
    ASSERT_TRUE(DrawMessageBox("Some text", "A caption", 0, false).has_value()) << "the copies cannot be drawn";
    spoil(names[0]);
    EXPECT_TRUE(DrawMessageBox("Some text", "A caption", 0, false).has_value()) << "no way past a spoilt font";
    spoil(names[1]);
    EXPECT_FALSE(DrawMessageBox("Some text", "A caption", 0, false).has_value());
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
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
