// Grey-level and colour vectors with plots.
#include "YPlotVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "YError.h"
#include "core/Frame.h"
#include "core/Numeric.h"

namespace {

// Device coordinates come from doubles through the saturating conversion,
// defined for any range or scale a caller may set.
using lumarix::core::TruncToInt;

// base + trunc(delta), kept inside the int range.
int Shift(int base, double delta) { return TruncToInt(static_cast<double>(base) + std::trunc(delta)); }

// Rectangles and the axis row are kept within +-2^27 so that the layout's
// sums of a few of them stay inside an int.
constexpr int kCoordinateLimit = 1 << 27;
int Limit(double v) {
  const int i = TruncToInt(v);
  return i > kCoordinateLimit ? kCoordinateLimit : (i < -kCoordinateLimit ? -kCoordinateLimit : i);
}

SIZE TextExtent(HDC dc, const char* text) {
  // Starts at zero so that a failed measurement counts as empty text.
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size;
}

void Text(HDC dc, int x, int y, const char* text) { TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text))); }

// Labels are rounded to whole numbers, and a value too long for the buffer is cut off rather than
// overrunning it.
void FormatValue(char* out, std::size_t size, double v) { std::snprintf(out, size, "%.0f", v); }

// LineTo leaves out the end pixel, so (x1, y1) itself is not drawn.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The first of 1, 2, 5, 10, 20, 50, ... with count x step >= range. The
// sequence is bounded so that a range no step can cover (infinite, NaN, or
// beyond what a double reaches) still ends the search.
double TickStep(int count, double range) {
  // For 4 cells and a range of 255, 50 covers only 200, so the search ends at 100.
  double step = 1.0;
  for (int round = 0; round < 400; ++round) {
    if (count * step >= range) return step;
    step *= 2.0;
    if (count * step >= range) return step;
    step = step * 5.0 / 2.0;
    if (count * step >= range) return step;
    step *= 2.0;
    if (!std::isfinite(step)) break;
  }
  return std::isfinite(range) && range > 0 ? range : 1.0;
}

// Ticks are drawn one per step; never draw more than the plot could hold even
// if the caller's range made the step degenerate.
constexpr int kMaxTicks = 1 << 16;

template <class V>
double ReadValue(V raw, int unsignedValues) {
  if (unsignedValues) return static_cast<double>(raw);
  // Same bits, signed reading: an 8-bit 200 becomes -56.
  return static_cast<double>(static_cast<std::make_signed_t<V>>(raw));
}

// Horizontal range from the element count; vertical range from the data
// when automatic ranging is on. The range always contains 0.
template <class V>
void RangeGrey(YPlot& plot, const V* data, unsigned count, int unsignedValues) {
  plot.XMin = 0;
  // At least 1, so that XView never divides by an empty span. A count of 0 wraps in the
  // subtraction, converts to -1 and also ends up as 1.
  plot.XMax = std::max(static_cast<int>(count - 1), 1);
  if (!plot.autoRange) return;
  plot.YMin = plot.YMax = 0;
  for (unsigned i = 0; i < count; ++i) {
    const double v = ReadValue(data[i], unsignedValues);
    if (!unsignedValues) plot.YMin = std::min(plot.YMin, v);
    plot.YMax = std::max(plot.YMax, v);
  }
  // Data that is all zero would give an empty span, by which YView divides.
  if (plot.YMax == plot.YMin) plot.YMax = plot.YMin + 1;
}

template <class Value>
void Curve(HDC dc, const YPlot& plot, unsigned count, Value value) {
  // Relies on DrawAnnotations having set the plot area, and draws with the pen currently selected.
  // The first point only positions the pen, so one element alone gives no line.
  for (unsigned i = 0; i < count; ++i) {
    const int x = plot.XView(i);
    const int y = plot.YView(value(i));
    if (i == 0) MoveToEx(dc, x, y, nullptr);
    else LineTo(dc, x, y);
  }
}

template <class Vec>
void DrawGrey(Vec& vector, HDC dc, float width, float height, float orgX, float orgY) {
  const unsigned count = vector.GetNumElements();
  const auto* data = vector.GetDataPtr();
  // The order matters: the range feeds the layout in DrawAnnotations, and the curve uses both.
  RangeGrey(vector.plot, data, count, vector.unsignedValues);
  vector.plot.DrawAnnotations(dc, Limit(width), Limit(height), Limit(orgX), Limit(orgY), "Index", "Value");
  Curve(dc, vector.plot, count, [&](unsigned i) { return ReadValue(data[i], vector.unsignedValues); });
}

