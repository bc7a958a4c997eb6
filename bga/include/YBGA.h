// Ball-grid-array inspection: the model of a package (a shape tree of
// components, ball arrays and balls under one rectangle shape) and the tool
// that finds, measures, places and grades the balls in grey-level images.
//
// All lengths of the model are world units of the world calibration at the
// root of the model's tree (by default the library's OrvaWorld).
#pragma once
#include <cstdint>

#include "Gdi.h"
#include "YObject.h"
#include "YROI.h"
#include "YShape.h"
#include "YWorld.h"

#ifndef FLOAT32_UNDEFINED
// The largest finite float: a tolerance of this value switches its check off.
#define FLOAT32_UNDEFINED 3.4028235e38f
#endif

enum Y_MEASUREMENT_UNITS : std::int32_t {
  Y_UNIT_MM = 2,
};

enum BGA_SYMMETRY : std::int32_t {
  BGA_SYMMETRY_NONE = 0,
  BGA_SYMMETRY_2H = 1,
  BGA_SYMMETRY_2V = 2,
  BGA_SYMMETRY_4 = 3,
  BGA_SYMMETRY_8 = 4,
};

// Bits of the enabled quality diagnostics and statistics masks.
enum BGA_QUALITY : std::uint32_t {
  // The bit order differs from the order of the measure indices (offset, pitch, diameter,
  // circularity, doughnutness), so a measure must go through QualityBit and can't be turned into a
  // bit by shifting.
  BGA_DIAMETER_QUALITY = 1,
  BGA_CIRCULARITY_QUALITY = 2,
  BGA_PITCH_QUALITY = 4,
  BGA_OFFSET_QUALITY = 8,
  BGA_DOUGHNUTNESS_QUALITY = 16,
  // Has an effect in the statistics mask only. It works without the five quality bits: once set,
  // each check that runs also folds its values into the per-ball batch statistics.
  BGA_BATCH_STATISTICS = 256,
};

// An inspection is one BeginInspect, one or more InspectImage calls and one EndInspect. The images
// only add measured candidates to m_Landmarks; matching, placement and grading wait for
// EndInspect, which writes the results into the balls and components of the tree. The rectangle's
// frame holds the placement found, so an inspection moves the package.
class YBGA : public YRectangleShape {
 public:
  YBGA();
  ~YBGA() override;
  INS_SHAPE_TYPES GetType() override { return INS_BGA; }
  // Model body: version 6, the rectangle body with the whole component
  // tree, then the model's parameters.
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  YShape* NewForLoad() override;

  // Package.
  float GetPackageWidth();
  float GetPackageHeight();
  void SetPackageSize(float width, float height);
  const char* GetPackageName() const { return GetName(); }
  void SetPackageName(const char* name) { SetName(name); }
  Y_MEASUREMENT_UNITS GetUnit() const { return m_eUnit; }
  // Stores the unit as a label: no length of the model is converted.
  void SetUnit(Y_MEASUREMENT_UNITS unit) { m_eUnit = unit; }

  // Nominal ball and tolerances (FLOAT32_UNDEFINED: no check).
  float GetBallDiameter() const { return m_f32BallDiameter; }
  void SetBallDiameter(float d);
  float GetBallDiameterTolerance() const { return m_f32BallDiameterTolerance; }
  void SetBallDiameterTolerance(float t);
  float GetBallCircularityTolerance() const { return m_f32BallCircularityTolerance; }
  // The tolerance is the largest allowed shortfall from 1: with 0.2, a measured circularity of
  // 0.85 passes and 0.78 fails.
  void SetBallCircularityTolerance(float t) { m_f32BallCircularityTolerance = t; }
  float GetBallOffsetXTolerance() const { return m_f32BallOffsetXTolerance; }
  float GetBallOffsetYTolerance() const { return m_f32BallOffsetYTolerance; }
  void SetBallOffsetTolerance(float x, float y);
  float GetBallPitchXTolerance() const { return m_f32BallPitchXTolerance; }
  float GetBallPitchYTolerance() const { return m_f32BallPitchYTolerance; }
  void SetBallPitchTolerance(float x, float y);
  float GetBallDoughnutnessTolerance() const { return m_f32BallDoughnutnessTolerance; }
  // Goes into the measurement of the blobs as an argument of RadialInertia; the grading pass has
  // no comparison for it and raises no diagnostic.
  void SetBallDoughnutnessTolerance(float t) { m_f32BallDoughnutnessTolerance = t; }

