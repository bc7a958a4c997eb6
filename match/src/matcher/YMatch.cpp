// The matcher: construction, settings with checks, results and levels.
#include "YMatch.h"

#include "core/Frame.h"

using namespace lumarix;

YMatch::YMatch() {
  m_DontCareThreshold = 0;
  m_CorrelationMode = Y_MATCH_NORMALIZED;
  m_ContrastMode = MCH_CONTRAST_NORMAL;
  YOk();
}

YMatch::~YMatch() {
  FreeLevels();
  YOk();
}

// Pattern levels are deleted from level 0 up, but image level 0 is only forgotten, because this
// object does not own it. Nulling every slot makes a second call harmless.
void YMatch::FreeLevels() {
  for (unsigned i = 0; i < kMaxLevels; ++i) {
    delete m_PatternLevels[i];
    m_PatternLevels[i] = nullptr;
    if (i > 0) delete m_ImageLevels[i];
    m_ImageLevels[i] = nullptr;
  }
}

void YMatch::SetDontCareThreshold(unsigned threshold) {
  if (threshold > 255) {
    core::Fail(1011, "YMatch::SetDontCareThreshold");
    return;
  }
  m_DontCareThreshold = threshold;
}

// Valid indices run from 0 to m_NumReductions - 1; with three reductions, index 3 fails with 1011
// and gives null.
YGenericROI* YMatch::GetPattern(unsigned i) {
  if (i >= m_NumReductions) {
    core::Fail(1011, "YMatch::GetPattern");
    return nullptr;
  }
  return m_PatternLevels[i];
}

YGenericROI* YMatch::GetImage(unsigned i) {
  if (i >= m_NumReductions) {
    core::Fail(1011, "YMatch::GetImage");
    return nullptr;
  }
  return m_ImageLevels[i];
}