// Value-weighted mean index. Sums are kept in 64 bits so that long or
// high-valued vectors do not wrap.
template <class V>
float Moment(const V* data, unsigned count, unsigned start, unsigned end) {
  // Both bounds are inclusive, and an end of 0xFFFFFFFF stands for the last element. Values 1 and
  // 3 at indices 0 and 1 give 3 / 4 = 0.75. The vector's unsignedValues setting plays no part
  // here.
  if (count == 0) {
    YSetError(1613);
    return 0.0f;
  }
  if (start >= count) {
    YSetError(1011);
    return 0.0f;
  }
  if (end == 0xFFFFFFFFu) end = count - 1;
  if (end >= count) {
    YSetError(1012);
    return 0.0f;
  }
  if (start > end) {
    YSetError(1007);
    return 0.0f;
  }
  std::uint64_t w = 0;
  double m = 0.0;
  for (unsigned i = start;; ++i) {
    const std::uint64_t v = data[i];
    w += v;
    m += static_cast<double>(static_cast<std::uint64_t>(i) * v);
    if (i == end) break;
  }
  // Without any weight there is no mean, so 0 is returned without an error.
  return w == 0 ? 0.0f : static_cast<float>(m / static_cast<double>(w));
}

unsigned char ClampByte(float v) {
  if (!(v > 0.0f)) return 0;  // negative or NaN
  if (v > 255.0f) return 255;
  return static_cast<unsigned char>(v);
}

}  // namespace

// ---------------------------------------------------------------- YPlot

void YPlot::SetYRange(int yMin, unsigned yMax) {
  const double lo = yMin;
  const double hi = yMax;
  // An empty or reversed range is refused and leaves the earlier range and automatic ranging as
  // they were.
  if (hi > lo) {
    YMin = lo;
    YMax = hi;
    autoRange = 0;
    return;
  }
  lumarix::core::Fail(1007, "YPlot::SetYRange");
}

// Maps XMin to X0 and XMax to X1, so it is meaningful only after DrawAnnotations has laid out the
// plot.
int YPlot::XView(double x) const { return Shift(X0, (X1 - X0) * (x - XMin) / (XMax - XMin)); }

// Y0 is the bottom row and Y1 the top, so larger values land on smaller rows.
int YPlot::YView(double y) const { return Shift(Y0, (Y1 - Y0) * (y - YMin) / (YMax - YMin)); }

