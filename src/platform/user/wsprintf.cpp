// wsprintfA: the platform's own small formatter, not the C library's printf.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace {

// The platform's limit for the whole output, terminating zero included.
constexpr std::size_t kOutputLimit = 1024;

class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer) {}
  void Put(char c) {
    if (count_ < kOutputLimit - 1) buffer_[count_++] = c;
  }
  void Repeat(char c, int times) {
    for (int i = 0; i < times; ++i) Put(c);
  }
  int Finish() {
    buffer_[count_] = '\0';
    return static_cast<int>(count_);
  }

 private:
  char* buffer_;
  std::size_t count_ = 0;
};

struct Field {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
};

// Writes sign and digits padded to the field's width: zeros go between the
// sign and the digits, spaces before (or, left-aligned, after) the whole.
void PutNumber(Output& out, const Field& field, bool negative, std::uint32_t magnitude, unsigned base,
               bool upper) {
  const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[16];
  int length = 0;
  do {
    digits[length++] = digitsOf[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  const int used = length + (negative ? 1 : 0);
  const int padding = field.width > used ? field.width - used : 0;
  if (!field.leftAlign && !field.zeroPad) out.Repeat(' ', padding);
  if (negative) out.Put('-');
  if (!field.leftAlign && field.zeroPad) out.Repeat('0', padding);
  while (length > 0) out.Put(digits[--length]);
  if (field.leftAlign) out.Repeat(' ', padding);
}

void PutText(Output& out, const Field& field, const char* text, int length) {
  const int padding = field.width > length ? field.width - length : 0;
  if (!field.leftAlign) out.Repeat(' ', padding);
  for (int i = 0; i < length; ++i) out.Put(text[i]);
  if (field.leftAlign) out.Repeat(' ', padding);
}

int Format(char* buffer, const char* format, std::va_list args) {
  Output out(buffer);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    ++p;
    Field field;
    for (;; ++p) {
      if (*p == '-') {
        field.leftAlign = true;
      } else if (*p == '0') {
        field.zeroPad = true;
      } else {
        break;
      }
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
      // Any width beyond the output limit pads to the limit all the same.
      if (field.width < static_cast<int>(kOutputLimit)) field.width = field.width * 10 + (*p - '0');
    }
    // 'l' means 32 bits on the platform, the width of int here: the
    // argument is read as an int either way.
    if (*p == 'l') ++p;
    switch (*p) {
      case '\0':
        return out.Finish();
      case 'd':
      case 'i': {
        const int value = va_arg(args, int);
        // The magnitude in unsigned arithmetic, so INT_MIN has one too.
        const std::uint32_t magnitude =
            value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        PutNumber(out, field, value < 0, magnitude, 10, false);
        break;
      }
      case 'u':
        PutNumber(out, field, false, va_arg(args, unsigned int), 10, false);
        break;
      case 'x':
      case 'X':
        PutNumber(out, field, false, va_arg(args, unsigned int), 16, *p == 'X');
        break;
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        int length = 0;
        while (text[length] && length < static_cast<int>(kOutputLimit)) ++length;
        PutText(out, field, text, length);
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        PutText(out, field, &c, 1);
        break;
      }
      default:
        // "%%" and any conversion outside the subset: the character itself.
        out.Put(*p);
        break;
    }
  }
  return out.Finish();
}

}  // namespace

// Zero padding applies to numbers; text is padded with blanks.
int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
  if (!lpOut) return 0;
  if (!lpFmt) {
    lpOut[0] = '\0';
    return 0;
  }
  std::va_list args;
  va_start(args, lpFmt);
  const int written = Format(lpOut, lpFmt, args);
  va_end(args);
  return written;
}
