// The reader object: defaults, size, coupled skew and scale settings.
#include "YMatrixCode.h"

#include <cmath>
#include <cstring>

#include "YUnits.h"
#include "ecc/Symbols.h"
#include "model/Model.h"

namespace lumarix::mxc {

// Sets up the reader object, its defaults and buffers, and keeps its search settings consistent. A
// size goes through SetFoundSize, which looks up the module counts and sizes the grid;
// SetSymbolSize also calls EnsureGrid. For skew and for scale, the setters keep tolerance = count
// * step / 2 while the count is not 0; FineLocation reads all three and replaces the step when the
// count is 0. Skew angles are held in radians and converted on the way in and out. The logarithm
// table is separate from the object and shared by all callers.
const unsigned char* LogTable() {
  // Built on the first call and kept until the program ends, so the returned pointer can be held.
  static const struct Table {
    unsigned char v[256];
    Table() {
      for (int x = 0; x < 256; ++x) {
        // Up to 4 the logarithm's argument is below 1 (53.75 * 4 / 255 = 0.84) and the result
        // would be negative, or infinite at 0. Level 5 is the first above it and gives 3.36,
        // stored as 3.
        if (x <= 4) {
          v[x] = 0;
          continue;
        }
        const double y = 255.0 * std::log(53.75 * x / 255.0) / std::log(53.75);
        // The small addition keeps a result that rounding left just under a whole number, as may
        // happen at 255, from dropping a level.
        v[x] = static_cast<unsigned char>(std::floor(y + 1e-9));
      }
    }
  } table;
  return table.v;
}

}  // namespace lumarix::mxc

using namespace lumarix::mxc;

// The skew tolerance is in radians, 7.2 degrees. Both counts start at 0, which leaves the number
// of steps to FineLocation.
YMatrixCode::YMatrixCode(MXC_SYMBOL_SIZE size)
    : m_eEccFamily(MXC_ECC_UNKNOWN),
      m_eSymbolSize(MXC_SIZE_UNKNOWN),
      m_eContrast(MXC_CONTRAST_UNKNOWN),
      m_eFlipping(MXC_NOT_FLIPPED),
      m_eLocationThresholdMode(MXC_MIN_RESIDUE),
      m_un32LocationThreshold(128),
      m_n32ImproveConnexity(0),
      m_f32SkewBias(0),
      m_f32SkewTolerance(0.12566370f),
      m_f32SkewStep(0),
      m_un32SkewCount(0),
      m_f32ScaleBias(1.0f),
      m_f32ScaleTolerance(0),
      m_f32ScaleStep(0),
      m_un32ScaleCount(0),
      m_eReadingThresholdMode(MXC_READ_TIME),
      m_un32ReadingThreshold(128),
      m_f32CellFilling(0.7f),
      m_n32CheckPrintQuality(1),
      m_un32PyramidLevels(0),
      m_un32UseLogTable(1),
      m_n32EdgeOperator(0),
      m_un32ThresholdPasses(1),
      m_un32RemoveBorderObjects(1),
      m_n32BackgroundFilter(0),
      m_un32Connexity(8),
      m_un32Smoothing(0),
      m_f32AreaFraction(0.01f),
      m_f32MaxElongation(2.5f),
      m_f32MinFilling(0.25f),
      m_f32CenterX(384),
      m_f32CenterY(288),
      m_f32Skew(0),
      m_f32Scale(1.0f),
      m_un32SymbolWidth(0),
      m_un32SymbolHeight(0),
      m_n32OrgX(0),
      m_n32OrgY(0),
      m_f32BestScore(0),
      m_f32CandidateWidth(35),
      m_f32CandidateHeight(35),
      m_un32NumCandidates(0),
      m_un32CurrentCandidate(0),
      m_un32NumCorners(0),
      m_eOrientation(MXC_ORIENTATION_UNKNOWN),
      m_un32RefinementPasses(4),
      m_f32CellPitchX(10),
      m_f32CellPitchY(10),
      m_un32MarginWidth(3),
      m_f32MinimumPrintGrowth(0),
      m_f32NominalPrintGrowth(1.0f),
      m_f32MaximumPrintGrowth(2.0f),
      m_f32SymbolContrast(1.0f),
      m_f32MeasuredPrintGrowth(1.0f),
      m_f32UnusedErrorCorrection(1.0f),
      m_un32NumForegroundModules(0),
      m_un32NumBackgroundModules(0),
      m_un32NumErrors(0),
      m_pEdgeView(nullptr),
      m_n32EdgeViewWidth(0),
      m_n32EdgeViewHeight(0),
      m_pCodedImage(NewCodedImage()) {
  std::memset(m_Candidates, 0, sizeof m_Candidates);
  std::memset(m_Corners, 0, sizeof m_Corners);
  // Must follow the initializers, which set the size to unknown and the module counts to 0; an
  // unknown size leaves them so.
  SetSymbolSize(size);
  BuildGaloisTables();
  m_Histogram.SetMaxElements(256);
}

