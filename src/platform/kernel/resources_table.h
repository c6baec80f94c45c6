// The resource table of the program module: what FindResourceA and
// LoadImageA search. It is the table embedded from the program's resource
// script, unless a test has put another in its place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::resources {

struct ResourceEntry {
  std::string type;  // lookup key: "#<number>" or upper case
  std::string name;
  std::span<const std::uint8_t> bytes;  // never empty storage: data() is unique and not null
};

// The lookup key of a resource name or type as the platform compares them:
// numeric (MAKEINTRESOURCE, or a string "#123") as "#123", other strings
// without regard to ASCII case. nullopt for nullptr or an empty string.
std::optional<std::string> ResourceKey(LPCSTR nameOrType);

// The entry of that type and name in the table in use, or nullptr.
const ResourceEntry* FindProgramResource(LPCSTR type, LPCSTR name);

// Whether a pointer is an entry, or the start of an entry's bytes, of a
// table that is or was in use since the last reset (their bytes live that
// long, as a module's resources live as long as the module).
bool IsResourceEntry(const void* entry);
bool IsResourceData(const void* data);

// Replacing the table in use (test controls). Bytes are copied.
struct OwnedResource {
  std::string type;
  std::string name;
  std::vector<std::uint8_t> bytes;
};
void UseResources(const std::vector<OwnedResource>& resources);
// Back to the program's own embedded table; tables set before are freed.
void UseOwnResources();

}  // namespace platform::resources
