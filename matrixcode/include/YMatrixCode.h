// The matrix-code library: YMatrixCode reads Data Matrix symbols of both
// families (ECC 000-140, odd sizes; ECC 200, even sizes), at a known size
// and place or found anywhere in an image, grades their print quality,
// keeps its settings in a reader file and draws what it found.
//
// Not re-entrant: the module grid, codeword buffers, placement map and
// decoder state are shared by every reader of the process; one reading at
// a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Gdi.h"
#include "ImgVectors.h"
#include "YBaseImage.h"
#include "YError.h"
#include "YROI.h"

class YCodedImage;

enum MXC_SYMBOL_SIZE : std::int32_t {
  MXC_SIZE_9 = 0,
  MXC_SIZE_11,
  MXC_SIZE_13,
  MXC_SIZE_15,
  MXC_SIZE_17,
  MXC_SIZE_19,
  MXC_SIZE_21,
  MXC_SIZE_23,
  MXC_SIZE_25,
  MXC_SIZE_27,
  MXC_SIZE_29,
  MXC_SIZE_31,
  MXC_SIZE_33,
  MXC_SIZE_35,
  MXC_SIZE_37,
  MXC_SIZE_39,
  MXC_SIZE_41,
  MXC_SIZE_43,
  MXC_SIZE_45,
  MXC_SIZE_47,
  MXC_SIZE_49,
  MXC_SIZE_10 = 21,
  MXC_SIZE_12,
  MXC_SIZE_14,
  MXC_SIZE_16,
  MXC_SIZE_18,
  MXC_SIZE_20,
  MXC_SIZE_22,
  MXC_SIZE_24,
  MXC_SIZE_26,
  MXC_SIZE_32 = 30,
  MXC_SIZE_36,
  MXC_SIZE_40,
  MXC_SIZE_44,
  MXC_SIZE_48,
  MXC_SIZE_52,
  MXC_SIZE_64 = 36,
  MXC_SIZE_72,
  MXC_SIZE_80,
  MXC_SIZE_88,
  MXC_SIZE_96,
  MXC_SIZE_104,
  MXC_SIZE_120 = 42,
  MXC_SIZE_132,
  MXC_SIZE_144,
  MXC_SIZE_8_18 = 45,
  MXC_SIZE_8_32,
  MXC_SIZE_12_26,
  MXC_SIZE_12_36,
  MXC_SIZE_16_36,
  MXC_SIZE_16_48,
  MXC_SIZE_UNKNOWN = -2,
  MXC_SIZE_ECC000_UNKNOWN = -3,
  MXC_SIZE_ECC050_UNKNOWN = -4,
  MXC_SIZE_ECC080_UNKNOWN = -5,
  MXC_SIZE_ECC100_UNKNOWN = -6,
  MXC_SIZE_ECC140_UNKNOWN = -7,
  MXC_SIZE_ECC200_UNKNOWN = -8,
};

enum MXC_ECC_FAMILY : std::int32_t {
  MXC_ECC_000 = 0,
  MXC_ECC_050 = 1,
  MXC_ECC_080 = 2,
  MXC_ECC_100 = 3,
  MXC_ECC_140 = 4,
  MXC_ECC_200 = 5,
  MXC_ECC_UNKNOWN = -2,
};

enum MXC_SYMBOL_CONTRAST : std::int32_t {
  MXC_BLACK_ON_WHITE = 0,
  MXC_WHITE_ON_BLACK = 1,
  MXC_CONTRAST_UNKNOWN = -2,
};

enum MXC_SYMBOL_FLIPPING : std::int32_t { MXC_NOT_FLIPPED = 0, MXC_FLIPPED = 1, MXC_FLIPPING_UNKNOWN = -2 };

enum MXC_SYMBOL_ORIENTATION : std::int32_t {
  MXC_NORTH = 0,
  MXC_EAST = 1,
  MXC_SOUTH = 2,
  MXC_WEST = 3,
  MXC_ORIENTATION_UNKNOWN = -2,
};

enum MXC_THRESHOLD_MODES : std::int32_t { MXC_ABSOLUTE = 0, MXC_MIN_RESIDUE = 1, MXC_READ_TIME = 2 };

enum MXC_HANDLES : std::int32_t {
  MXC_NO_HANDLE = 0,
  MXC_ADD_CORNER = 0,
  MXC_CORNER_00 = 1,
  MXC_CORNER_10 = 2,
  MXC_CORNER_11 = 3,
  MXC_CORNER_01 = 4,
};

