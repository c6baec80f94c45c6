// Reading a resource script (.rc) for the bitmaps it names. Only statements
// of the form
//     NAME BITMAP [load and memory options] "file"
// at the top level are taken; everything else (comments, preprocessor lines,
// string tables, version information, other resource types, anything inside
// BEGIN/END or braces) is passed over. Macros are not expanded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rcembed {

struct BitmapStatement {
  std::string name;  // upper case as resource compilers store it, "#<n>" for a numeric name
  std::string file;  // as written, with the script's string escapes undone and '\' turned to '/'
  int line = 0;      // 1-based line of the statement
};

struct ScriptBitmaps {
  std::vector<BitmapStatement> bitmaps;
  std::vector<std::string> errors;  // "line N: ..." for BITMAP statements that cannot be read
};

ScriptBitmaps FindBitmapStatements(std::string_view script);

}  // namespace rcembed
