// The coded image itself: construction with its defaults, the parameter
// accessors and the shared histogram of the automatic threshold.
#include <cmath>

#include "YObject.h"
#include "lists/Shared.h"

namespace lumarix::blobs {

// Sets up a coded image with its run, object and feature storage, keeps its thresholds, classes
// and limit angle, and forwards building, analysis and selection to free functions that receive
// the image itself. Both constructors allocate the storage and then run SetDefaults; the
// destructor releases it through Deallocate. The threshold setters also choose the mode, so the
// last one called decides between single, double and colour. All images share one histogram,
// created on the first call here and shrunk to zero whenever an image is deallocated.
YBW8HistogramVector& SharedHistogram() {
  // Never destroyed: coded images that live in static storage may still
  // shrink it from their destructors at exit.
  static YBW8HistogramVector* histogram = new YBW8HistogramVector(256);
  return *histogram;
}

}  // namespace lumarix::blobs

namespace {
// Adds 0.5 and truncates toward zero.
std::int32_t RoundHalfUp(double v) { return static_cast<std::int32_t>(v + 0.5); }
}  // namespace

YCodedImage::YCodedImage() : m_pRuns(new YRuns), m_pObjects(new YObjects), m_pFeatures(new YFeatures) { SetDefaults(); }

YCodedImage::YCodedImage(short expectedRuns, short expectedObjects)
    : m_pRuns(new YRuns(expectedRuns)), m_pObjects(new YObjects(expectedObjects)), m_pFeatures(new YFeatures) {
  SetDefaults();
}

YCodedImage::~YCodedImage() { Deallocate(); }

void YCodedImage::SetDefaults() {
  // The two threshold calls matter for their side effect: they put the image in double threshold
  // mode, without which SetNeutralClass below would fail with 3017 and leave its class unset.
  SetLowThreshold(0);
  SetHighThreshold(128);
  m_LowColor = YC24(85, 85, 85);
  m_HighColor = YC24(170, 170, 170);
  SetWhiteClass(1);
  SetNeutralClass(0);
  SetBlackClass(0);
  // Has to follow SetNeutralClass, because it switches to single threshold mode. It also replaces
  // the 128 set above and clears both threshold images, so a new image starts in single mode.
  SetThreshold(static_cast<unsigned int>(IMG_MIN_RESIDUE_THRESHOLD));
  SetContinuous(0);
  m_pSourceImage = nullptr;
  m_n32OrgX = m_n32OrgY = 0;
  m_Connexity = OBJ_CONNEXITY_8;
  m_n32DrawDiagonals = 1;
  m_un32MaxObjects = 0xFFFFFFFFu;
  m_f32LimitAngle = 0.0f;
  // 65536 and 0 are the cosine and sine of angle 0 in the scale SetLimitAngle uses, where 65536
  // stands for 1.0. The angle and these two values have to change together.
  m_n32LimitCos = 65536;
  m_n32LimitSin = 0;
  m_n32YOriginOffset = 0;
  m_n32CutObjects = 0;
  m_n32MaxObjectHeight = 0;
  m_n32BuildRunsTimeOut = 0;
  m_n32BuildObjectsTimeOut = 0;
}

// Frees what the constructors allocated. The pointers are nulled so that a second call, such as
// the destructor's after an explicit one, deletes nothing; the list members dereference them and
// cannot be used afterwards.
void YCodedImage::Deallocate() {
  delete m_pRuns;
  delete m_pObjects;
  delete m_pFeatures;
  m_pRuns = nullptr;
  m_pObjects = nullptr;
  m_pFeatures = nullptr;
  lumarix::blobs::SharedHistogram().SetMaxElements(0);
}

// A class above 3 is refused with 1007 and the stored class stays. The code is only returned,
// whereas the mode error in SetNeutralClass is also raised through YSetError.
short YCodedImage::SetWhiteClass(short c) {
  if (c > 3) return 1007;
  m_n16WhiteClass = c;
  return 0;
}

