/*
 * Converts numbers to text and text to numbers. Formatted does the text work for NumberText and
 * DoubleText at 7 or 15 significant digits. ParseNumber accepts only a whole trimmed text that is
 * a number. Val drops every blank, takes the longest number at the start, and hands any "&H" run
 * to ParseNumber.
 */
#include "core/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/text.h"

namespace tallix {
namespace {

std::string Formatted(double x, int digits) {
  // Negative zero also compares equal to 0, so it prints "0" and not the "-0" that %G would give.
  if (x == 0) return "0";
  char buf[64];
  // %G switches to exponent form once the exponent reaches the precision: 1e7 as a float with 7
  // digits prints "1E+07".
  std::snprintf(buf, sizeof buf, "%.*G", digits, x);
  return buf;  // %G already drops trailing zeros and a bare point
}

}  // namespace

std::string NumberText(long long n) {
  return std::to_string(n);
}
std::string NumberText(float x) {
  return Formatted(static_cast<double>(x), 7);
}
std::string DoubleText(double x) {
  return Formatted(x, 15);
}

double Round2(double x) {
  // In the default rounding mode exact halves go to even: 2.125 gives 212.5, then 212, then 2.12.
  return std::nearbyint(x * 100.0) / 100.0;
}

bool ParseNumber(const std::string& text, double& out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(t.c_str() + 2, &end, 16);
    // Anything after the hex digits, or a value wider than 32 bits, means the text is not a
    // number.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
    // Up to four hex digits read as 16-bit, more as 32-bit, both signed.
    const std::size_t digits = t.size() - 2;
    // Leading zeros count as digits: "&HFFFF" is -1, while "&H0FFFF" is 65535.
    if (digits <= 4)
      out = static_cast<int16_t>(v);
    else
      out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  // Only the characters are checked here; where a sign or point may stand is left to strtod and
  // the end check.
  for (char c : t) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
          c == 'e' || c == 'E'))
      return false;  // strtod would also take "inf", "nan" and hex floats
  }
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // Rejects text that strtod could not fully consume, and values it reports as out of range.
  if (end == t.c_str() || *end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

double Val(const std::string& typed) {
  // Blanks count nowhere: "1 0" is 10, as "10" is.
  std::string text;
  for (char c : typed)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') text += c;
  std::size_t i = 0;
  // Text that is all blanks gives 0.
  if (text.empty()) return 0;
  auto digit = [&](std::size_t k) {
    return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
  };
  if (text.compare(i, 2, "&H") == 0 || text.compare(i, 2, "&h") == 0) {
    std::size_t end = i + 2;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    // "&H" with no hex digit after it, as in "&HZ", gives 0.
    if (end == i + 2) return 0;
    double v = 0;
    if (!ParseNumber(text.substr(i, end - i), v)) return HUGE_VAL;  // more than 32 bits
    return v;
  }
  std::string number;
  if (text[i] == '+' || text[i] == '-') number += text[i++];
  while (digit(i)) number += text[i++];
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (digit(i)) number += text[i++];
  }
  // A bare sign or point, such as "-" or ".", gives 0.
  if (number.find_first_of("0123456789") == std::string::npos) return 0;
  // An exponent counts only when digits follow it ("1e" is 1).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (digit(k)) {
      number += 'E';
      number.append(text, i + 1, k - i - 1);
      while (digit(k)) number += text[k++];
    }
  }
  return std::strtod(number.c_str(), nullptr);  // ERANGE gives +-HUGE_VAL or 0
}

}  // namespace tallix
