// Every file of the fuzzing corpus through the parser and the loaders, in
// the normal build: valid-* load, refused-* are refused, and every file,
// crash-* regression cases included, is survived.
#include "gdi/bitmap_parse.h"
#include "reset.h"
#include "resources.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef QUORVALIN_FUZZ_HAS_PALETTE_LOADER
#include "display/bitmap_loaders.h"
#include "palette_catcher.h"
#endif

namespace {

struct CorpusFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<CorpusFile> Corpus() {
  std::vector<CorpusFile> files;
  for (const auto& entry : std::filesystem::directory_iterator(QUORVALIN_FUZZ_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename().string(), {std::istreambuf_iterator<char>(in), {}}});
  }
  return files;
}

bool Starts(const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; }

class CorpusTest : public testing::Test {
 protected:
  void SetUp() override { platform::ResetGdiState(); }
  void TearDown() override { platform::ResetGdiState(); }
};

TEST_F(CorpusTest, HasSeedsOfEveryKind) {
  const auto corpus = Corpus();
  int valid = 0, refused = 0;
  for (const auto& file : corpus) {
    valid += Starts(file.name, "valid-");
    refused += Starts(file.name, "refused-");
  }
  EXPECT_GE(valid, 15);  // each depth with each header size
  EXPECT_GE(refused, 1);
}

TEST_F(CorpusTest, ParserTakesWhatIsValidAndRefusesTheRest) {
  for (const auto& file : Corpus()) {
    SCOPED_TRACE(file.name);
    const auto dib = platform::gdi::ParseBitmapFile(file.bytes);
    if (Starts(file.name, "valid-")) {
      EXPECT_TRUE(dib.has_value());
    } else if (Starts(file.name, "refused-")) {
      EXPECT_FALSE(dib.has_value());
    }
    if (dib) {
      for (int y = 0; y < dib->height; ++y)
        for (int x = 0; x < dib->width; ++x) platform::gdi::ReadDibPixel(*dib, x, y);
    }
    // The same bytes as a resource would hold them, and as they are. A file
    // whose colour table runs on past its pixels needs its offset to find
    // them; a resource has none.
    if (file.bytes.size() > 14) {
      const std::vector<std::uint8_t> packed(file.bytes.begin() + 14, file.bytes.end());
      const bool parsed = platform::gdi::ParsePackedDib(packed).has_value();
      const bool needsTheOffset = file.name.find("-past-table") != std::string::npos;
      EXPECT_TRUE(parsed || needsTheOffset || !Starts(file.name, "valid-"));
    }
    platform::gdi::ParsePackedDib(file.bytes);
  }
}

TEST_F(CorpusTest, LoadImageFromFileAgreesWithTheParser) {
  for (const auto& file : Corpus()) {
    SCOPED_TRACE(file.name);
    platform::testing::SetMemoryFiles({{"QUORVALIN", file.bytes}});
    HANDLE bitmap = LoadImageA(nullptr, "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    EXPECT_EQ(bitmap != nullptr, platform::gdi::ParseBitmapFile(file.bytes).has_value());
    DeleteObject(bitmap);
  }
}

#ifdef QUORVALIN_FUZZ_HAS_PALETTE_LOADER
TEST_F(CorpusTest, PaletteLoaderReadsEveryFile) {
  for (const auto& file : Corpus()) {
    SCOPED_TRACE(file.name);
    platform::ResetGdiState();
    platform::testing::ClearProgramResources();
    platform::testing::SetMemoryFiles({{"QUORVALIN", file.bytes}});
    PaletteCatcher catcher;
    EXPECT_EQ(LoadPaletteFromBitmap(&catcher, "QUORVALIN"), nullptr);
    EXPECT_EQ(catcher.calls, 1);
    EXPECT_EQ(platform::testing::FileOpenAttempts(), std::vector<std::string>{"QUORVALIN"});
  }
}
#endif

}  // namespace