// Lays out the plot area in X0, X1, Y0 and Y1, which XView and YView then use, and draws axes,
// ticks and labels around it. The ranges must be set beforehand and must not be empty.
void YPlot::DrawAnnotations(HDC dc, int W, int H, int X, int Y, const char* xLabel, const char* yLabel) {
  if (!xLabel) xLabel = "";
  if (!yLabel) yLabel = "";
  W = Limit(W);
  H = Limit(H);
  X = Limit(X);
  Y = Limit(Y);
  char text[64];
  FormatValue(text, sizeof text, YMin);
  int wY = TextExtent(dc, text).cx;
  FormatValue(text, sizeof text, YMax);
  wY = Limit(std::max(wY, static_cast<int>(TextExtent(dc, text).cx)));
  const SIZE xl = TextExtent(dc, xLabel);
  const int wX = Limit(xl.cx);
  const int h = Limit(xl.cy);
  const int half = h / 2, quarter = h / 4, third = h / 3;

  // Margins come from the text size. With X = 0, W = 400, h = 16, wY = 24 and wX = 40, the plot
  // runs from column 48 to 336; with Y = 0 and H = 300, from row 260 up to 40.
  X0 = X + half + wY + h;
  X1 = X + W - half - wX - h;
  Y0 = Y + H - half - 2 * h;
  Y1 = Y + half + 2 * h;
  const double sx = (X1 - X0) / (XMax - XMin);
  const double sy = (Y1 - Y0) / (YMax - YMin);

  // The caller's drawing state is saved here and put back at the end.
  const int oldBk = GetBkMode(dc);
  const unsigned oldAlign = GetTextAlign(dc);
  HGDIOBJ oldPen = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ oldBrush = GetCurrentObject(dc, OBJ_BRUSH);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SetBkMode(dc, TRANSPARENT);

  // Horizontal axis at the row of value 0, two pixels thick, arrow at the right.
  const int yz = Limit(static_cast<double>(Y0) - std::trunc(sy * YMin));
  const POINT xArrow[3] = {{X + W - half, yz}, {X + W - half - h, yz - quarter}, {X + W - half - h, yz + quarter}};
  Polygon(dc, xArrow, 3);
  Line(dc, X + half, yz, X + W - half - h, yz);
  Line(dc, X + half, yz + 1, X + W - half - h, yz + 1);

  // Vertical axis at X0, two pixels thick, arrow at the top.
  const POINT yArrow[3] = {{X0, Y + half}, {X0 - quarter, Y + half + h}, {X0 + quarter, Y + half + h}};
  Polygon(dc, yArrow, 3);
  Line(dc, X0, Y + half + h, X0, Y + H - half);
  Line(dc, X0 + 1, Y + half + h, X0 + 1, Y + H - half);

  // Horizontal ticks: cells wide enough for the widest label.
  {
    // Digits of the largest label (a range set by hand may be anything).
    const double labelDigits = std::ceil(std::log10(XMax));
    const int n = labelDigits > 1.0 ? static_cast<int>(std::min(labelDigits, 30.0)) : 1;
    char digits[32];
    // The extra digit covers exact powers of ten: log10(1000) is 3, yet the label has four digits.
    // The cap leaves room for the terminator.
    const int run = std::min(n + 1, static_cast<int>(sizeof digits) - 1);
    std::memset(digits, '0', run);
    digits[run] = 0;
    const int cell = std::max(1, static_cast<int>(TextExtent(dc, digits).cx));
    // A plot narrower than one label still counts as one cell, as TickStep cannot reach a positive
    // range with none.
    const int count = std::max(1, (X1 - X0) / cell);
    const double step = TickStep(count, XMax);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    double last = 0.0;
    int ticks = 0;
    // Starts one step in, so the origin gets no tick or label.
    for (double t = step; t <= XMax && ticks < kMaxTicks; t += step, ++ticks) {
      const int x = Shift(X0, t * sx);
      Line(dc, x, Y1, x, Y0 + half);
      FormatValue(text, sizeof text, t);
      Text(dc, x, Y0 + h, text);
      last = t;
    }
    // The last regular tick fell short of the end, as 250 does for an XMax of 255 in steps of 50,
    // so the end gets its own line and label.
    if (last < XMax) {
      Line(dc, X1, Y1, X1, Y0);
      SetTextAlign(dc, TA_RIGHT | TA_TOP);
      FormatValue(text, sizeof text, XMax);
      Text(dc, X + W - half, Y0 + h, text);
    }
  }

  // Vertical ticks: one text height per cell.
  {
    const double range = YMax - YMin;
    const int count = std::max(1, h > 0 ? (Y0 - Y1) / h : 1);
    const double step = TickStep(count, range);
    // Tick positions as multiples of step: from -56 to 200 in steps of 50 they run from -1 to 4.
    // The top is then already a tick, while the bottom needs the separate label below.
    const double lo = std::ceil(YMin / step);
    const double hi = std::floor(YMax / step);
    if (hi * step != YMax) {
      Line(dc, X1, Y1, X0, Y1);
      SetTextAlign(dc, TA_RIGHT | TA_TOP);
      FormatValue(text, sizeof text, YMax);
      Text(dc, X0 - h, Y + half, text);
    }
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    int ticks = 0;
    // k stays a double, so a huge range cannot overflow a counter.
    for (double k = hi; k >= lo && ticks < kMaxTicks; k -= 1.0, ++ticks) {
      // The horizontal axis already marks 0.
      if (k == 0) continue;
      const int y = Shift(Y0, (k * step - YMin) * sy);
      Line(dc, X1, y, X0 - half, y);
      FormatValue(text, sizeof text, k * step);
      Text(dc, X0 - h, y + third, text);
    }
    if (lo * step != YMin) {
      Line(dc, X1, Y0, X0, Y0);
      SetTextAlign(dc, TA_RIGHT | TA_TOP);
      FormatValue(text, sizeof text, YMin);
      Text(dc, X0 - h, Y0 + h, text);
    }
  }

  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  Text(dc, X + W - half, yz - h, xLabel);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  Text(dc, X0 + h, Y + half, yLabel);

  // The pen and brush selected above are stock objects, so there is nothing to delete once the
  // caller's are back.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SetBkMode(dc, oldBk);
  SetTextAlign(dc, oldAlign);
}

// ---------------------------------------------------------------- vectors

YBW8Vector::YBW8Vector(unsigned maxElements, int unsignedValues) : unsignedValues(unsignedValues) {
  SetMaxElements(maxElements);
}
YBW16Vector::YBW16Vector(unsigned maxElements, int unsignedValues) : unsignedValues(unsignedValues) {
  SetMaxElements(maxElements);
}
YBW32Vector::YBW32Vector(unsigned maxElements, int unsignedValues) : unsignedValues(unsignedValues) {
  SetMaxElements(maxElements);
}
YC24Vector::YC24Vector(unsigned maxElements) { SetMaxElements(maxElements); }

