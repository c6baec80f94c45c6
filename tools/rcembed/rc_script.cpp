/*
 * Finds the top-level BITMAP statements of a resource script without parsing the full grammar.
 * Comments are stripped from the whole text first, since a block comment can span lines; the
 * result is then cut into lines and each is split into tokens. A nesting depth carried from line
 * to line keeps block bodies from being mistaken for statements. A malformed BITMAP line is added
 * to the error list and the scan goes on, so one call can report several.
 */
#include "rc_script.h"

#include <algorithm>
#include <cctype>

namespace rcembed {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The script with comments replaced by spaces, line breaks kept so that line
// numbers stay right. Comment markers inside strings are left alone.
std::string WithoutComments(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  bool inString = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    const char next = i + 1 < script.size() ? script[i + 1] : '\0';
    if (inString) {
      out += c;
      // Copying the escaped character together with its backslash keeps \" from ending the string.
      // A backslash before a line break is not paired, so the break still closes the string below.
      if (c == '\\' && next != '\0' && next != '\n') {
        out += next;
        ++i;
      } else if (c == '"' && next == '"') {  // "" stands for one quote inside a string
        out += next;
        ++i;
      } else if (c == '"' || c == '\n') {
        // A line break ends even an unclosed string, so a stray quote cannot hide comments on
        // later lines.
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c == '/' && next == '/') {
      while (i < script.size() && script[i] != '\n') ++i;
      if (i < script.size()) out += '\n';
    } else if (c == '/' && next == '*') {
      i += 2;
      while (i < script.size() && !(script[i] == '*' && i + 1 < script.size() && script[i + 1] == '/')) {
        out += script[i] == '\n' ? '\n' : ' ';
        ++i;
      }
      ++i;  // past the closing '/'
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Splits one line into words and strings; commas stand alone. A string
// missing its closing quote ends the line.
std::vector<Token> Tokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == ',') {
      tokens.push_back({",", false});
      ++i;
    } else if (c == '"') {
      Token token{"", true};
      for (++i; i < line.size(); ++i) {
        // The doubled quote must be tested before the closing one: "a""b" yields a"b, not two
        // strings. Both "res\\coin.bmp" and "res\coin.bmp" yield res\coin.bmp.
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          token.text += '"';
          ++i;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) {
          token.text += line[++i];  // any other backslash is kept as written
        } else {
          token.text += line[i];
        }
      }
      tokens.push_back(std::move(token));
    } else {
      Token token;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
             line[i] != '"') {
        token.text += line[i++];
      }
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

bool IsLoadOption(const std::string& word) {
  static const char* const kOptions[] = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE"};
  const std::string upper = Upper(word);
  return std::any_of(std::begin(kOptions), std::end(kOptions), [&](const char* o) { return upper == o; });
}

std::string ResourceName(const Token& token) {
  const std::string& text = token.text;
  // Leading zeros are dropped so that equal numbers get equal names: 007 becomes "#7" and 000
  // becomes "#0". A quoted "7" is a text name and stays 7.
  if (!token.quoted && !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::size_t nonZero = text.find_first_not_of('0');
    return "#" + (nonZero == std::string::npos ? std::string("0") : text.substr(nonZero));
  }
  return Upper(text);
}

}  // namespace

ScriptBitmaps FindBitmapStatements(std::string_view script) {
  ScriptBitmaps result;
  const std::string text = WithoutComments(script);
  int depth = 0;
  int lineNumber = 0;
  std::size_t start = 0;
  // The <= lets a last line without a line break be read; start then becomes size + 1 and ends the
  // loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    ++lineNumber;
    start = end + 1;

    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;  // blank, or preprocessor
    const std::vector<Token> tokens = Tokens(line);

    if (depth == 0 && tokens.size() >= 2 && !tokens[1].quoted && Upper(tokens[1].text) == "BITMAP" &&
        !tokens[0].text.empty()) {
      std::size_t at = 2;
      while (at < tokens.size() && !tokens[at].quoted && IsLoadOption(tokens[at].text)) ++at;
      // Exactly one token may follow the options. COIN BITMAP FIXED has three tokens and leaves at
      // = 3, so the first test fails before tokens[at] could be read past the end.
      if (at + 1 != tokens.size() || tokens[at].text.empty() || tokens[at].text == ",") {
        result.errors.push_back("line " + std::to_string(lineNumber) + ": a BITMAP statement needs one file name");
        continue;
      }
      std::string file = tokens[at].text;
      std::replace(file.begin(), file.end(), '\\', '/');
      result.bitmaps.push_back({ResourceName(tokens[0]), file, lineNumber});
      continue;
    }
    for (const Token& token : tokens) {
      if (token.quoted) continue;
      const std::string word = Upper(token.text);
      if (word == "BEGIN" || word == "{") ++depth;
      // Depth stops at zero: a stray END would otherwise make it negative and the depth == 0 test
      // would reject the statements after it.
      if ((word == "END" || word == "}") && depth > 0) --depth;
    }
  }
  return result;
}

}  // namespace rcembed