// One candidate quadrilateral of the automatic reading.
struct YMatrixCodeCandidate {
  float score;
  std::int32_t level;      // pyramid level where it was found
  std::int32_t findLevel;  // pyramid level the last AutoFind sampled
  std::int32_t x[4];
  std::int32_t y[4];
};

class YMatrixCode {
 public:
  explicit YMatrixCode(MXC_SYMBOL_SIZE size = MXC_SIZE_UNKNOWN);
  ~YMatrixCode();
  YMatrixCode(const YMatrixCode&) = delete;
  YMatrixCode& operator=(const YMatrixCode&) = delete;

  // Size. The values -3..-8 describe no size this reader can search: they
  // are stored as unknown.
  void SetSymbolSize(MXC_SYMBOL_SIZE size);
  MXC_SYMBOL_SIZE GetSymbolSize() { return m_eSymbolSize; }
  unsigned GetSymbolWidth() { return m_un32SymbolWidth; }
  unsigned GetSymbolHeight() { return m_un32SymbolHeight; }

  // Plain settings.
  MXC_ECC_FAMILY GetEccFamily() { return m_eEccFamily; }
  void SetEccFamily(MXC_ECC_FAMILY v) { m_eEccFamily = v; }
  MXC_SYMBOL_CONTRAST GetContrast() { return m_eContrast; }
  void SetContrast(MXC_SYMBOL_CONTRAST v) { m_eContrast = v; }
  MXC_SYMBOL_FLIPPING GetFlipping() { return m_eFlipping; }
  void SetFlipping(MXC_SYMBOL_FLIPPING v) { m_eFlipping = v; }
  MXC_SYMBOL_ORIENTATION GetOrientation() { return m_eOrientation; }
  MXC_THRESHOLD_MODES GetLocationThresholdMode() { return m_eLocationThresholdMode; }
  void SetLocationThresholdMode(MXC_THRESHOLD_MODES v) { m_eLocationThresholdMode = v; }
  MXC_THRESHOLD_MODES GetReadingThresholdMode() { return m_eReadingThresholdMode; }
  void SetReadingThresholdMode(MXC_THRESHOLD_MODES v) { m_eReadingThresholdMode = v; }
  unsigned GetLocationThreshold() { return m_un32LocationThreshold; }
  void SetLocationThreshold(unsigned v) { m_un32LocationThreshold = v; }
  unsigned GetReadingThreshold() { return m_un32ReadingThreshold; }
  void SetReadingThreshold(unsigned v) { m_un32ReadingThreshold = v; }
  float GetCellFilling() { return m_f32CellFilling; }
  void SetCellFilling(float v) { m_f32CellFilling = v; }
  int GetImproveConnexity() { return m_n32ImproveConnexity; }
  void SetImproveConnexity(int v) { m_n32ImproveConnexity = v; }
  int GetCheckPrintQuality() { return m_n32CheckPrintQuality; }
  void SetCheckPrintQuality(int v) { m_n32CheckPrintQuality = v; }
  // Automatic reading: largest accepted ratio of a candidate's two Feret
  // sizes (rectangular symbols need more than the default 2.5).
  float GetMaxElongation() { return m_f32MaxElongation; }
  void SetMaxElongation(float v) { m_f32MaxElongation = v; }

  // Skew (angle unit of the process) and scale search; the setters keep
  // tolerance, step and count consistent.
  float GetSkewBias();
  void SetSkewBias(float bias);
  float GetSkewTolerance();
  void SetSkewTolerance(float tolerance);
  float GetSkewStep();
  void SetSkewStep(float step);
  unsigned GetSkewCount() { return m_un32SkewCount; }
  void SetSkewCount(unsigned count);
  float GetScaleBias() { return m_f32ScaleBias; }
  void SetScaleBias(float v) { m_f32ScaleBias = v; }
  float GetScaleTolerance() { return m_f32ScaleTolerance; }
  void SetScaleTolerance(float tolerance);
  float GetScaleStep() { return m_f32ScaleStep; }
  void SetScaleStep(float step);
  unsigned GetScaleCount() { return m_un32ScaleCount; }
  void SetScaleCount(unsigned count);
  void GetCellPitch(float& x, float& y) {
    x = m_f32CellPitchX;
    y = m_f32CellPitchY;
  }
  void SetCellPitch(float x, float y) {
    m_f32CellPitchX = x;
    m_f32CellPitchY = y;
  }

