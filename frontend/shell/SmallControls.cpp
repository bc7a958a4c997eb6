/*
 * Steps decimal numbers held as text in an edit, and filters and parses what is typed into numeric
 * edits. The spin stores its position as an integer count of 10^-decimals; Init sets the scale,
 * range and step that its other methods work with, so it comes first. A step starts from the
 * edit's text, not the stored position, and its result goes back through ShowValue. The remaining
 * functions keep no state of their own.
 */
#include "shell/SmallControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumarix::frontend {

void YAccFloatSpin::Init(SpinBuddy buddy, float minimum, float maximum, int decimals, int stepExponent, float value) {
  m_Buddy = std::move(buddy);
  m_Min = minimum;
  m_Max = maximum;
  m_Decimals = static_cast<std::uint8_t>(decimals);
  m_Exponent = static_cast<std::int8_t>(stepExponent);
  // The 0.05 keeps the cast from cutting off a power that comes out just under a whole number.
  m_Scale = static_cast<int>(std::pow(10.0, decimals) + 0.05);
  if (stepExponent >= 1) {
    // With 2 decimals and exponent 1 the step is 100 / 10 = 10 units, which is 0.1. An exponent
    // above the decimals gives a step of 0.
    m_Step = m_Scale / static_cast<int>(std::pow(10.0, stepExponent) + 0.05);
  } else if (stepExponent < 0) {
    m_Step = static_cast<int>(std::pow(10.0, -stepExponent - 1) + 0.05);
  } else {
    m_Step = m_Scale;  // exponent 0 (unused by the shell): one whole unit
  }
  m_Low = static_cast<int>(static_cast<float>(m_Scale) * minimum);
  m_High = static_cast<int>(static_cast<float>(m_Scale) * maximum);
  m_Position = static_cast<int>(static_cast<float>(m_Scale) * value);
  ShowValue(value);
}

void YAccFloatSpin::ShowValue(float value) {
  // The flag suppresses one write and clears itself, so the write after that reaches the edit
  // again.
  if (skipNextWrite == 1) {
    skipNextWrite = 0;
    return;
  }
  const int decimals = m_Decimals <= 9 ? m_Decimals : 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9.*f", decimals, static_cast<double>(value));
  std::string text = buf;
  text.erase(0, text.find_first_not_of(' '));
  const std::size_t point = text.find('.');
  // With two decimals 2.50 becomes "2.5" and 3.00 becomes "3.0". Without a point the zeros belong
  // to the number, so 100 stays as it is.
  if (point != std::string::npos) {
    std::size_t last = text.find_last_not_of('0');
    if (last == point) ++last;  // keep one digit after the point
    text.erase(last + 1);
  }
  if (m_Buddy.setText) m_Buddy.setText(text);
}

float YAccFloatSpin::SetValue(float value, int write) {
  if (value < m_Min) value = m_Min;
  if (value > m_Max) value = m_Max;
  if (write) ShowValue(value);
  m_Position = static_cast<int>(static_cast<float>(m_Scale) * value);
  return value;
}

float YAccFloatSpin::GetValue() const { return static_cast<float>(m_Position) / static_cast<float>(m_Scale); }

int YAccFloatSpin::OnDeltaPos(int delta) {
  std::string text = m_Buddy.getText ? m_Buddy.getText() : std::string();
  if (text.empty()) text = "0.0";
  const std::size_t point = text.find('.');
  float value;
  if (m_Exponent > 0) {
    // The fraction is cut to the step's digits before stepping: with 2 decimals and exponent 1,
    // "1.27" becomes "1.2", and one step up gives 120 + 10 = 130, or 1.3.
    if (point != std::string::npos && text.size() > point + 1 + static_cast<std::size_t>(m_Exponent)) {
      text.erase(point + 1 + static_cast<std::size_t>(m_Exponent));
    }
    const double scaled = std::round(std::strtod(text.c_str(), nullptr) * m_Scale);
    const long units = static_cast<long>(scaled) + (delta == 1 ? m_Step : -m_Step);
    value = static_cast<float>(units) / static_cast<float>(m_Scale);
  } else {
    if (point != std::string::npos) text.erase(point);
    const long whole = std::strtol(text.c_str(), nullptr, 10) + (delta == 1 ? m_Step : -m_Step);
    value = static_cast<float>(whole);
  }
  // A step that would leave the range is dropped, not clamped: text and position stay as they
  // were.
  if (value >= m_Min && value <= m_Max) {
    m_Position = static_cast<int>(std::lround(value * static_cast<float>(m_Scale)));
    ShowValue(value);
  }
  return 0;
}

KeyVerdict FloatEditKey(char key, const std::string& text, long selectionStart, int& pointTyped, int& minusTyped) {
  if ((key >= '0' && key <= '9') || key == '\b') return KeyVerdict::Pass;
  if (key == '-' || key == '.') {
    if (text.find(key) != std::string::npos && selectionStart != 0) return KeyVerdict::Beep;
    (key == '-' ? minusTyped : pointTyped) = 1;
    return KeyVerdict::Pass;
  }
  return KeyVerdict::Beep;
}

KeyVerdict UIntEditKey(char key) {
  return (key >= '0' && key <= '9') || key == '\b' ? KeyVerdict::Pass : KeyVerdict::Beep;
}

float GetEditFloat(const std::string& text, int /*decimals*/) {
  return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

float GetEditFloatAny(const std::string& text) {
  float v = 0;
  std::sscanf(text.c_str(), "%f", &v);
  return v;
}

int GetEditInt(const std::string& text) {
  int v = 0;
  std::sscanf(text.c_str(), "%d", &v);
  return v;
}

bool TrackerDrawsShape(int kind) { return kind >= 1 && kind <= 12; }

TrackRect TrackerAdjustRect(int kind, TrackRect r) {
  if (kind != 2 && kind != 4 && kind != 6 && kind != 8) return r;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A width of 30 and a height of -20 give size 30, so the bottom edge moves to top - 30.
  const int size = std::max(std::abs(w), std::abs(h));
  r.right = r.left + (w < 0 ? -size : size);
  r.bottom = r.top + (h < 0 ? -size : size);
  return r;
}

}  // namespace lumarix::frontend
