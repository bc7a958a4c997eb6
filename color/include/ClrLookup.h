// YColorLookup: a colour conversion baked into a table so that whole C24
// images convert quickly. Two representations: a 3-D table of output colours
// on a regular grid over the colour cube (read at the grid node at or below
// the colour, or with exact integer trilinear interpolation), and three
// independent 256-entry component tables (filled by the white balance).
#pragma once
#include <cstdint>

#include "ClrTypes.h"
#include "YPlotVectors.h"
#include "YROI.h"

class YColorLookup {
 public:
  // Index bits outside 4..6 set 1011 (the lookup keeps 5). No table yet.
  explicit YColorLookup(unsigned IndexBits = 5, int Interpolation = 0);
  virtual ~YColorLookup();
  YColorLookup(const YColorLookup&) = delete;
  YColorLookup& operator=(const YColorLookup&) = delete;

  void SetInterpolation(int interpolation) { m_Interpolation = interpolation; }
  int GetInterpolation() const { return m_Interpolation; }
  // 0 drops the table (mode -1); 4, 5 or 6 allocate one unless the lookup
  // already holds a table of that size; any other value sets 1011.
  void SetIndexBits(unsigned indexBits);
  unsigned GetIndexBits() const { return m_IndexBits; }
  Y_COLOR_SYSTEM GetColorSystemIn() const { return m_ColorSystemIn; }
  Y_COLOR_SYSTEM GetColorSystemOut() const { return m_ColorSystemOut; }

  // One colour. An uninitialised lookup sets 9001 and leaves `out` alone.
  void Transform(YC24 in, YC24& out);
  // Whole region: 1400, 1403, 9000 when the source is not in the lookup's
  // input system; then the destination is labelled with the output system;
  // then 9001 when the lookup holds no table.
  void Transform(YROIC24* src, YROIC24* dst);

  // Fills of the 3-D table. Systems without a conversion (none, bilevel,
  // grey level, labelised) are refused with 9002 by the two conversions.
  void ConvertFromRGB(Y_COLOR_SYSTEM system);
  void ConvertToRGB(Y_COLOR_SYSTEM system);
  void AdjustGainOffset(Y_COLOR_SYSTEM system, float Gain0, float Offset0, float Gain1, float Offset1, float Gain2,
                        float Offset2);
  // fn sees each node colour dequantised as RGB and must write all three
  // result components (0..1); a null fn is refused with 1011.
  void SetTransform(void (*fn)(YColor, YColor&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out);

  // Calibration from measured references onto true XYZ colours (1, 3 or 4
  // pairs) and white balance into the component tables.
  void Calibrate(YC24 measured, float X, float Y, float Z);
  void Calibrate(YC24 measured1, float X1, float Y1, float Z1, YC24 measured2, float X2, float Y2, float Z2,
                 YC24 measured3, float X3, float Y3, float Z3);
  void Calibrate(YC24 measured1, float X1, float Y1, float Z1, YC24 measured2, float X2, float Y2, float Z2,
                 YC24 measured3, float X3, float Y3, float Z3, YC24 measured4, float X4, float Y4, float Z4);
  void WhiteBalance(float Gain = 1, float Gamma = 1, float BalanceR = 255, float BalanceG = 255, float BalanceB = 255);

  // -1 no usable table, 0 component tables, 2 node table.
  int GetMode() const { return m_Mode; }
  // The colour form over a run of pixels (src may equal dst); does nothing
  // when the lookup holds no table. Used by the image operations.
  void TransformRow(const YC24* src, YC24* dst, int count) const;
  // The component tables (entries only after a white balance).
  YBW8Vector& GetComponentTable(unsigned component);

 private:
  template <class NodeFn>
  bool FillNodes(const char* trace, NodeFn&& node);
  template <class NodeFn>
  void RecordAndFill(const char* trace, Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out, NodeFn&& node);
  bool ReserveNodes(const char* trace);
  bool AllocateNodes(unsigned indexBits);
  void FreeNodes();
  bool CalibrateWith(const char* trace, const float (*matrix)[4]);

  std::int32_t m_Mode = -1;
  Y_COLOR_SYSTEM m_ColorSystemIn = Y_COLOR_SYSTEM_NONE;
  Y_COLOR_SYSTEM m_ColorSystemOut = Y_COLOR_SYSTEM_NONE;
  YBW8Vector m_Table0{0, 1};
  YBW8Vector m_Table1{0, 1};
  YBW8Vector m_Table2{0, 1};
  YC24* m_pNodes = nullptr;
  std::uint32_t m_IndexBits = 5;
  int m_Interpolation = 0;
};