  BGA_SYMMETRY GetSymmetry() const { return m_eSymmetry; }
  void SetSymmetry(BGA_SYMMETRY s) { m_eSymmetry = s; }

  // Components.
  unsigned GetNumComponents() const { return GetNumDaughters(); }
  // Selects how a candidate finds its component: by computing a column and a row when nonzero, by
  // the nearest component centre when zero.
  int GetRegularPlacement() const { return Get2DArray(); }
  void SetNumComponents(unsigned cols, unsigned rows);
  void SetNumComponents(unsigned n);
  float GetComponentPitchX();
  float GetComponentPitchY();
  void SetComponentPitches(float px, float py);
  // The index is stored unchecked, so the caller must keep it below the number of components.
  void SetCurrentComponent(unsigned index) { m_un32CurrentComponent = index; }
  void SetCurrentComponent(unsigned col, unsigned row);
  unsigned GetCurrentComponent() const { return m_un32CurrentComponent; }
  YBGAComponent* GetComponent();
  void SetComponentCenter(float x, float y);
  int GetSingulatedComponents() const { return m_bSingulatedComponents; }
  void SetSingulatedComponents(int on);
  unsigned GetComponentNumBalls();
  unsigned GetNumBalls();

  // Arrays (of component 0, the current one for the three selectors).
  unsigned GetNumArrays();
  void AddArray(float width, float height, unsigned cols, unsigned rows, float centerX, float centerY, int staggered);
  void RemoveArray();
  void SetCurrentArray(unsigned index);
  unsigned GetCurrentArray();
  YBGAArray* GetArray();
  unsigned GetArrayNumBalls();
  unsigned GetArrayNumCols();
  unsigned GetArrayNumRows();
  float GetArraySizeX();
  float GetArraySizeY();
  float GetArrayCenterX();
  float GetArrayCenterY();
  void SetArrayPhysicalSize(float width, float height);
  void SetArrayCenter(float x, float y);
  float GetArrayPitchX();
  float GetArrayPitchY();
  void SetArrayPitches(float px, float py);
  void SetArrayLogicalSize(unsigned cols, unsigned rows, int staggered);

  // Balls of the current array.
  YBGABall* GetBall(unsigned col, unsigned row);
  void ToggleBall(unsigned col, unsigned row);
  void ToggleBalls(int x0, int y0, int x1, int y1);

  // Drawing.
  void DrawPackages(HDC hdc);
  void DrawArrayLabels(HDC hdc);
  void DrawClutter(HDC hdc);
  void DrawExtraBalls(HDC hdc);
  // The label of row j: "A".."Y" without I, O, Q, S, X, Z; then two letters
  // up to row 399; blanks beyond.
  static void RowLabel(unsigned row, char out[3]);

