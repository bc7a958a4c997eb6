// The small controls the dialogs share: the decimal up-down control that
// steps a value in its buddy edit, the key filters of the numeric edits,
// the readers of numbers from window texts, and the tracker's shape rule.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace lumarix::frontend {

// The edit a float spin writes into.
struct SpinBuddy {
  std::function<std::string()> getText;
  std::function<void(const std::string&)> setText;
};

class YAccFloatSpin {
 public:
  // Step exponent e >= 1: one step is 10^-e; e < 0: 10^(-e-1) whole units.
  void Init(SpinBuddy buddy, float minimum, float maximum, int decimals, int stepExponent, float value);
  void ShowValue(float value);
  float SetValue(float value, int write);
  float GetValue() const;
  // The up-down notification (delta 1 up, anything else down); the result
  // is 0: the control's own position is never used.
  int OnDeltaPos(int delta);

  int RangeLow() const { return m_Low; }
  int RangeHigh() const { return m_High; }
  int Position() const { return m_Position; }
  int Step() const { return m_Step; }
  int skipNextWrite = 0;

 private:
  SpinBuddy m_Buddy;
  float m_Min = 0, m_Max = 0;
  std::uint8_t m_Decimals = 0;
  std::int8_t m_Exponent = 0;
  int m_Scale = 1, m_Step = 1, m_Position = 0, m_Low = 0, m_High = 0;
};

// What a typed character does in a numeric edit.
enum class KeyVerdict { Pass, Beep };
// Digits and backspace pass; "-" and "." pass once (again only when the
// selection starts at 0); other keys beep. Sets the typed flags.
KeyVerdict FloatEditKey(char key, const std::string& text, long selectionStart, int& pointTyped, int& minusTyped);
KeyVerdict UIntEditKey(char key);

float GetEditFloat(const std::string& text, int decimals);
float GetEditFloatAny(const std::string& text);
int GetEditInt(const std::string& text);

// The tracker's shapes: 1/2 rectangle, 3/4 ellipse, 5/6 and 7/8 the same
// clipped to the image, 9/11 polygon, 10/12 clipped polygon; others none.
bool TrackerDrawsShape(int kind);
struct TrackRect {
  int left, top, right, bottom;
  bool operator==(const TrackRect&) const = default;
};
// Kinds 2, 4, 6 and 8 keep width and height equal: the larger size wins and
// the right or bottom edge moves, keeping its side.
TrackRect TrackerAdjustRect(int kind, TrackRect rect);

}  // namespace lumarix::frontend
