// The C++ source that carries a script's bitmaps into the program: each one
// as the platform stores a bitmap resource, registered with the layer's
// resource table during static initialisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rcembed {

// A bitmap file less its 14-byte BITMAPFILEHEADER, as a bitmap resource
// holds it. nullopt (and a reason) for a file that does not start "BM" or
// has nothing after the file header.
std::optional<std::vector<std::uint8_t>> BitmapResourceBytes(const std::vector<std::uint8_t>& file, std::string& why);

struct EmbeddedBitmap {
  std::string name;  // as FindBitmapStatements gives it
  std::vector<std::uint8_t> bytes;
};

// registryHeader is the path the generated source includes to reach
// platform::resources::RegisterEmbeddedResources; origin names the script
// in the generated comment.
std::string GenerateEmbedSource(const std::vector<EmbeddedBitmap>& bitmaps, std::string_view registryHeader,
                                std::string_view origin);

}  // namespace rcembed