  // Inspection.
  void BeginInspect();
  // A null roi means the whole image. Calls add up until EndInspect, so a package can be covered
  // by several images.
  void InspectImage(YROI<unsigned char>* image, YROI<unsigned char>* roi);
  void EndInspect();
  // The complete sequence for a package that fits in one image.
  void Inspect(YROI<unsigned char>* image, YROI<unsigned char>* roi = nullptr);
  // Sets the diameter factor of each ball to 1, which undoes all automatic ball calibrations so
  // far.
  void ResetBallsCalibration();
  int GetAutoCalibrateWorld() const { return m_bAutoCalibrateWorld; }
  // A request for one inspection: EndInspect clears it whether or not the calibration is kept.
  // While it is set, InspectImage records plain blob centres and doesn't measure the balls.
  void SetAutoCalibrateWorld(int on) { m_bAutoCalibrateWorld = on; }
  int GetAutoCalibrateBalls() const { return m_bAutoCalibrateBalls; }
  // Also cleared by EndInspect. The factors it computes act on the diameters of later inspections,
  // not on those just measured.
  void SetAutoCalibrateBalls(int on) { m_bAutoCalibrateBalls = on; }
  unsigned GetMaxMissingBalls() const { return m_un32MaxMissingBalls; }
  // The limit is exclusive: with the default 10, a package with 9 missing balls is finely placed
  // and graded, one with 10 is not. A value of 0 switches both steps off.
  void SetMaxMissingBalls(unsigned n) { m_un32MaxMissingBalls = n; }
  // The blob container of the ball candidates (also lent to a caller's
  // dot-grid segmentation).
  YCodedImage& GetCodedImage() { return m_CodedImage; }
  unsigned GetBlobThreshold() const { return m_un32BlobThreshold; }
  void SetBlobThreshold(unsigned t) { m_un32BlobThreshold = t; }
  unsigned GetMinBlobArea() const { return m_un32MinBlobArea; }
  // In pixels, and the bound itself is accepted. The default 0xFFFFFFFF stands for a tenth of the
  // nominal ball's area.
  void SetMinBlobArea(unsigned a) { m_un32MinBlobArea = a; }
  unsigned GetMaxBlobArea() const { return m_un32MaxBlobArea; }
  // In pixels, and the bound itself is accepted. The default 0xFFFFFFFF stands for twice the
  // nominal ball's area.
  void SetMaxBlobArea(unsigned a) { m_un32MaxBlobArea = a; }
  int GetWhiteOnBlack() const { return m_bWhiteOnBlack; }
  void SetWhiteOnBlack(int on) { m_bWhiteOnBlack = on; }
  float GetOuterRoiDiameter() const { return m_f32OuterRoiDiameter; }
  // A multiple of the nominal ball diameter, not a length: 2.0 gives a measuring window twice as
  // wide as the ball.
  void SetOuterRoiDiameter(float d) { m_f32OuterRoiDiameter = d; }
  float GetInnerRoiDiameter() const { return m_f32InnerRoiDiameter; }
  // A multiple of the nominal ball diameter, like the outer one.
  void SetInnerRoiDiameter(float d) { m_f32InnerRoiDiameter = d; }
  int GetFineBallMeasure() const { return m_bFineBallMeasure; }
  void SetFineBallMeasure(int on) { m_bFineBallMeasure = on; }
  int GetFineCircularity() const { return m_bFineCircularity; }
  void SetFineCircularity(int on) { m_bFineCircularity = on; }

  // Results.
  unsigned GetDiagnostics() const { return m_un32Diagnostics; }
  // Reduces the masked bits to 1 or 0, so the result can be compared with 1 whichever bit was
  // asked for.
  int GetDiagnostic(BGA_DIAGNOSTICS d) const { return (m_un32Diagnostics & d) ? 1 : 0; }
  unsigned GetEnabledQualityDiagnostics() const { return m_un32EnabledQualityDiagnostics; }
  // Decides which measures can fail a ball. A measure left out here can still be collected through
  // the statistics mask.
  void SetEnabledQualityDiagnostics(unsigned mask) { m_un32EnabledQualityDiagnostics = mask; }
  unsigned GetEnabledQualityStatistics() const { return m_un32EnabledQualityStatistics; }
  void SetEnabledQualityStatistics(unsigned mask) { m_un32EnabledQualityStatistics = mask; }
  void ClearBatchStatistics(int batch);
  unsigned GetNumBallsFound();
  unsigned GetNumMissingBalls();
  unsigned GetNumClutter() const { return m_un32NumClutter; }
  unsigned GetNumExtraBalls() const { return m_un32NumExtraBalls; }
  // The candidates of the last inspection: sensor point, world point,
  // state (0, clutter or extra ball) and diameter, circularity, doughnutness.
  YLandmarksVector& GetCandidates() { return m_Landmarks.GetLandmarks(); }

  float GetMinimumOffset() { return Minimum(BGA_OFFSET); }
  float GetMinimumPitch() { return Minimum(BGA_PITCH); }
  float GetMinimumDiameter() { return Minimum(BGA_DIAMETER); }
  float GetMinimumCircularity() { return Minimum(BGA_CIRCULARITY); }
  float GetMinimumDoughnutness() { return Minimum(BGA_DOUGHNUTNESS); }
  float GetMaximumOffset() { return Maximum(BGA_OFFSET); }
  float GetMaximumPitch() { return Maximum(BGA_PITCH); }
  float GetMaximumDiameter() { return Maximum(BGA_DIAMETER); }
  float GetMaximumCircularity() { return Maximum(BGA_CIRCULARITY); }
  float GetMaximumDoughnutness() { return Maximum(BGA_DOUGHNUTNESS); }
  float GetAverageOffset() { return Average(BGA_OFFSET); }
  float GetAveragePitch() { return Average(BGA_PITCH); }
  float GetAverageDiameter() { return Average(BGA_DIAMETER); }
  float GetAverageCircularity() { return Average(BGA_CIRCULARITY); }
  float GetAverageDoughnutness() { return Average(BGA_DOUGHNUTNESS); }
  float GetDeviationOffset() { return Deviation(BGA_OFFSET); }
  float GetDeviationPitch() { return Deviation(BGA_PITCH); }
  float GetDeviationDiameter() { return Deviation(BGA_DIAMETER); }
  float GetDeviationCircularity() { return Deviation(BGA_CIRCULARITY); }
  float GetDeviationDoughnutness() { return Deviation(BGA_DOUGHNUTNESS); }

