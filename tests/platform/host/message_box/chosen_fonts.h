// fontconfig pointed at a configuration of the test's own (FONTCONFIG_FILE),
// so what the box finds does not depend on the fonts a machine has: only the
// folders given, or none at all.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::message_box::testing {

// The face every box test draws with (fonts-dejavu-core, scripts/install-deps).
inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

class ChosenFonts {
 public:
  explicit ChosenFonts(const std::vector<std::string>& folders) {
    if (const char* before = getenv("FONTCONFIG_FILE")) before_ = before;
    char dir[] = "/tmp/quorvalin-fonts-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    std::string config = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const std::string& folder : folders) config += "  <dir>" + folder + "</dir>\n";
    // A cache of its own: fontconfig warns on stderr when it has none it may write.
    config += "  <cachedir>" + dir_ + "/cache</cachedir>\n</fontconfig>\n";
    if (FILE* file = std::fopen(File().c_str(), "w")) {
      std::fputs(config.c_str(), file);
      std::fclose(file);
    }
    setenv("FONTCONFIG_FILE", File().c_str(), 1);
  }
  ~ChosenFonts() {
    if (before_) {
      setenv("FONTCONFIG_FILE", before_->c_str(), 1);
    } else {
      unsetenv("FONTCONFIG_FILE");
    }
    if (dir_.empty()) return;
    // The configuration and fontconfig's cache files, whatever their names.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ChosenFonts(const ChosenFonts&) = delete;
  ChosenFonts& operator=(const ChosenFonts&) = delete;

 private:
  std::string File() const { return dir_ + "/fonts.conf"; }
  std::optional<std::string> before_;
  std::string dir_;
};

}  // namespace platform::message_box::testing