YMatrixCode::~YMatrixCode() {
  m_MappedImage.SetSize(0, 0);
  m_FilteredImage.SetSize(0, 0);
  m_WorkImage.SetSize(0, 0);
  for (auto& level : m_Pyramid) level.SetSize(0, 0);
  for (auto& work : m_LevelWork) work.SetSize(0, 0);
  m_Histogram.SetMaxElements(0);
  // Readers that follow rebuild the map they need before reading.
  ReleasePlacement();
  // The object owns the container made by NewCodedImage, and may hand back a null one here.
  DeleteCodedImage(m_pCodedImage);
}

void YMatrixCode::SetSymbolSize(MXC_SYMBOL_SIZE size) {
  SetFoundSize(size);
  EnsureGrid();
}

void YMatrixCode::SetFoundSize(MXC_SYMBOL_SIZE size) {
  const SizeInfo* info = SizeOf(size);
  if (info == nullptr) {
    // Only the size code is reset: the width, height and grid keep their former values, so test
    // m_eSymbolSize before using them.
    m_eSymbolSize = MXC_SIZE_UNKNOWN;
    return;
  }
  m_eSymbolSize = size;
  m_un32SymbolWidth = static_cast<unsigned>(info->width);
  m_un32SymbolHeight = static_cast<unsigned>(info->height);
  SizeGrid(info->width, info->height);
}

void YMatrixCode::GetCorner(unsigned index, float& x, float& y) {
  // An index above 3 leaves x and y as the caller had them.
  if (index >= 4) return;
  x = m_Corners[index].x;
  y = m_Corners[index].y;
}

float YMatrixCode::GetSkewBias() { return YFromRadians(m_f32SkewBias); }
void YMatrixCode::SetSkewBias(float bias) { m_f32SkewBias = YToRadians(bias); }
float YMatrixCode::GetSkewTolerance() { return YFromRadians(m_f32SkewTolerance); }
void YMatrixCode::SetSkewTolerance(float tolerance) {
  m_f32SkewTolerance = YToRadians(tolerance);
  m_f32SkewStep = m_un32SkewCount != 0 ? 2 * m_f32SkewTolerance / static_cast<float>(m_un32SkewCount) : 0;
}
float YMatrixCode::GetSkewStep() { return YFromRadians(m_f32SkewStep); }
void YMatrixCode::SetSkewStep(float step) {
  m_f32SkewStep = YToRadians(step);
  // The tolerance follows the step here: a count of 3 and a step of 0.1 rad give 0.15 rad.
  if (m_un32SkewCount != 0) m_f32SkewTolerance = static_cast<float>(m_un32SkewCount) * 0.5f * m_f32SkewStep;
}
void YMatrixCode::SetSkewCount(unsigned count) {
  m_un32SkewCount = count;
  // The tolerance is kept and the step recomputed, so a step set earlier is lost; set the count
  // first, then the step.
  m_f32SkewStep = count != 0 ? 2 * m_f32SkewTolerance / static_cast<float>(count) : 0;
}
void YMatrixCode::SetScaleTolerance(float tolerance) {
  m_f32ScaleTolerance = tolerance;
  // With bias 1, tolerance 0.1 and count 4 the step is 0.05, and FineLocation tries the middles of
  // the steps: 0.925, 0.975, 1.025 and 1.075.
  m_f32ScaleStep = m_un32ScaleCount != 0 ? 2 * m_f32ScaleTolerance / static_cast<float>(m_un32ScaleCount) : 0;
}
void YMatrixCode::SetScaleStep(float step) {
  m_f32ScaleStep = step;
  if (m_un32ScaleCount != 0) m_f32ScaleTolerance = static_cast<float>(m_un32ScaleCount) * 0.5f * m_f32ScaleStep;
}
void YMatrixCode::SetScaleCount(unsigned count) {
  m_un32ScaleCount = count;
  // A count of 0 clears the step until FineLocation stores the one it chose.
  m_f32ScaleStep = count != 0 ? 2 * m_f32ScaleTolerance / static_cast<float>(count) : 0;
}
