// The model body of a model file: version 6, the rectangle body with the
// whole component tree, then the parameters (later versions append).
#include <cstdio>
#include <cstring>

#include "YBGA.h"
#include "model/Tree.h"

using namespace lumarix::bga;

namespace {

inline constexpr unsigned kModelVersion = 6;

// Fields in one direction; the first short transfer sets 1103 (reading) or
// 1104 (writing) and skips the rest.
class Fields {
 public:
  Fields(void* file, int save) : f_(static_cast<std::FILE*>(file)), save_(save != 0) {}
  bool ok() const { return ok_; }
  Fields& U32(std::uint32_t& v) {
    unsigned char b[4];
    if (save_) YPutU32(b, v);
    Raw(b, 4);
    if (ok_ && !save_) v = YGetU32(b);
    return *this;
  }
  Fields& I32(std::int32_t& v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    U32(u);
    v = static_cast<std::int32_t>(u);
    return *this;
  }
  Fields& F32(float& v) {
    unsigned char b[4];
    if (save_) YPutF32(b, v);
    Raw(b, 4);
    if (ok_ && !save_) v = YGetF32(b);
    return *this;
  }
  Fields& Byte(std::uint8_t& v) { return Raw(&v, 1); }

 private:
  Fields& Raw(void* p, std::size_t n) {
    if (!ok_) return *this;
    if (!f_ || (save_ ? std::fwrite(p, 1, n, f_) : std::fread(p, 1, n, f_)) != n) {
      YSetError(save_ ? 1104 : 1103);
      ok_ = false;
    }
    return *this;
  }
  std::FILE* f_;
  bool save_;
  bool ok_ = true;
};

// A column-by-row table whose rows divide its slots (a stored row count
// is not tied to the slots by the file itself).
bool Grid(YRectangleShape* r) {
  if (!r->Get2DArray()) return true;
  return r->GetIndexed() && r->GetNumRows() > 0 && r->GetMaxIndex() % r->GetNumRows() == 0;
}

// A tree read from a file holds components of arrays of balls and at least
// one component; anything else is not a model.
bool WellFormed(YBGA* model) {
  if (model->GetNumDaughters() == 0 || !Grid(model)) return false;
  for (unsigned i = 0; i < model->GetMaxIndex(); ++i) {
    YShape* c = model->GetDaughter(i);
    if (!c) continue;
    if (c->GetType() != INS_BGA_COMPONENT) return false;
    for (unsigned j = 0; j < c->GetMaxIndex(); ++j) {
      YShape* a = c->GetDaughter(j);
      if (!a) continue;
      if (a->GetType() != INS_BGA_ARRAY) return false;
      // Ball arrays are always column-by-row tables.
      auto* grid = static_cast<YBGAArray*>(a);
      if (grid->GetMaxIndex() == 0 || !grid->Get2DArray() || !Grid(grid)) return false;
      for (unsigned k = 0; k < a->GetMaxIndex(); ++k) {
        YShape* b = a->GetDaughter(k);
        if (b && b->GetType() != INS_BGA_BALL) return false;
      }
    }
  }
  return true;
}

}  // namespace

void YBGA::Serialize(void* file, int save, unsigned version, int) {
  YOk();
  std::uint8_t v = kModelVersion;
  if (!save) {
    DetachDaughters();
    m_un32CurrentArray = 0;
    m_un32CurrentComponent = 0;
  }
  {
    Fields head(file, save);
    head.Byte(v);
    if (!head.ok()) return;
    if (!save && v > kModelVersion) {
      YSetError(12010);
      return;
    }
  }
  YRectangleShape::Serialize(file, save, version, 1);
  if (YGetError() >= 1000) return;
  if (!save && !WellFormed(this)) {
    YSetError(1103);
    return;
  }

  // Read into copies: a body cut short changes none of the parameters.
  std::int32_t singulated = m_bSingulatedComponents, white = m_bWhiteOnBlack;
  std::int32_t symmetry = m_eSymmetry, unit = m_eUnit;
  float circularity = m_f32BallCircularityTolerance, diameter = m_f32BallDiameter;
  float diameterTol = m_f32BallDiameterTolerance, offX = m_f32BallOffsetXTolerance, offY = m_f32BallOffsetYTolerance;
  float pitchX = m_f32BallPitchXTolerance, pitchY = m_f32BallPitchYTolerance;
  std::uint32_t maxMissing = m_un32MaxMissingBalls;
  std::uint32_t diagMask = m_un32EnabledQualityDiagnostics, statMask = m_un32EnabledQualityStatistics;
  std::uint32_t threshold = m_un32BlobThreshold, minArea = m_un32MinBlobArea, maxArea = m_un32MaxBlobArea;
  float doughnut = m_f32BallDoughnutnessTolerance, outer = m_f32OuterRoiDiameter, inner = m_f32InnerRoiDiameter;
  std::int32_t fineBall = m_bFineBallMeasure, fineCircularity = m_bFineCircularity;

  Fields f(file, save);
  f.I32(singulated).I32(white).I32(symmetry).I32(unit).F32(circularity).F32(diameter).F32(diameterTol);
  f.F32(offX).F32(offY).F32(pitchX).F32(pitchY).U32(maxMissing);
  if (v >= 2) f.U32(diagMask).U32(statMask);
  if (v >= 3) f.U32(threshold).U32(minArea).U32(maxArea);
  if (v >= 4) f.F32(doughnut).F32(outer).F32(inner);
  else doughnut = 0, outer = 1.5f, inner = 0.5f;
  if (v >= 5) f.I32(fineBall);
  else fineBall = 0;
  if (v >= 6) f.I32(fineCircularity);
  else fineCircularity = 0;
  if (!f.ok()) return;

  if (!save) {
    m_bSingulatedComponents = singulated, m_bWhiteOnBlack = white;
    m_eSymmetry = static_cast<BGA_SYMMETRY>(symmetry), m_eUnit = static_cast<Y_MEASUREMENT_UNITS>(unit);
    m_f32BallCircularityTolerance = circularity, m_f32BallDiameter = diameter;
    m_f32BallDiameterTolerance = diameterTol, m_f32BallOffsetXTolerance = offX, m_f32BallOffsetYTolerance = offY;
    m_f32BallPitchXTolerance = pitchX, m_f32BallPitchYTolerance = pitchY;
    m_un32MaxMissingBalls = maxMissing;
    m_un32EnabledQualityDiagnostics = diagMask, m_un32EnabledQualityStatistics = statMask;
    m_un32BlobThreshold = threshold, m_un32MinBlobArea = minArea, m_un32MaxBlobArea = maxArea;
    m_f32BallDoughnutnessTolerance = doughnut, m_f32OuterRoiDiameter = outer, m_f32InnerRoiDiameter = inner;
    m_bFineBallMeasure = fineBall, m_bFineCircularity = fineCircularity;
  }
  ApplyBallNominal();
  // A stored offset tolerance below 0 is refused by the setter: not an error of the file.
  YOk();
}
