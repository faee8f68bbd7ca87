/*
 * Text helpers for UTF-8 strings. Len, InStr, Mid, Left and Right count characters by their lead
 * bytes and go through ByteOffset to reach a character position; searches run on bytes and are
 * then converted back to positions. Trim and its two halves, Replace and Split work on bytes only.
 * Cp1252ToUtf8 re-encodes single-byte text. EscapeControls and PrintableText walk the bytes and
 * spot controls by their UTF-8 sequences, one writing each as an escape, the other dropping it.
 */
#include "core/text.h"

#include <cstdint>
#include <cstdio>

namespace tallix {
namespace {

bool IsContinuation(unsigned char c) {
  // Continuation bytes have the form 10xxxxxx; every other byte starts a character.
  return (c & 0xC0) == 0x80;
}

// Byte offset of character `index` (0-based); s.size() when past the end.
std::size_t ByteOffset(std::string_view s, int index) {
  // Moves past one lead byte and its continuation bytes per character: in "aéb", index 2 is byte
  // 3.
  std::size_t i = 0;
  for (int n = 0; n < index && i < s.size(); ++n) {
    ++i;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
  }
  return i;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Inputs are at most 0xFFFF (a byte or a char16_t table entry), so the three-byte form is the
  // widest needed.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Windows-1252's 0x80..0x9F; 0 marks the five unassigned bytes, kept as
// their C1 code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

int Len(std::string_view s) {
  int n = 0;
  // Stray continuation bytes with no lead byte are not counted.
  for (unsigned char c : s) n += !IsContinuation(c);
  return n;
}

int InStr(std::string_view s, std::string_view find, int start) {
  if (start < 1) start = 1;
  const std::size_t from = ByteOffset(s, start - 1);
  if (from > s.size()) return 0;
  // An empty `find` matches at `from`, so the answer is `start`, capped at Len + 1.
  const std::size_t at = s.find(find, from);
  if (at == std::string_view::npos) return 0;
  // Turns the byte index of the match back into a 1-based character position.
  return Len(s.substr(0, at)) + 1;
}

std::string Mid(std::string_view s, int start, int length) {
  if (start < 1) start = 1;
  const std::size_t from = ByteOffset(s, start - 1);
  if (length < 0) return std::string(s.substr(from));
  // The length is counted from `from`: Mid("aéb", 2, 1) takes bytes 1 to 3, "é".
  const std::size_t to = from + ByteOffset(s.substr(from), length);
  return std::string(s.substr(from, to - from));
}

std::string Left(std::string_view s, int length) {
  // A negative length gives an empty string here, not the rest of the text as Mid gives.
  return Mid(s, 1, length < 0 ? 0 : length);
}

std::string Right(std::string_view s, int length) {
  const int n = Len(s);
  if (length >= n) return std::string(s);
  // Right("abcd", 2) is Mid from character 3, "cd"; a negative length gives an empty string.
  return Mid(s, n - (length < 0 ? 0 : length) + 1);
}

std::string LTrim(std::string_view s) {
  // Only the space character is trimmed; tabs and line breaks stay.
  const std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
  const std::size_t i = s.find_last_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

std::string Trim(std::string_view s) {
  return LTrim(RTrim(s));
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with) {
  // An empty `find` would match again at the same place without advancing, so the loop would never
  // end.
  if (find.empty()) return std::string(s);
  std::string out;
  std::size_t i = 0;
  // The search resumes after each match, so Replace("aaa", "aa", "b") gives "ba".
  for (std::size_t at; (at = s.find(find, i)) != std::string_view::npos; i = at + find.size()) {
    out.append(s.substr(i, at - i));
    out.append(with);
  }
  out.append(s.substr(i));
  return out;
}

std::vector<std::string> Split(std::string_view s, char separator) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  for (std::size_t at; (at = s.find(separator, i)) != std::string_view::npos; i = at + 1) {
    parts.emplace_back(s.substr(i, at - i));
  }
  // The last part is always added: "" gives one empty part, and "a,,b" gives three parts.
  parts.emplace_back(s.substr(i));
  return parts;
}

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    char32_t cp = c;
    // Bytes whose table entry is zero, and every byte outside 0x80..0x9F, keep their own value as
    // the code point.
    if (c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] != 0) cp = kHighControls[c - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

std::string HtmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Bytes of multibyte characters are all 0x80 or above, so they pass through unchanged.
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapeControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char buf[16];
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto next = [&](std::size_t k) {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    };
    const auto unicode = [&](unsigned code, std::size_t length) {
      std::snprintf(buf, sizeof buf, "\\u%04X", code);
      out += buf;
      i += length - 1;
    };
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      // The other C0 controls and DEL become \xHH.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      unicode(next(1), 2);  // U+0080-U+009F
    } else if (c == 0xD8 && next(1) == 0x9C) {
      unicode(0x061C, 2);
    } else if (c == 0xE2 && next(1) == 0x80 &&
               (next(2) == 0x8E || next(2) == 0x8F || (next(2) >= 0xA8 && next(2) <= 0xAE))) {
      // The code point comes from the third byte: E2 80 A8 gives 0x2000 + 0x28, U+2028.
      unicode(0x2000 + (next(2) - 0x80), 3);  // U+200E, U+200F, U+2028-U+202E
    } else if (c == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) {
      // E2 81 A6 gives 0x2040 + 0x26, U+2066.
      unicode(0x2040 + (next(2) - 0x80), 3);  // U+2066-U+2069
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string PrintableText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto next = [&](std::size_t k) {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    };
    // The tab test comes before the control test, so a tab becomes a blank instead of being
    // dropped.
    if (c == '\t') {
      out += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      // CR and LF are dropped too, so a multi-line text comes out as one line.
      continue;
    } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
      ++i;  // U+0080-U+009F
    } else if (c == 0xD8 && next(1) == 0x9C) {
      ++i;  // U+061C arabic letter mark
    } else if (c == 0xE2 && next(1) == 0x80 &&
               (next(2) == 0x8E || next(2) == 0x8F || (next(2) >= 0xAA && next(2) <= 0xAE))) {
      i += 2;  // U+200E, U+200F, U+202A-U+202E
    } else if (c == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) {
      i += 2;  // U+2066-U+2069
    } else {
      // Every other byte, including the continuation bytes of ordinary characters, is copied one
      // at a time.
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace tallix