  // Geometry found (read only); GetSkew answers radians.
  float GetCenterX() { return m_f32CenterX; }
  float GetCenterY() { return m_f32CenterY; }
  float GetSkew() { return m_f32Skew; }
  float GetScale() { return m_f32Scale; }
  unsigned GetNumCorners() { return m_un32NumCorners; }
  void GetCorner(unsigned index, float& x, float& y);
  unsigned GetNumCandidates() { return m_un32NumCandidates; }

  // Corners, handles, drawing (device points: floor(zoom * (x + org + 0.5 + pan))).
  void SetImage(YROIBW8* roi);
  void ResetCorners() { m_un32NumCorners = 0; }
  MXC_HANDLES HitTest(int x, int y, float zoomX, float zoomY = 0, float panX = 0, float panY = 0);
  void Drag(MXC_HANDLES handle, int x, int y, float zoomX, float zoomY = 0, float panX = 0, float panY = 0);
  void Draw(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);
  void DrawErrors(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);
  void DrawCorners(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);
  void DrawCornersErrors(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);
  void DrawCells(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);
  void DrawPosition(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);
  void DrawPositions(HDC dc, float zoomX = 1, float zoomY = 0, float panX = 0, float panY = 0);

  // Reader file (".MXC").
  void Save(const char* path);
  void Load(const char* path);

  // Reading of a symbol of known size roughly centred in the region, and of
  // a symbol found anywhere in it; texts of at most size - 1 characters.
  // (Built with the blob library.)
  void ReadSymbol(YROIBW8* roi, char* text, unsigned size);
  void ReadSymbol(YROIBW8* roi, unsigned short* text, unsigned size);
  void AutoReadSymbol(YROIBW8* roi, char* text, unsigned size);
  void AutoReadSymbol(YROIBW8* roi, unsigned short* text, unsigned size);

  // Location of a symbol of known size.
  void RoughLocation(YROIBW8* image);
  void FineLocation();

  // Sampling of the modules into the shared module grid, then correction.
  void Digitize();
  void DigitizeFromCorners(YROIBW8* image);

  // Text of the content last digitized (at most size - 1 characters).
  void DecodeSymbol(char* text, unsigned size);

  // Size, orientation and contrast from four pointed corners.
  void AutoDetect(YROIBW8* roi, MXC_SYMBOL_SIZE size, MXC_SYMBOL_ORIENTATION orientation, MXC_SYMBOL_CONTRAST contrast,
                  char* text, unsigned length);
  void AutoDetect(YROIBW8* roi, MXC_SYMBOL_SIZE size, MXC_SYMBOL_ORIENTATION orientation, MXC_SYMBOL_CONTRAST contrast,
                  unsigned short* text, unsigned length);

  // Print-quality grading: 4 (A) .. 0 (F).
  void CheckPrintQuality(YROIBW8* roi, int fromCorners);
  float GetSymbolContrast() { return m_f32SymbolContrast; }
  float GetPrintGrowth();
  float GetAxialNonuniformity();
  float GetUnusedErrorCorrection() { return m_f32UnusedErrorCorrection; }
  unsigned GetNumErrors() { return m_un32NumErrors; }
  unsigned GetSymbolContrastGrade();
  unsigned GetPrintGrowthGrade();
  unsigned GetAxialNonuniformityGrade();
  unsigned GetUnusedErrorCorrectionGrade();
  unsigned GetOverallGrade();
  void SetPrintGrowthRange(float minimum, float nominal, float maximum);
  float GetMinimumPrintGrowth() { return m_f32MinimumPrintGrowth; }
  float GetNominalPrintGrowth() { return m_f32NominalPrintGrowth; }
  float GetMaximumPrintGrowth() { return m_f32MaximumPrintGrowth; }
  float GetMeasuredPrintGrowth() { return m_f32MeasuredPrintGrowth; }
  unsigned GetNumForegroundModules() { return m_un32NumForegroundModules; }
  unsigned GetNumBackgroundModules() { return m_un32NumBackgroundModules; }

  // The symbol resampled at one pixel per module with a one-module margin
  // (after FineLocation), read by Digitize.
  YImage<unsigned char>& GetWorkImage() { return m_WorkImage; }

 protected:
  void UpdatePosition();
  void ReadContent(const char* trace);
  float Improve(YROIBW8* edges, int range);

 public:
  // Automatic reading steps on the current candidate.
  void AutoFind();
  void AutoDigitize(int flipped);

