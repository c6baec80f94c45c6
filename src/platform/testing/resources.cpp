/*
 * Converts the tests' bitmaps and files into the layer's own tables and hands each over as a
 * complete set.
 */
#include "resources.h"

#include "kernel/files_source.h"
#include "kernel/resources_table.h"

namespace platform::testing {

void SetProgramResources(const std::vector<BitmapResource>& bitmaps) {
  std::vector<resources::OwnedResource> table;
  // "#2" is RT_BITMAP, whose number is 2, written in the form Windows uses for integer ids.
  for (const BitmapResource& bitmap : bitmaps) table.push_back({"#2", bitmap.name, bitmap.bytes});
  resources::UseResources(table);
}

void ClearProgramResources() { resources::UseResources({}); }

void SetMemoryFiles(const std::vector<MemoryFile>& files) {
  std::vector<files::MemoryFile> memory;
  for (const MemoryFile& file : files) memory.push_back({file.path, file.bytes});
  files::SetMemoryFiles(std::move(memory));
}

std::vector<std::string> FileOpenAttempts() { return files::OpenAttempts(); }

}  // namespace platform::testing