 private:
  YBGAComponent* Component0();
  YBGAArray* Array0(const char* trace);
  void ApplyBallNominal();
  void Toggle(YBGAArray* a, unsigned col, unsigned row);
  void FillArray(YBGAArray* a, unsigned cols, unsigned rows, int staggered);
  void Multiply(unsigned cols, unsigned rows, bool regular);
  float Minimum(int measure);
  float Maximum(int measure);
  float Average(int measure);
  float Deviation(int measure);
  // Gives each candidate to at most one free ball and counts the rest as extra balls or clutter.
  // Needs the coarse placement set by EndInspect.
  void Match();
  // Replaces the coarse placement by a fit of the nominal to the measured ball centres, so it must
  // follow Match.
  void FinePlacement();
  // Grades one measure over the found balls. Pitch and offset need the fine placement first.
  void RunCheck(int measure);
  // Reads the diameter statistics, so the diameter check must have run before it.
  void CalibrateBalls();

  Y_MEASUREMENT_UNITS m_eUnit = Y_UNIT_MM;
  float m_f32BallDiameter = 0.75f;
  float m_f32BallDiameterTolerance = 0.15f;
  float m_f32BallCircularityTolerance = 0.2f;
  std::uint32_t m_un32CurrentArray = 0xFFFFFFFFu;
  BGA_SYMMETRY m_eSymmetry = BGA_SYMMETRY_8;
  std::uint32_t m_un32CurrentComponent = 0;
  std::int32_t m_bWhiteOnBlack = 1;
  std::int32_t m_bSingulatedComponents = 0;
  std::uint32_t m_un32MaxMissingBalls = 10;
  std::int32_t m_bAutoCalibrateWorld = 0;
  std::int32_t m_bAutoCalibrateBalls = 0;
  // 31 is the sum 1 + 2 + 4 + 8 + 16: the five qualities are on.
  std::uint32_t m_un32EnabledQualityDiagnostics = 31;
  // The same five qualities; batch statistics (256) are off until asked for.
  std::uint32_t m_un32EnabledQualityStatistics = 31;
  std::uint32_t m_un32Diagnostics = 0;
  std::uint32_t m_un32NumClutter = 0;
  std::uint32_t m_un32NumExtraBalls = 0;
  // Used as a container of the candidates and for the moments of their points. It is not the
  // calibration of the model, which comes from GetWorldShape.
  YWorld m_Landmarks;
  // Candidates keep pointers to its blobs, so InspectImage clears those pointers before it
  // rebuilds the list.
  YCodedImage m_CodedImage;
  float m_f32BallOffsetXTolerance = 0.15f, m_f32BallOffsetYTolerance = 0.15f;
  // For staggered arrays the two combine into one diagonal tolerance: 0.15 and 0.15 give about
  // 0.212.
  float m_f32BallPitchXTolerance = 0.15f, m_f32BallPitchYTolerance = 0.15f;
  float m_f32BallDoughnutnessTolerance = 0;
  std::uint32_t m_un32BlobThreshold = 0xFFFFFFFCu;
  std::uint32_t m_un32MinBlobArea = 0xFFFFFFFFu;
  std::uint32_t m_un32MaxBlobArea = 0xFFFFFFFFu;
  // Size of the top image of the latest InspectImage call, kept because EndInspect needs it for a
  // world calibration and gets no image.
  std::int32_t m_n32SensorWidth = 0, m_n32SensorHeight = 0;
  float m_f32OuterRoiDiameter = 2.0f;
  float m_f32InnerRoiDiameter = 0.3f;
  std::int32_t m_bFineBallMeasure = 1;
  std::int32_t m_bFineCircularity = 1;
  // Set by a fit that failed: the coarse placement stands and the position
  // checks (offset, pitch) are skipped for that inspection.
  bool m_bFitFailed = false;
};