short YCodedImage::SetBlackClass(short c) {
  if (c > 3) return 1007;
  m_n16BlackClass = c;
  return 0;
}

short YCodedImage::SetNeutralClass(short c) {
  // The mode is tested before the value, so in single or colour mode even a class above 3 reports
  // the mode error and not 1007.
  if (m_ThresholdMode != OBJ_DOUBLE_THRESHOLD) {
    YSetError(3017);
    return YShortCode(YTraceError("YCodedImage::SetNeutralClass"));
  }
  if (c > 3) return 1007;
  m_n16NeutralClass = c;
  return 0;
}

void YCodedImage::SetThreshold(unsigned int threshold) {
  m_ThresholdMode = OBJ_SINGLE_THRESHOLD;
  m_un32HighThreshold = threshold;
  m_un32TrueThreshold = threshold;
  m_un32LowThreshold = 0;
  m_pLowImage = nullptr;
  m_pHighImage = nullptr;
}

// The image is borrowed: Deallocate does not delete it, so it must stay alive while it is set. The
// numeric high threshold keeps its old value beside it.
void YCodedImage::SetThresholdImage(YROI<unsigned char>* image) {
  m_ThresholdMode = OBJ_SINGLE_THRESHOLD;
  m_pHighImage = image;
  m_un32LowThreshold = 0;
  m_pLowImage = nullptr;
}

// Only the low side changes. After SetThreshold(90), SetLowThreshold(40) gives double threshold
// mode with 40 and 90, since SetThreshold stored its value as the high threshold.
void YCodedImage::SetLowThreshold(unsigned int threshold) {
  m_ThresholdMode = OBJ_DOUBLE_THRESHOLD;
  m_un32LowThreshold = threshold;
  m_pLowImage = nullptr;
}

void YCodedImage::SetHighThreshold(unsigned int threshold) {
  m_ThresholdMode = OBJ_DOUBLE_THRESHOLD;
  m_un32HighThreshold = threshold;
  m_pHighImage = nullptr;
}

// Each colour setter drops the threshold image of its own side only; the other side's colour and
// image stay as they were.
void YCodedImage::SetLowColorThreshold(YC24 value) {
  m_ThresholdMode = OBJ_COLOR_THRESHOLD;
  m_LowColor = value;
  m_pLowImage = nullptr;
}

void YCodedImage::SetHighColorThreshold(YC24 value) {
  m_ThresholdMode = OBJ_COLOR_THRESHOLD;
  m_HighColor = value;
  m_pHighImage = nullptr;
}

void YCodedImage::SetLowImage(YROI<unsigned char>* image) {
  m_ThresholdMode = OBJ_DOUBLE_THRESHOLD;
  m_pLowImage = image;
}

void YCodedImage::SetHighImage(YROI<unsigned char>* image) {
  m_ThresholdMode = OBJ_DOUBLE_THRESHOLD;
  m_pHighImage = image;
}

// The colour image goes into the same pointer as the 8-bit one, so the later of the two calls
// wins.
void YCodedImage::SetLowImage(YROI<YC24>* image) {
  m_ThresholdMode = OBJ_DOUBLE_THRESHOLD;
  m_pLowImage = image;
}

void YCodedImage::SetHighImage(YROI<YC24>* image) {
  m_ThresholdMode = OBJ_DOUBLE_THRESHOLD;
  m_pHighImage = image;
}

// Keeps the angle in radians and its cosine and sine as integers scaled by 65536. For pi/4 both
// products are about 46340.95, stored as 46341.
void YCodedImage::SetLimitAngle(float angle) {
  m_f32LimitAngle = YToRadians(angle);
  m_n32LimitCos = RoundHalfUp(std::cos(static_cast<double>(m_f32LimitAngle)) * 65536.0);
  m_n32LimitSin = RoundHalfUp(std::sin(static_cast<double>(m_f32LimitAngle)) * 65536.0);
}

