// Calibration of a colour lookup from reference pairs, and white balance.
#include <cmath>
#include <cstring>

#include "ClrConvert.h"
#include "ClrLookup.h"
#include "YLinearSolve.h"
#include "core/Frame.h"
#include "systems/ClrSystems_internal.h"

using lumarix::core::Fail;

namespace {

// One calibration pair, with both colours held as unquantised RGB, so the fitted map goes from RGB
// to RGB although the caller gives the truth in XYZ.
struct Reference {
  YRGB measured;
  YRGB truth;
};

Reference MakeReference(YC24 measured, float x, float y, float z) {
  Reference r;
  ClrDequantize(measured, r.measured);
  ClrXYZToRGB(YXYZ{x, y, z}, r.truth);
  return r;
}

// Lets the fits index components 0, 1 and 2 in loops; it relies on YRGB being exactly three
// consecutive floats.
const float* AsArray(const YRGB& c) { return &c.R; }

}  // namespace

void YColorLookup::Calibrate(YC24 measured, float X, float Y, float Z) {
  YOk();
  constexpr const char* kTrace = "YColorLookup::Calibrate (1 reference)";
  if (!ReserveNodes(kTrace)) return;
  const Reference r = MakeReference(measured, X, Y, Z);
  const float* m = AsArray(r.measured);
  const float* t = AsArray(r.truth);
  float map[3][4] = {};
  // One pair fixes only a gain per component, so the off-diagonal terms and the offset column 3
  // stay zero. A measured 0.5 with a true 0.6 gives a gain of 1.2.
  for (int j = 0; j < 3; ++j) map[j][j] = t[j] / m[j];  // a zero measurement gives inf or NaN; the quantiser clamps
  CalibrateWith(kTrace, map);
}

void YColorLookup::Calibrate(YC24 m1, float X1, float Y1, float Z1, YC24 m2, float X2, float Y2, float Z2, YC24 m3,
                             float X3, float Y3, float Z3) {
  YOk();
  constexpr const char* kTrace = "YColorLookup::Calibrate (2 references)";
  if (!ReserveNodes(kTrace)) return;
  const Reference refs[3] = {MakeReference(m1, X1, Y1, Z1), MakeReference(m2, X2, Y2, Z2),
                             MakeReference(m3, X3, Y3, Z3)};
  // Rows of the system are the measured colours (column-order storage).
  float a[9];
  // Reference i fills row i, and component c sits 3 * c further on: component 2 of reference 1
  // lands in a[7].
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) a[i + 3 * c] = AsArray(refs[i].measured)[c];
  float map[3][4] = {};
  for (int j = 0; j < 3; ++j) {
    // Each output component is a separate system with the same matrix. The matrix is filled once
    // for all three solves, so SolveCramer3x3 must leave it unchanged.
    float b[3] = {AsArray(refs[0].truth)[j], AsArray(refs[1].truth)[j], AsArray(refs[2].truth)[j]};
    if (lumarix::SolveCramer3x3(a, 3, b) != 0) {
      // Dependent references: no map exists, so no table either.
      FreeNodes();
      // Mode -1 marks the lookup as having no usable table, whatever mode it was in before the
      // call.
      m_Mode = -1;
      Fail(1050, kTrace);
      return;
    }
    // The solver has replaced the right-hand side with the solution, which is row j of the map;
    // column 3 stays zero because three pairs leave no freedom for an offset.
    for (int c = 0; c < 3; ++c) map[j][c] = b[c];
  }
  CalibrateWith(kTrace, map);
}

