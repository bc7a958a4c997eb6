/*
 * Checks and prints printf-style label formats that are handed in at run time. CheckFormat walks a
 * string and lets ParseConversion cut out each conversion, accepting a string conversion first and
 * floating ones after it. LabelFormat::Set installs a format only once it has passed, and
 * FormatLabel checks again before it prints piece by piece.
 */
#include "tree/Label.h"

#include <cstdio>
#include <cstring>

namespace lumarix::shapes {

namespace {

// One conversion starting at format[i] == '%': its spec (copied into
// `spec`), its letter, and the index after it; false when malformed.
bool ParseConversion(const char* f, std::size_t& i, char* spec, char& letter) {
  // At most 8 bytes of percent and flags, 2 of width, a point, 2 of precision, the letter and the
  // terminator make 15, within the callers' 24.
  std::size_t o = 0;
  spec[o++] = f[i++];
  while (f[i] && std::strchr("-+ #0", f[i]) && o < 8) spec[o++] = f[i++];
  for (int d = 0; f[i] >= '0' && f[i] <= '9'; ++d) {
    if (d == 2) return false;
    spec[o++] = f[i++];
  }
  if (f[i] == '.') {
    spec[o++] = f[i++];
    for (int d = 0; f[i] >= '0' && f[i] <= '9'; ++d) {
      if (d == 2) return false;
      spec[o++] = f[i++];
    }
  }
  letter = f[i];
  if (!letter) return false;
  spec[o++] = f[i++];
  spec[o] = '\0';
  return true;
}

bool IsFloatConversion(char c) { return c == 'f' || c == 'e' || c == 'g' || c == 'E' || c == 'G'; }

}  // namespace

bool CheckFormat(const char* f, int values) {
  if (!f) return false;
  int arg = 0;
  for (std::size_t i = 0; f[i];) {
    if (f[i] != '%') {
      ++i;
      continue;
    }
    if (f[i + 1] == '%') {
      i += 2;
      continue;
    }
    char spec[24], letter;
    if (!ParseConversion(f, i, spec, letter)) return false;
    if (arg == 0 ? letter != 's' : !IsFloatConversion(letter)) return false;
    // With values at 2 the name and two numbers pass, and a fourth conversion fails.
    if (++arg > values + 1) return false;
  }
  return true;
}

bool LabelFormat::Set(const char* format, int values) {
  if (!CheckFormat(format, values)) return false;
  custom_ = format;
  hasCustom_ = true;
  return true;
}

std::string FormatLabel(const char* f, const char* name, const double* values, int count) {
  std::string out;
  if (!f || !CheckFormat(f, count)) return out;
  int arg = 0;
  char piece[kLabelCapacity];
  for (std::size_t i = 0; f[i] && out.size() < kLabelCapacity - 1;) {
    if (f[i] != '%') {
      out += f[i++];
      continue;
    }
    if (f[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    char spec[24], letter;
    // The result can be ignored because CheckFormat has already parsed this same string.
    ParseConversion(f, i, spec, letter);
    if (arg == 0) std::snprintf(piece, sizeof piece, spec, name ? name : "");
    else std::snprintf(piece, sizeof piece, spec, values[arg - 1]);
    ++arg;
    out += piece;
  }
  // The loop tests the length only before a piece is added, so the last piece can overshoot.
  if (out.size() > kLabelCapacity - 1) out.resize(kLabelCapacity - 1);
  return out;
}

}  // namespace lumarix::shapes