float YCodedImage::GetLimitAngle() const { return YFromRadians(m_f32LimitAngle); }

// ---- Member forms ----

void YCodedImage::BuildRuns(YROI<YC24>* roi) { ObjBuildRuns(roi, this); }
void YCodedImage::BuildLabeledRuns(YROI<unsigned char>* roi) { ObjBuildLabeledRuns(roi, this); }
void YCodedImage::BuildLabeledRuns(YROI<unsigned short>* roi) { ObjBuildLabeledRuns(roi, this); }
void YCodedImage::BuildObjects() { ObjBuildObjects(this); }
void YCodedImage::BuildObjects(YROI<unsigned char>* roi) { ObjBuildObjects(roi, this); }
void YCodedImage::BuildObjects(YROI<YC24>* roi) { ObjBuildObjects(roi, this); }
void YCodedImage::BuildLabeledObjects(YROI<unsigned char>* roi) { ObjBuildLabeledObjects(roi, this); }
void YCodedImage::BuildLabeledObjects(YROI<unsigned short>* roi) { ObjBuildLabeledObjects(roi, this); }
void YCodedImage::AnalyseObjects(short f1, short f2, short f3, short f4, short f5, short f6, short f7, short f8,
                                 short f9, short f10) {
  ObjAnalyseObjects(this, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10);
}
void YCodedImage::FeatureMinimum(OBJECT_FEATURES f, float& v) { ObjFeatureMinimum(this, f, v); }
void YCodedImage::FeatureMaximum(OBJECT_FEATURES f, float& v) { ObjFeatureMaximum(this, f, v); }
void YCodedImage::FeatureAverage(OBJECT_FEATURES f, float& v) { ObjFeatureAverage(this, f, v); }
void YCodedImage::FeatureVariance(OBJECT_FEATURES f, float& a, float& v) { ObjFeatureVariance(this, f, a, v); }
void YCodedImage::FeatureDeviation(OBJECT_FEATURES f, float& a, float& d) { ObjFeatureDeviation(this, f, a, d); }
// The bounds are passed on in their own type. Among these five overloads a call that mixes, say,
// an int and a float bound is ambiguous, so both must have one type.
void YCodedImage::SelectObjectsUsingFeature(OBJECT_FEATURES f, char lo, char hi, SELECT_OPTIONS o) {
  ObjSelectObjectsUsingFeature(this, f, lo, hi, o);
}
void YCodedImage::SelectObjectsUsingFeature(OBJECT_FEATURES f, short lo, short hi, SELECT_OPTIONS o) {
  ObjSelectObjectsUsingFeature(this, f, lo, hi, o);
}
void YCodedImage::SelectObjectsUsingFeature(OBJECT_FEATURES f, int lo, int hi, SELECT_OPTIONS o) {
  ObjSelectObjectsUsingFeature(this, f, lo, hi, o);
}
void YCodedImage::SelectObjectsUsingFeature(OBJECT_FEATURES f, float lo, float hi, SELECT_OPTIONS o) {
  ObjSelectObjectsUsingFeature(this, f, lo, hi, o);
}
void YCodedImage::SelectObjectsUsingFeature(OBJECT_FEATURES f, double lo, double hi, SELECT_OPTIONS o) {
  ObjSelectObjectsUsingFeature(this, f, lo, hi, o);
}
void YCodedImage::SelectObjectsUsingPosition(YGenericROI* roi, SELECT_BY_POSITION mode) {
  ObjSelectObjectsUsingPosition(this, roi, mode);
}
void YCodedImage::SelectObjectsUsingPosition(int x, int y, int w, int h, SELECT_BY_POSITION mode) {
  ObjSelectObjectsUsingPosition(this, x, y, w, h, mode);
}
void YCodedImage::SortObjectsUsingFeature(OBJECT_FEATURES f, SORT_OPTIONS o) { ObjSortObjectsUsingFeature(this, f, o); }
