// The common steps of an image operation: clear the error code, run the
// argument checks in the operation's order (each stops at the first failure
// and raises the operation's trace), then walk the rows of its regions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "YError.h"
#include "YROI.h"

namespace lumarix::imaging {

inline constexpr Y_ERRORS kErrInvalidOperation = 1003;
inline constexpr Y_ERRORS kErrNoMemory = 1400;
inline constexpr Y_ERRORS kErrSize = 1403;
inline constexpr Y_ERRORS kErrInternal = 32767;

// One operation call. Every check answers true when it passes; on failure it
// has set the code and raised the trace, and the caller returns at once.
class ImgCall {
 public:
  explicit ImgCall(const char* trace) : trace_(trace) { YOk(); }

  // The operator is one the form accepts (else 1003).
  bool Accept(bool accepted) { return accepted || Fail(kErrInvalidOperation); }
  // The operator has a rule in the form (else 32767).
  bool HasRule(bool hasRule) { return hasRule || Fail(kErrInternal); }
  // The region's own NotVoid (1400); a null region pointer counts as void.
  bool NotVoid(YGenericROI* r) {
    if (!r) return Fail(kErrNoMemory);
    r->NotVoid();
    return Passed();
  }
  // a->SameSize(b) (1403); a null region pointer counts as void (1400).
  bool SameSize(YGenericROI* a, YGenericROI* b) {
    if (!a || !b) return Fail(kErrNoMemory);
    a->SameSize(b);
    return Passed();
  }
  // The forms that test memory and sizes themselves: pixel (0, 0)'s address,
  // and widths and heights compared directly.
  bool HasMemory(YGenericROI* r) { return (r && r->GetImagePtr(0, 0)) || Fail(kErrNoMemory); }
  bool SizesMatch(YGenericROI* a, YGenericROI* b) {
    if (!a || !b) return Fail(kErrNoMemory);
    return (a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight()) || Fail(kErrSize);
  }
  // Sets `code` (if not already set) and raises the trace.
  bool Fail(Y_ERRORS code) {
    YSetError(code);
    YTraceError(trace_);
    return false;
  }

 private:
  bool Passed() {
    if (YGetError() < 1000) return true;
    YTraceError(trace_);
    return false;
  }
  const char* trace_;
};

// Byte view of a region's rows: pixel (0, 0), the distance between rows
// (row length plus skip), the row length in pixels and bytes, the height.
struct RowView {
  std::uint8_t* base;
  std::ptrdiff_t stride;
  int width;
  int height;
  std::size_t rowBytes;
  std::uint8_t* Row(int y) const { return base + static_cast<std::ptrdiff_t>(y) * stride; }
  // Bytes of the region's pixels (what one pass reads or writes).
  std::size_t Bytes() const { return rowBytes * static_cast<std::size_t>(height); }
};

template <class T>
RowView RowsOf(YROI<T>* r) {
  RowView v;
  v.base = reinterpret_cast<std::uint8_t*>(r->GetImagePtr(0, 0));
  v.width = r->GetWidth();
  v.height = r->GetHeight();
  v.rowBytes = static_cast<std::size_t>(v.width) * sizeof(T);
  v.stride = static_cast<std::ptrdiff_t>(v.rowBytes) + r->GetSkip();
  return v;
}

}  // namespace lumarix::imaging
