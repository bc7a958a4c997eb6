// Running a test at every vector level: plain, SSE2 and AVX2 (where the
// processor has it). SimdLevelScope restores the MMX flag and the level cap
// on exit; ForEachSimdLevel runs a body once per level.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YTypes.h"
#include "core/Simd.h"

namespace testsupport {

using SimdLevel = lumarix::core::simd::Level;

inline const char* SimdLevelName(SimdLevel l) {
  switch (l) {
    case SimdLevel::kPlain: return "plain";
    case SimdLevel::kSse2: return "SSE2";
    case SimdLevel::kAvx2: return "AVX2";
  }
  return "?";
}

// Every level this processor can run, plain first.
inline std::vector<SimdLevel> SimdLevels() {
  std::vector<SimdLevel> out{SimdLevel::kPlain, SimdLevel::kSse2};
  if (lumarix::core::simd::Best() == SimdLevel::kAvx2) out.push_back(SimdLevel::kAvx2);
  return out;
}

// Makes `level` the active one: plain clears the MMX flag, the others set
// it and cap the level there.
inline void ForceSimdLevel(SimdLevel level) {
  YSetMMX(level == SimdLevel::kPlain ? 0 : 1);
  lumarix::core::simd::SetCap(level == SimdLevel::kPlain ? SimdLevel::kAvx2 : level);
}

struct SimdLevelScope {
  int mmx = YGetMMX();
  SimdLevel cap = lumarix::core::simd::Cap();
  SimdLevelScope() = default;
  explicit SimdLevelScope(SimdLevel level) { ForceSimdLevel(level); }
  ~SimdLevelScope() {
    YSetMMX(mmx);
    lumarix::core::simd::SetCap(cap);
  }
  SimdLevelScope(const SimdLevelScope&) = delete;
  SimdLevelScope& operator=(const SimdLevelScope&) = delete;
};

// body(level) once per level, with SCOPED_TRACE naming the level; the flag
// and cap are restored afterwards.
template <class Body>
void ForEachSimdLevel(Body&& body) {
  SimdLevelScope scope;
  for (SimdLevel l : SimdLevels()) {
    SCOPED_TRACE(SimdLevelName(l));
    ForceSimdLevel(l);
    body(l);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A value-parameterised fixture over the levels:
//   class MyOp : public testsupport::SimdLevelTest {};
//   TEST_P(MyOp, ...) { ... runs at GetParam() ... }
//   LUMARIX_INSTANTIATE_SIMD_LEVELS(MyOp);
class SimdLevelTest : public testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override { ForceSimdLevel(GetParam()); }

 private:
  SimdLevelScope scope_;
};

}  // namespace testsupport

#define LUMARIX_INSTANTIATE_SIMD_LEVELS(Suite)                                           \
  INSTANTIATE_TEST_SUITE_P(Levels, Suite, testing::ValuesIn(testsupport::SimdLevels()),  \
                           [](const testing::TestParamInfo<testsupport::SimdLevel>& i) { \
                             return std::string(testsupport::SimdLevelName(i.param));    \
                           })
