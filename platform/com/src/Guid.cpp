/*
 * Converts GUIDs to and from text, and strings between single-byte CP1252 and 16-bit units. The
 * interface identifiers defined first are the constants that callers compare against. Both text
 * directions share one table for the 0x80..0x9F block: widening indexes it by byte, narrowing
 * searches it for the character. Nothing here keeps mutable state, so the functions can be called
 * in any order.
 */
#include <cctype>
#include <cstdio>

#include "Com.h"

namespace lumarix::com {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

std::string GuidToString(const GUID& g) {
  // The text takes 38 characters and a terminator, 39 in all, so it fits without truncation.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

std::optional<GUID> GuidFromString(const std::string& text) {
  std::string s = text;
  // Braces are optional but must come as a pair: 38 characters with both shrink to the bare 36,
  // and anything else fails the length test below.
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  std::string hex;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    hex += s[i];
  }
  // Offsets count hex digits with the dashes gone: 0, 8 and 12 for the first three fields, then
  // two digits per byte from 16, so data4[7] reads digits 30 and 31. The digits were checked
  // above, so stoul has no reason to throw.
  auto field = [&](std::size_t at, std::size_t n) { return std::stoul(hex.substr(at, n), nullptr, 16); };
  GUID g;
  g.data1 = static_cast<std::uint32_t>(field(0, 8));
  g.data2 = static_cast<std::uint16_t>(field(8, 4));
  g.data3 = static_cast<std::uint16_t>(field(12, 4));
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<std::uint8_t>(field(16 + 2 * i, 2));
  return g;
}

// CP1252's 0x80..0x9F block; 0 where the code page has no character.
static const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

Bstr FromNarrow(const std::string& text) {
  Bstr out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // A byte without a table entry keeps its own value, so 0x81 becomes U+0081 while 0x80 becomes
    // U+20AC.
    if (c >= 0x80 && c < 0xA0) out.push_back(kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : char16_t(c));
    else out.push_back(char16_t(c));
  }
  return out;
}

std::string ToNarrow(const Bstr& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Characters outside CP1252 become '?'. U+20AC matches entry 0 and gives 0x80; the table's
    // zeros cannot match, because c == 0 was taken by the branch above.
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == c) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

}  // namespace lumarix::com
