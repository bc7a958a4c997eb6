// Running statistics over the last N samples.
#include <cmath>
#include <cstring>
#include <new>

#include "YError.h"
#include "YUnits.h"
#include "core/Frame.h"

YStatistics::YStatistics(unsigned capacity) { Reset(capacity); }
YStatistics::~YStatistics() { Reset(0); }

YStatistics::YStatistics(const YStatistics& other) { *this = other; }

YStatistics& YStatistics::operator=(const YStatistics& other) {
  if (&other == this) return *this;
  Reset(other.m_Capacity);
  // A failed allocation leaves m_Capacity at 0, so the copy stays empty.
  if (m_Capacity == other.m_Capacity && m_Capacity > 0) {
    std::memcpy(m_pSamples, other.m_pSamples, sizeof(float) * m_Capacity);
    m_Count = other.m_Count;
    m_Position = other.m_Position;
  }
  return *this;
}

// Drops all samples. The counters are cleared before allocating, so a refused allocation leaves an
// empty object of capacity 0.
void YStatistics::Reset(unsigned capacity) {
  delete[] m_pSamples;
  m_pSamples = nullptr;
  m_Capacity = m_Count = m_Position = 0;
  if (capacity == 0) return;
  m_pSamples = new (std::nothrow) float[capacity]();
  if (!m_pSamples) {
    lumarix::core::Fail(1303, "YStatistics::Reset");
    return;
  }
  m_Capacity = capacity;
}

void YStatistics::NewElement(float sample) {
  // Also catches capacity 0, where there is no slot to write.
  if (m_Position >= m_Capacity) return;
  m_pSamples[m_Position] = sample;
  if (m_Count < m_Capacity) ++m_Count;
  // Wraps to overwrite the oldest sample: with capacity 3, the samples 1, 2, 3, 4 are stored as 4,
  // 2, 3.
  if (++m_Position == m_Capacity) m_Position = 0;
}

// Slots 0 to m_Count - 1 are the filled ones even after wrapping, and their order does not matter
// here.
float YStatistics::Average() const {
  if (m_Count == 0) return 0.0f;
  float sum = 0.0f;
  for (std::uint32_t i = 0; i < m_Count; ++i) sum += m_pSamples[i];
  return sum / static_cast<float>(m_Count);
}

float YStatistics::Deviation() const {
  if (m_Count < 2) return 0.0f;
  const float a = Average();
  float sum = 0.0f;
  for (std::uint32_t i = 0; i < m_Count; ++i) {
    const float d = m_pSamples[i] - a;
    sum += d * d;
  }
  // Divides by the count, not count - 1: samples 2 and 4 give 1.
  return std::sqrt(sum / static_cast<float>(m_Count));
}

float YStatistics::Minimum() const {
  if (m_Count == 0) return 0.0f;
  float m = m_pSamples[0];
  for (std::uint32_t i = 1; i < m_Count; ++i)
    if (m_pSamples[i] < m) m = m_pSamples[i];
  return m;
}

float YStatistics::Maximum() const {
  if (m_Count == 0) return 0.0f;
  float m = m_pSamples[0];
  for (std::uint32_t i = 1; i < m_Count; ++i)
    if (m_pSamples[i] > m) m = m_pSamples[i];
  return m;
}
