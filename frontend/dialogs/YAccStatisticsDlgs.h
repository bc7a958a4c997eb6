// The pixel statistics dialogs: grey (minimum, maximum, average, variance,
// standard deviation, counts against two thresholds, centre of gravity)
// and colour (averages, then variances and covariances or standard
// deviations and correlation coefficients). They change no image: results
// are shown in their own fields and the calls recorded with their result
// variables, each declared once per script.
#pragma once
#include "YROI.h"
#include "dialogs/OperationDialog.h"

namespace lumarix::frontend {

class YAccGrayPixelStatisticsDlg : public YAccOperationDialog {
 public:
  enum : ui::CtrlId {
    kIdMinimum = 1464,
    kIdMaximum = 1465,
    kIdAverage = 1466,
    kIdVariance = 1475,
    kIdStdDev = 1467,
    kIdPixelCount = 1483,
    kIdGravity = 1472,
    kIdMinText = 1471,
    kIdMaxText = 1470,
    kIdAverageText = 1469,
    kIdVarianceText = 1476,
    kIdStdDevText = 1468,
    kIdLow = 1487,
    kIdLowSpin = 1488,
    kIdHigh = 1485,
    kIdHighSpin = 1486,
    kIdBelow = 1484,
    kIdBetween = 1489,
    kIdAbove = 1491,
    kIdGravityThr = 1594,
    kIdGravityThrSpin = 1595,
    kIdGravityX = 1473,
    kIdGravityY = 1474,
  };
  explicit YAccGrayPixelStatisticsDlg(YAccApp& app);

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;

 private:
  // Execute's steps, one per statistic: the library call, its fields, its
  // recorded line. False when the library failed (the message was shown).
  bool MinMaxAverage(YROIBW8* src);
  bool Variance(YROIBW8* src);
  bool StdDev(YROIBW8* src);
  bool PixelCount(YROIBW8* src);
  bool GravityCenter(YROIBW8* src);
};

class YAccColorPixelStatisticsDlg : public YAccOperationDialog {
 public:
  enum : ui::CtrlId {
    kIdAverage = 1466,
    kIdVariance = 1475,
    kIdShowVariance = 1482,
    kIdShowStdDev = 1483,
    kIdAverage0 = 1804,
    kIdAverage1 = 1807,
    kIdAverage2 = 1808,
    kIdSecondLabel = 1806,
    kIdSecond0 = 1805,
    kIdSecond1 = 1809,
    kIdSecond2 = 1810,
    kIdThirdLabel = 1814,
    kIdThird01 = 1811,
    kIdThird12 = 1812,
    kIdThird20 = 1813,
    kIdSwatch = 1932,
  };
  explicit YAccColorPixelStatisticsDlg(YAccApp& app);

  // The swatch's colour: the last averages as red, green and blue bytes
  // (the button face until the first average).
  COLORREF SwatchColour() const { return m_Swatch; }

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;

 private:
  // Execute's steps: the averages, then the second-order statistics shown.
  bool Averages(YROIC24* src);
  bool SecondOrder(YROIC24* src);
  void ShowSecondOrderLabels();
  void DrawAverageColor();

  COLORREF m_Swatch = 0xC0C0C0;  // the button face
  int m_Initialised = 0;
};

}  // namespace lumarix::frontend
