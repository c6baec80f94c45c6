// How a program's embedded resources reach the layer: the source that
// tools/rcembed generates from the program's resource script registers its
// table here during static initialisation, before WinMain runs. Nothing else
// calls this.
#pragma once

#include <cstddef>

namespace platform::resources {

struct EmbeddedResource {
  unsigned type;               // a numeric resource type, 2 for RT_BITMAP
  const char* name;            // upper case, or "#<number>" for a numeric name
  const unsigned char* bytes;  // static data, as the resource is stored
  std::size_t size;
};

// Adds the resources to the program module's own table; returns true so the
// generated source can register from a variable's initialiser.
bool RegisterEmbeddedResources(const EmbeddedResource* resources, std::size_t count);

}  // namespace platform::resources