 private:
  // AutoFind on the border as the candidate's corners blend it (false) or
  // as a square on a tilted plane maps it (true).
  void AutoFindOn(bool perspective);
  // SetSymbolSize with the grid's ideal symbol written on first read.
  void SetFoundSize(MXC_SYMBOL_SIZE size);

 private:
  friend struct MatrixCodeAccess;
  friend struct MatrixCodeFile;
  friend struct MatrixCodeGrading;
  friend struct MatrixCodeDetect;
  friend struct MatrixCodeTestAccess;  // tests only
  friend struct MatrixCodeReading;

  MXC_ECC_FAMILY m_eEccFamily;
  MXC_SYMBOL_SIZE m_eSymbolSize;
  MXC_SYMBOL_CONTRAST m_eContrast;
  MXC_SYMBOL_FLIPPING m_eFlipping;
  MXC_THRESHOLD_MODES m_eLocationThresholdMode;
  std::uint32_t m_un32LocationThreshold;
  std::int32_t m_n32ImproveConnexity;
  float m_f32SkewBias;
  float m_f32SkewTolerance;
  float m_f32SkewStep;
  std::uint32_t m_un32SkewCount;
  float m_f32ScaleBias;
  float m_f32ScaleTolerance;
  float m_f32ScaleStep;
  std::uint32_t m_un32ScaleCount;
  MXC_THRESHOLD_MODES m_eReadingThresholdMode;
  std::uint32_t m_un32ReadingThreshold;
  float m_f32CellFilling;
  std::int32_t m_n32CheckPrintQuality;
  YROI<unsigned char> m_SearchRoi;
  YImage<unsigned char> m_MappedImage;
  YImage<unsigned char> m_FilteredImage;
  YImage<unsigned char> m_WorkImage;
  YImage<unsigned char> m_Pyramid[6];  // level 0 full size, each next one half
  // Edge images of levels 1 to 5 of the automatic reading (level 0 uses
  // m_WorkImage): kept between levels, passes and readings of one size.
  YImage<unsigned char> m_LevelWork[5];
  // One block the pyramid levels and their edge images borrow, left
  // uninitialised (every level and edge image is written whole before it is
  // read) and kept while the images read are no larger.
  std::unique_ptr<unsigned char[]> m_LevelBlock;
  std::size_t m_LevelBlockBytes = 0;
  std::uint32_t m_un32PyramidLevels;
  std::uint32_t m_un32UseLogTable;
  std::int32_t m_n32EdgeOperator;
  std::uint32_t m_un32ThresholdPasses;
  std::uint32_t m_un32RemoveBorderObjects;
  std::int32_t m_n32BackgroundFilter;
  std::uint32_t m_un32Connexity;
  std::uint32_t m_un32Smoothing;
  float m_f32AreaFraction;
  float m_f32MaxElongation;
  float m_f32MinFilling;
  float m_f32CenterX, m_f32CenterY;
  float m_f32Skew;
  float m_f32Scale;
  std::uint32_t m_un32SymbolWidth, m_un32SymbolHeight;
  std::int32_t m_n32OrgX, m_n32OrgY;
  float m_f32BestScore;
  float m_f32CandidateWidth, m_f32CandidateHeight;
  std::uint32_t m_un32NumCandidates;
  std::uint32_t m_un32CurrentCandidate;
  YMatrixCodeCandidate m_Candidates[32];
  std::uint32_t m_un32NumCorners;
  struct {
    float x, y;
  } m_Corners[4];
  MXC_SYMBOL_ORIENTATION m_eOrientation;
  std::uint32_t m_un32RefinementPasses;
  float m_f32CellPitchX, m_f32CellPitchY;
  std::uint32_t m_un32MarginWidth;
  float m_f32MinimumPrintGrowth, m_f32NominalPrintGrowth, m_f32MaximumPrintGrowth;
  YBW8HistogramVector m_Histogram;
  float m_f32SymbolContrast, m_f32MeasuredPrintGrowth, m_f32UnusedErrorCorrection;
  std::uint32_t m_un32NumForegroundModules, m_un32NumBackgroundModules;
  std::uint32_t m_un32NumErrors;
  YROIBW8* m_pEdgeView;  // not owned
  std::int32_t m_n32EdgeViewWidth, m_n32EdgeViewHeight;
  YCodedImage* m_pCodedImage;  // blob container of the locations (owned)
};
