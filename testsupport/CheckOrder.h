// The check-order runner: a table of calls that must fail, each with its
// code and the operation named by its trace box.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TraceCapture.h"
#include "YError.h"

namespace testsupport {

// One expected failure: the call, its code and the trace name that the
// first trace box must show.
struct FailureCase {
  const char* label;
  std::function<void()> call;
  Y_ERRORS code;
  const char* traceName;
};

// Runs each case with the trace boxes cleared; `oneBox` asks for exactly one
// box, else at least one. `after` (optional) runs after each case, typically
// to confirm that the destination was left untouched.
inline void ExpectFailures(TraceCapture& trace, const std::vector<FailureCase>& cases, bool oneBox = true,
                           const std::function<void()>& after = nullptr) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    trace.boxes.clear();
    c.call();
    EXPECT_EQ(YGetError(), c.code);
    if (oneBox) {
      ASSERT_EQ(trace.boxes.size(), 1u);
    } else {
      ASSERT_FALSE(trace.boxes.empty());
    }
    EXPECT_NE(trace.boxes[0].find(c.traceName), std::string::npos) << trace.boxes[0];
    if (after) after();
  }
}

// The exact text of a trace box for `traceName` and `code`.
inline std::string TraceText(const char* traceName, Y_ERRORS code) {
  return std::string("Function: ") + traceName + "\n" + YGetErrorText(code);
}

}  // namespace testsupport
