// What the verifier and its record controls share: words read as
// `enumBooleanValues` and the fields both records publish.
#pragma once
#include <cstdint>
#include <functional>

#include "module/Bind.h"

namespace lumarix::activex::ocv {

// The values of `enumBooleanValues`.
inline constexpr std::int32_t kTrue = 0, kFalse = 1, kUndefined = 2;

// A diagnostics word's bit: the word -1 is undefined (no inspection set it).
inline std::int32_t DiagnosticBit(std::uint32_t word, std::uint32_t bit) {
  if (word == 0xFFFFFFFFu) return kUndefined;
  return (word & bit) ? kTrue : kFalse;
}
// A 32-bit flag word: -1 undefined, 0 false, anything else true.
inline std::int32_t FlagWord(std::int32_t word) { return word == -1 ? kUndefined : word == 0 ? kFalse : kTrue; }

// Read-only diagnostics bits by member name.
struct DiagnosticRow {
  const char* name;
  std::uint32_t bit;
};
void BindDiagnostics(Binder& b, const std::uint32_t& word, const DiagnosticRow* rows, int count);

// The fields a text and a character record share, over either record type
// (its fields carry the same names); every set calls `modified`.
template <class Record>
void BindCommonFields(Binder& b, Record& r, std::function<void()> modified);

}  // namespace lumarix::activex::ocv
