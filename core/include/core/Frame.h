// The operation frame: every public operation of the libraries runs its
// argument checks through one of these. Constructing it clears the error
// code; each check answers true when it passes, and on the first failure it
// sets the code, raises the operation's trace once and answers false, so an
// entry point reads
//
//   OpFrame op("ImgOper (BW8 Image to Image)");
//   if (!op.SameSize(src, dst) || !op.NotVoid(src) || !op.NotVoid(dst)) return;
//   ... run the rows ...
//
// and never touches its destination before every check has passed.
#pragma once
#include <initializer_list>

#include "YError.h"
#include "YROI.h"

namespace lumarix::core {

inline constexpr Y_ERRORS kErrInvalidOperation = 1003;
inline constexpr Y_ERRORS kErrParameter = 1011;
inline constexpr Y_ERRORS kErrNoAlloc = 1301;
inline constexpr Y_ERRORS kErrNoMemory = 1400;
inline constexpr Y_ERRORS kErrSize = 1403;
inline constexpr Y_ERRORS kErrInternal = 32767;

// Sets `code`, raises `trace` and returns the code: the exit of an operation
// that reports through its return value.
inline Y_ERRORS Fail(Y_ERRORS code, const char* trace) {
  YSetError(code);
  return YTraceError(trace);
}

class OpFrame {
 public:
  explicit OpFrame(const char* trace) : trace_(trace) { YOk(); }
  OpFrame(const OpFrame&) = delete;
  OpFrame& operator=(const OpFrame&) = delete;

  const char* Trace() const { return trace_; }
  bool Failed() const { return failed_; }

  // A condition of the operation's own: `ok`, else `code`.
  bool Check(bool ok, Y_ERRORS code) { return ok || Fail(code); }
  // The operator is one the form accepts (else 1003).
  bool Accept(bool accepted) { return accepted || Fail(kErrInvalidOperation); }
  // The operator has a rule in the form (else 32767).
  bool HasRule(bool hasRule) { return hasRule || Fail(kErrInternal); }
  // A parameter in its range (else 1011).
  bool InRange(bool ok) { return ok || Fail(kErrParameter); }

  // The region's own NotVoid (its own trace first, then the operation's);
  // a null region pointer counts as void (1400).
  bool NotVoid(YGenericROI* r) {
    if (!r) return Fail(kErrNoMemory);
    r->NotVoid();
    return Passed();
  }
  // a->SameSize(b) with the region's own trace (1403); null counts as void.
  bool SameSize(YGenericROI* a, YGenericROI* b) {
    if (!a || !b) return Fail(kErrNoMemory);
    a->SameSize(b);
    return Passed();
  }
  // The forms that test memory and sizes themselves: pixel (0, 0) has an
  // address (1400); widths and heights compared directly (1403).
  bool HasMemory(YGenericROI* r) { return (r && r->GetImagePtr(0, 0)) || Fail(kErrNoMemory); }
  bool SizesMatch(YGenericROI* a, YGenericROI* b) {
    if (!a || !b) return Fail(kErrNoMemory);
    return (a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight()) || Fail(kErrSize);
  }
  // Every region reaches pixel memory (1400), then every region has the
  // size of the first (1403).
  bool Regions(std::initializer_list<YGenericROI*> regions) {
    for (YGenericROI* r : regions)
      if (!HasMemory(r)) return false;
    YGenericROI* first = *regions.begin();
    for (YGenericROI* r : regions)
      if (!SizesMatch(first, r)) return false;
    return true;
  }
  // The code a deeper call left (a region's own check, an allocation):
  // passes while it is below 1000.
  bool Passed() {
    if (YGetError() < 1000) return true;
    return Raise();
  }

  // Sets `code`, raises the trace once, and answers false.
  bool Fail(Y_ERRORS code) {
    YSetError(code);
    return Raise();
  }
  // Sets `code` (always), raises the trace, returns the code.
  Y_ERRORS Return(Y_ERRORS code) {
    YSetError(code);
    Raise();
    return code;
  }

 private:
  bool Raise() {
    if (!failed_) YTraceError(trace_);
    failed_ = true;
    return false;
  }
  const char* trace_;
  bool failed_ = false;
};

}  // namespace lumarix::core