void YColorLookup::Calibrate(YC24 m1, float X1, float Y1, float Z1, YC24 m2, float X2, float Y2, float Z2, YC24 m3,
                             float X3, float Y3, float Z3, YC24 m4, float X4, float Y4, float Z4) {
  YOk();
  constexpr const char* kTrace = "YColorLookup::Calibrate (3 references)";
  if (!ReserveNodes(kTrace)) return;
  const Reference refs[4] = {MakeReference(m1, X1, Y1, Z1), MakeReference(m2, X2, Y2, Z2),
                             MakeReference(m3, X3, Y3, Z3), MakeReference(m4, X4, Y4, Z4)};
  float map[3][4] = {};
  for (int j = 0; j < 3; ++j) {
    // Rows (m_i0, m_i1, m_i2, 1); the solver factors in place, so refill.
    float a[16];
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 3; ++c) a[i + 4 * c] = AsArray(refs[i].measured)[c];
      // The constant 1 makes the fourth unknown an offset, so four pairs determine the three
      // factors and the offset of each output component exactly.
      a[i + 4 * 3] = 1.0f;
    }
    float b[4];
    for (int i = 0; i < 4; ++i) b[i] = AsArray(refs[i].truth)[j];
    if (lumarix::SolveLU(a, 4, b, 4) != 0) {
      FreeNodes();
      m_Mode = -1;
      // An error 1301 already set is passed on as it is; other solver failures are reported as
      // 1050.
      Fail(YGetError() == 1301 ? 1301 : 1050, kTrace);
      return;
    }
    for (int c = 0; c < 4; ++c) map[j][c] = b[c];
  }
  CalibrateWith(kTrace, map);
}

void YColorLookup::WhiteBalance(float Gain, float Gamma, float BalanceR, float BalanceG, float BalanceB) {
  YOk();
  constexpr const char* kTrace = "YColorLookup::WhiteBalance";
  const float args[5] = {Gain, Gamma, BalanceR, BalanceG, BalanceB};
  for (int i = 0; i < 5; ++i) {
    // The code names the argument by position: 1011 for Gain, 1012 for Gamma, and 1013 to 1015 for
    // the balance values.
    if (!(args[i] > 0.0f)) {  // NaN fails too
      Fail(1011 + i, kTrace);
      return;
    }
  }
  m_ColorSystemIn = Y_COLOR_SYSTEM_RGB;
  m_ColorSystemOut = Y_COLOR_SYSTEM_RGB;
  const float mean = static_cast<float>((static_cast<double>(BalanceR) + BalanceG + BalanceB) / 3.0);
  // Each factor pulls its component of the measured white to the common mean. With gain 1 and a
  // white of (200, 100, 150) the mean is 150 and the factors are 0.75, 1.5 and 1, so all three
  // components reach 150.
  float k[3] = {static_cast<float>(static_cast<double>(Gain) * mean / BalanceR),
                static_cast<float>(static_cast<double>(Gain) * mean / BalanceG),
                static_cast<float>(static_cast<double>(Gain) * mean / BalanceB)};
  for (float& f : k) {
    // Raising the factor here allows one shared power per level below, since (f * v)^Gamma equals
    // f^Gamma * v^Gamma.
    if (Gamma != 1.0f) f = std::pow(f, Gamma);
    f *= 255.0f;
  }
  YBW8Vector* tables[3] = {&m_Table0, &m_Table1, &m_Table2};
  for (YBW8Vector* t : tables) {
    // Cleared for each table, so the error read after the resize belongs to that resize.
    YOk();
    t->SetNumElements(256);
    if (YGetError() != 0 || t->GetNumElements() != 256) {
      YTraceError(kTrace);
      return;
    }
  }
  for (int x = 0; x < 256; ++x) {
    const float v = std::pow(static_cast<float>(x) / 255.0f, Gamma);
    for (int j = 0; j < 3; ++j) {
      const float product = k[j] * v;
      // Rounds to the nearest level before clamping. With a factor of 1.5 and gamma 1, level 128
      // gives 192, while level 200 gives 300 and is stored as 255.
      const double level = std::floor(static_cast<double>(product) + 0.5);
      // An infinite factor times a zero level is not a number: it maps to 0
      // like a negative value (a byte cannot be converted from it).
      tables[j]->GetDataPtr()[x] = static_cast<unsigned char>(!(level >= 0.0) ? 0 : level > 255.0 ? 255 : level);
    }
  }
  // The mode switches only after all three tables are full; a failed resize returns earlier and
  // leaves the mode unchanged.
  m_Mode = 0;
}
