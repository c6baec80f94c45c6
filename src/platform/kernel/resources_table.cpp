/*
 * Keeps the table that lookups search, and the earlier ones that handed-out pointers may still
 * refer to. Types and names pass through ResourceKey both when a table is built and when it is
 * searched, so matching is plain string equality. A finished table is not changed again, which
 * keeps the addresses of its entries stable. The first use copies the registered resources into a
 * table, so a later registration is not seen until UseOwnResources builds a new one.
 */
#include "kernel/resources_table.h"

#include "kernel/resources_registry.h"

#include <memory>

namespace platform::resources {
namespace {

struct Table {
  std::vector<ResourceEntry> entries;
  std::vector<std::unique_ptr<std::uint8_t[]>> storage;  // the bytes of a test table
};

// The embedded resources, in registration order. Registration happens during
// static initialisation, so this is reached through a function.
std::vector<EmbeddedResource>& Embedded() {
  static std::vector<EmbeddedResource> embedded;
  return embedded;
}

struct State {
  std::shared_ptr<const Table> inUse;
  std::vector<std::shared_ptr<const Table>> retained;  // every table in use since the last reset
};

std::shared_ptr<const Table> OwnTable() {
  auto table = std::make_shared<Table>();
  for (const EmbeddedResource& resource : Embedded()) {
    const auto type = ResourceKey(MAKEINTRESOURCEA(resource.type));
    const auto name = ResourceKey(resource.name);
    // Entries without bytes are left out, since IsResourceData recognises a resource by the
    // address where its bytes start.
    if (!type || !name || !resource.bytes || resource.size == 0) continue;
    table->entries.push_back(ResourceEntry{*type, *name, {resource.bytes, resource.size}});
  }
  return table;
}

State& Current() {
  static State state;
  if (!state.inUse) {
    state.inUse = OwnTable();
    state.retained = {state.inUse};
  }
  return state;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool RegisterEmbeddedResources(const EmbeddedResource* resources, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Embedded().push_back(resources[i]);
  return true;
}

std::optional<std::string> ResourceKey(LPCSTR nameOrType) {
  if (!nameOrType) return std::nullopt;
  // A numeric name is a small number and not an address, so this test has to come before anything
  // reads it as a string.
  if (IS_INTRESOURCE(nameOrType)) {
    return "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(nameOrType)));
  }
  std::string key(nameOrType);
  if (key.empty()) return std::nullopt;
  // At most five digits reach stoul, so it cannot overflow, and leading zeros vanish: "#007"
  // becomes "#7", the same key as MAKEINTRESOURCE(7).
  if (key.size() > 1 && key[0] == '#' && key.find_first_not_of("0123456789", 1) == std::string::npos &&
      key.size() <= 6) {
    return "#" + std::to_string(std::stoul(key.substr(1)));
  }
  for (char& c : key) c = UpperAscii(c);
  return key;
}

const ResourceEntry* FindProgramResource(LPCSTR type, LPCSTR name) {
  const auto typeKey = ResourceKey(type);
  const auto nameKey = ResourceKey(name);
  if (!typeKey || !nameKey) return nullptr;
  // With duplicates, the entry added first wins.
  for (const ResourceEntry& entry : Current().inUse->entries) {
    if (entry.type == *typeKey && entry.name == *nameKey) return &entry;
  }
  return nullptr;
}

// Only addresses are compared, so a stray handle can be asked about without being read through.
bool IsResourceEntry(const void* pointer) {
  for (const auto& table : Current().retained) {
    for (const ResourceEntry& entry : table->entries) {
      if (static_cast<const void*>(&entry) == pointer) return true;
    }
  }
  return false;
}

bool IsResourceData(const void* pointer) {
  for (const auto& table : Current().retained) {
    for (const ResourceEntry& entry : table->entries) {
      if (static_cast<const void*>(entry.bytes.data()) == pointer) return true;
    }
  }
  return false;
}

void UseResources(const std::vector<OwnedResource>& resources) {
  auto table = std::make_shared<Table>();
  for (const OwnedResource& resource : resources) {
    const auto type = ResourceKey(resource.type.c_str());
    const auto name = ResourceKey(resource.name.c_str());
    if (!type || !name) continue;
    // The extra byte gives even an empty resource an address of its own, while the span keeps the
    // true size.
    auto bytes = std::make_unique<std::uint8_t[]>(resource.bytes.size() + 1);
    std::copy(resource.bytes.begin(), resource.bytes.end(), bytes.get());
    table->entries.push_back(ResourceEntry{*type, *name, {bytes.get(), resource.bytes.size()}});
    table->storage.push_back(std::move(bytes));
  }
  State& state = Current();
  state.inUse = table;
  // The replaced table stays in this list as well, so entries and bytes the program already holds
  // remain valid.
  state.retained.push_back(std::move(table));
}

void UseOwnResources() {
  State& state = Current();
  state.inUse = OwnTable();
  // This drops the test tables, so pointers into them must not be used after this call.
  state.retained = {state.inUse};
}

}  // namespace platform::resources
