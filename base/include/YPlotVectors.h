// Grey-level and colour vectors with plots: YBW8Vector (also the 256-entry
// lookup table of the point operations), YBW16Vector, YBW32Vector and
// YC24Vector, each drawing itself as a curve inside labelled axes (YPlot).
#pragma once
#include "Gdi.h"
#include "YTypes.h"
#include "YVectorTemplate.h"

// Axes, grid and tick labels around a plot area, and the mapping from data
// to device coordinates of the last drawing.
class YPlot {
 public:
  double XMin = 0, XMax = 1;  // data range of the horizontal axis
  double YMin = 0, YMax = 1;  // data range of the vertical axis
  int X0 = 0;                 // device column of XMin (the vertical axis)
  int X1 = 0;                 // device column of XMax
  int Y0 = 0;                 // device row of YMin (bottom of the plot area)
  int Y1 = 0;                 // device row of YMax (top of the plot area)
  int autoRange = 1;          // non-zero: Draw takes the vertical range from the data

  // Fixes the vertical range (1007 when yMax <= yMin); automatic ranging stays off afterwards.
  void SetYRange(int yMin, unsigned yMax);
  int XView(double x) const;
  int YView(double y) const;
  // Lays out the plot area in the rectangle and draws axes, grid, tick labels and axis labels.
  void DrawAnnotations(HDC dc, int width, int height, int orgX, int orgY, const char* xLabel, const char* yLabel);
};

class YBW8Vector : public YVectorTemplate<unsigned char> {
 public:
  YPlot plot;
  int unsignedValues;  // non-zero: Draw reads elements as unsigned, else as signed

  explicit YBW8Vector(unsigned maxElements = 0, int unsignedValues = 1);
  void SetYRange(int yMin, unsigned yMax) { plot.SetYRange(yMin, yMax); }
  void Draw(HDC dc, float width, float height, float orgX, float orgY);
  void SetupThreshold(unsigned char threshold, unsigned char below, unsigned char above);
  void SetupGainOffset(float gain, float offset, float gamma);
  float WeighedMoment(unsigned start, unsigned end);
};

class YBW16Vector : public YVectorTemplate<unsigned short> {
 public:
  YPlot plot;
  int unsignedValues;

  explicit YBW16Vector(unsigned maxElements = 0, int unsignedValues = 1);
  void SetYRange(int yMin, unsigned yMax) { plot.SetYRange(yMin, yMax); }
  void Draw(HDC dc, float width, float height, float orgX, float orgY);
  float WeighedMoment(unsigned start, unsigned end);
};

class YBW32Vector : public YVectorTemplate<unsigned int> {
 public:
  YPlot plot;
  int unsignedValues;

  explicit YBW32Vector(unsigned maxElements = 0, int unsignedValues = 1);
  void SetYRange(int yMin, unsigned yMax) { plot.SetYRange(yMin, yMax); }
  void Draw(HDC dc, float width, float height, float orgX, float orgY);
  float WeighedMoment(unsigned start, unsigned end);
};

class YC24Vector : public YVectorTemplate<YC24> {
 public:
  YPlot plot;

  explicit YC24Vector(unsigned maxElements = 0);
  void SetYRange(int yMin, unsigned yMax) { plot.SetYRange(yMin, yMax); }
  // One curve per colour component (0, 1, 2); a null pen keeps the pen in use.
  void Draw(HDC dc, float width, float height, float orgX, float orgY, void* pen0 = nullptr, void* pen1 = nullptr,
            void* pen2 = nullptr);
};