void YBW8Vector::Draw(HDC dc, float width, float height, float orgX, float orgY) {
  DrawGrey(*this, dc, width, height, orgX, orgY);
}
void YBW16Vector::Draw(HDC dc, float width, float height, float orgX, float orgY) {
  DrawGrey(*this, dc, width, height, orgX, orgY);
}
void YBW32Vector::Draw(HDC dc, float width, float height, float orgX, float orgY) {
  DrawGrey(*this, dc, width, height, orgX, orgY);
}

void YC24Vector::Draw(HDC dc, float width, float height, float orgX, float orgY, void* pen0, void* pen1, void* pen2) {
  const unsigned count = GetNumElements();
  const YC24* data = GetDataPtr();
  plot.XMin = 0;
  plot.XMax = std::max(static_cast<int>(count - 1), 1);
  if (plot.autoRange) {
    // Components are plotted as they are stored, from 0 up, so only the maximum has to be
    // searched.
    plot.YMin = 0;
    plot.YMax = 0;
    for (unsigned i = 0; i < count; ++i)
      for (int c = 0; c < 3; ++c) plot.YMax = std::max(plot.YMax, static_cast<double>(data[i].b[c]));
    if (plot.YMax == plot.YMin) plot.YMax = plot.YMin + 1;
  }
  plot.DrawAnnotations(dc, Limit(width), Limit(height), Limit(orgX), Limit(orgY), "Index", "Value");
  // Taken after DrawAnnotations, which has put the caller's pen back by then.
  HGDIOBJ previous = GetCurrentObject(dc, OBJ_PEN);
  void* pens[3] = {pen0, pen1, pen2};
  for (int component = 0; component < 3; ++component) {
    // A null pen keeps whatever is selected, which for a later component may be the pen of the one
    // before.
    if (pens[component]) SelectObject(dc, static_cast<HGDIOBJ>(pens[component]));
    const int byte = 2 - component;  // component 0 lies in byte 2
    Curve(dc, plot, count, [&](unsigned i) { return static_cast<double>(data[i].b[byte]); });
  }
  SelectObject(dc, previous);
}

void YBW8Vector::SetupThreshold(unsigned char threshold, unsigned char below, unsigned char above) {
  YOk();
  SetNumElements(256);
  // Both checks come before the loop because it writes 256 entries without looking at the size
  // again.
  if (YGetError() >= 1000 || GetNumElements() != 256) {
    YTraceError("YBW8Vector::SetupThreshold");
    return;
  }
  unsigned char* table = GetDataPtr();
  // The threshold itself counts as above: with 128, entries 0 to 127 get `below` and 128 to 255
  // get `above`.
  for (int i = 0; i < 256; ++i) table[i] = i < threshold ? below : above;
}

// Builds a 256-entry lookup table. A gamma below 1 is applied before gain and offset, a larger one
// after them. With gain 1 and offset 0, entry 128 becomes 180 for gamma 0.5 and 64 for gamma 2.
void YBW8Vector::SetupGainOffset(float gain, float offset, float gamma) {
  YOk();
  SetNumElements(256);
  if (YGetError() >= 1000 || GetNumElements() != 256) {
    YTraceError("YBW8Vector::SetupGainOffset");
    return;
  }
  unsigned char* table = GetDataPtr();
  const bool identityGamma = gamma == 1.0f;
  for (int i = 0; i < 256; ++i) {
    const float fi = static_cast<float>(i);
    if (identityGamma) {
      table[i] = ClampByte(std::trunc(gain * fi + offset));
    } else if (gamma < 1.0f) {
      table[i] = ClampByte(std::trunc(std::pow(fi / 255.0f, gamma) * (gain * 255.0f) + offset));
    } else {
      // A negative base raised to a fractional power would be NaN, hence the floor at 0.
      const float base = std::max(0.0f, gain * fi + offset);
      const float v = std::trunc(std::pow(base / 255.0f, gamma) * 255.0f);
      table[i] = ClampByte(std::min(255.0f, v));
    }
  }
}

float YBW8Vector::WeighedMoment(unsigned start, unsigned end) {
  return Moment(GetDataPtr(), GetNumElements(), start, end);
}
float YBW16Vector::WeighedMoment(unsigned start, unsigned end) {
  return Moment(GetDataPtr(), GetNumElements(), start, end);
}
float YBW32Vector::WeighedMoment(unsigned start, unsigned end) {
  return Moment(GetDataPtr(), GetNumElements(), start, end);
}
