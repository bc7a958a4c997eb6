// Results of a package check: counts, package summaries over the components'
// statistics, and the balls' batch statistics.
#include <cmath>

#include "YBGA.h"
#include "model/Tree.h"

using namespace lumarix::bga;

void YBGA::ClearBatchStatistics(int batch) {
  // A nonzero batch switches batch collecting on and 0 switches it off; the other statistics bits
  // stay as they are. Either way the balls' samples are dropped below.
  if (batch) m_un32EnabledQualityStatistics |= BGA_BATCH_STATISTICS;
  else m_un32EnabledQualityStatistics &= ~static_cast<std::uint32_t>(BGA_BATCH_STATISTICS);
  ForEachBallOf(this, [](YBGABall* b) {
    b->m_un32NumBatchSamples = 0;
    for (YBGAStatistic& s : b->m_Statistics) s.Reset();
  });
}

unsigned YBGA::GetNumBallsFound() {
  unsigned n = 0;
  ForEachComponent(this, [&n](YBGAComponent* c) { n += c->GetNumBallsFound(); });
  return n;
}

unsigned YBGA::GetNumMissingBalls() {
  unsigned n = 0;
  ForEachComponent(this, [&n](YBGAComponent* c) { n += c->GetNumMissingBalls(); });
  return n;
}

float YBGA::Minimum(int measure) {
  // Without components the result stays FLOAT32_UNDEFINED.
  float v = FLOAT32_UNDEFINED;
  ForEachComponent(this, [&](YBGAComponent* c) {
    if (c->m_Statistics[measure].minimum < v) v = c->m_Statistics[measure].minimum;
  });
  return v;
}

float YBGA::Maximum(int measure) {
  float v = 1.1754944e-38f;
  ForEachComponent(this, [&](YBGAComponent* c) {
    if (c->m_Statistics[measure].maximum > v) v = c->m_Statistics[measure].maximum;
  });
  return v;
}

float YBGA::Average(int measure) {
  float sum = 0;
  unsigned n = 0;
  ForEachComponent(this, [&](YBGAComponent* c) {
    // Components weigh the same however many balls they found, and one without found balls adds
    // its mean of 0: means of 0.72, 0 and 0 give 0.24.
    sum += c->m_Statistics[measure].mean;
    ++n;
  });
  return n ? sum / static_cast<float>(n) : 0.0f;
}

float YBGA::Deviation(int measure) {
  float sum = 0;
  unsigned n = 0;
  ForEachComponent(this, [&](YBGAComponent* c) {
    // Sums and ball counts are pooled before the root is taken: a sum of 0.002 over 4 balls gives
    // sqrt(0.002 / 3), about 0.026. Fewer than two balls give 0.
    sum += c->m_Statistics[measure].sum;
    n += c->m_un32NumBallsFound;
  });
  return n > 1 ? std::sqrt(std::fabs(sum) / static_cast<float>(n - 1)) : 0.0f;
}
