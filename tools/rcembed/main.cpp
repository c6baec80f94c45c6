// rcembed: turns the bitmaps of a resource script into a C++ source for the
// Linux build's resource table.
//
//   rcembed <script.rc> <output.cpp> --registry-header <path> [--depfile <path>]
//
// File names in the script are taken relative to the script's directory.
// The depfile (Makefile syntax) lists the script and every bitmap, so the
// build regenerates the source when any of them changes. Exits 1 with a
// message on stderr when the script or a bitmap cannot be read.
#include "embed_source.h"
#include "rc_script.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

bool ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string DepfilePath(const std::filesystem::path& path) {
  std::string out;
  for (const char c : path.string()) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

int Fail(const std::string& message) {
  std::cerr << "rcembed: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path script, output, depfile;
  std::string registryHeader;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--depfile" && i + 1 < argc) {
      depfile = argv[++i];
    } else if (arg == "--registry-header" && i + 1 < argc) {
      registryHeader = argv[++i];
    } else if (script.empty()) {
      script = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      return Fail("unexpected argument " + arg);
    }
  }
  if (script.empty() || output.empty() || registryHeader.empty()) {
    return Fail("usage: rcembed <script.rc> <output.cpp> --registry-header <path> [--depfile <path>]");
  }

  std::vector<std::uint8_t> scriptBytes;
  if (!ReadFile(script, scriptBytes)) return Fail("cannot read " + script.string());
  const auto found = rcembed::FindBitmapStatements(std::string(scriptBytes.begin(), scriptBytes.end()));
  if (!found.errors.empty()) return Fail(script.string() + ": " + found.errors.front());

  std::vector<rcembed::EmbeddedBitmap> bitmaps;
  std::vector<std::filesystem::path> inputs{script};
  for (const auto& statement : found.bitmaps) {
    const std::filesystem::path file = script.parent_path() / statement.file;
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(file, bytes)) return Fail("cannot read " + file.string() + " (" + statement.name + ")");
    std::string why;
    auto resource = rcembed::BitmapResourceBytes(bytes, why);
    if (!resource) return Fail(file.string() + ": " + why);
    bitmaps.push_back({statement.name, std::move(*resource)});
    inputs.push_back(file);
  }

  if (!WriteFile(output, rcembed::GenerateEmbedSource(bitmaps, registryHeader, script.filename().string()))) {
    return Fail("cannot write " + output.string());
  }
  if (!depfile.empty()) {
    std::string rule = DepfilePath(output) + ":";
    for (const auto& input : inputs) rule += " " + DepfilePath(std::filesystem::absolute(input));
    if (!WriteFile(depfile, rule + "\n")) return Fail("cannot write " + depfile.string());
  }
  return 0;
}
