// The blob analysis library: a coded image segments grey, colour and
// labelled images into runs and connected objects, computes object features
// on demand, selects, sorts, summarises and draws objects.
//
// Operations come in pairs: a free function `Obj...` that takes the coded
// image first and returns a short status (0, or the code it set), and a
// member of the same name without the prefix that forwards to it. List
// members report through their result only; segmentation, analysis,
// selection, sorting and drawing set and trace the process-wide error code.
#pragma once
#include <cstdint>

#include "ObjItemList.h"
#include "Orva.h"
#include "YImage.h"

// The mode decides which setters apply: SetNeutralClass is refused with 3017 unless the mode is
// OBJ_DOUBLE_THRESHOLD. A coded image starts in OBJ_SINGLE_THRESHOLD.
enum OBJ_THRESHOLD_MODES : std::int32_t {
  OBJ_SINGLE_THRESHOLD = 0,
  OBJ_DOUBLE_THRESHOLD = 1,
  OBJ_COLOR_THRESHOLD = 2,
};

// Under 4-connexity pixels join only across a shared edge, under 8-connexity also across a corner.
// A run over columns 2 to 4 and one starting at column 5 of the next row therefore form one object
// with 8 and two with 4.
enum OBJECT_CONNEXITY : std::int32_t {
  OBJ_CONNEXITY_4 = 0,
  OBJ_CONNEXITY_8 = 1,
};

// The names without a suffix, such as OBJ_LIMIT, repeat the value of the first id of their group,
// so a switch cannot hold both OBJ_LIMIT and OBJ_LIMIT_CENTER_X as cases. Feature records use ids
// from 1 up, and 0 is also the default of the optional ids in AnalyseObjects, where
// OBJ_OBJECT_INDEX thus looks the same as an argument left out.
enum OBJECT_FEATURES : std::int32_t {
  OBJ_OBJECT_INDEX = 0,
  OBJ_CLASS = 1,
  OBJ_RUNS_NUMBER = 2,
  OBJ_AREA = 3,
  OBJ_LARGEST_RUN = 4,
  OBJ_GRAVITY_CENTER_X = 5,
  OBJ_GRAVITY_CENTER = 5,
  OBJ_GRAVITY_CENTER_Y = 6,
  OBJ_LIMIT_CENTER_X = 7,
  OBJ_LIMIT = 7,
  OBJ_LIMIT_CENTER_Y = 8,
  OBJ_LIMIT_WIDTH = 9,
  OBJ_LIMIT_HEIGHT = 10,
  OBJ_LIMIT45_CENTER_X = 11,
  OBJ_LIMIT45 = 11,
  OBJ_LIMIT45_CENTER_Y = 12,
  OBJ_LIMIT45_WIDTH = 13,
  OBJ_LIMIT45_HEIGHT = 14,
  OBJ_CONTOUR_X = 15,
  OBJ_CONTOUR_Y = 16,
  OBJ_PIXEL_MIN = 17,
  OBJ_PIXEL_MAX = 18,
  OBJ_SIGMA_X = 19,
  OBJ_SIGMA_Y = 20,
  OBJ_SIGMA_XY = 21,
  OBJ_SIGMA_XX = 22,
  OBJ_SIGMA_YY = 23,
  OBJ_ELLIPSE_WIDTH = 24,
  OBJ_ELLIPSE = 24,
  OBJ_ELLIPSE_HEIGHT = 25,
  OBJ_ELLIPSE_ANGLE = 26,
  OBJ_CENTROID_X = 27,
  OBJ_CENTROID = 27,
  OBJ_CENTROID_Y = 28,
  OBJ_PIXEL_GRAY_AVERAGE = 29,
  OBJ_PIXEL_GRAY_VARIANCE = 30,
  OBJ_LIMIT22_CENTER_X = 31,
  OBJ_LIMIT22 = 31,
  OBJ_LIMIT22_CENTER_Y = 32,
  OBJ_LIMIT22_WIDTH = 33,
  OBJ_LIMIT22_HEIGHT = 34,
  OBJ_LIMIT68_CENTER_X = 35,
  OBJ_LIMIT68 = 35,
  OBJ_LIMIT68_CENTER_Y = 36,
  OBJ_LIMIT68_WIDTH = 37,
  OBJ_LIMIT68_HEIGHT = 38,
  OBJ_LIMIT_ANGLED_CENTER_X = 39,
  OBJ_LIMIT_ANGLED = 39,
  OBJ_LIMIT_ANGLED_CENTER_Y = 40,
  OBJ_LIMIT_ANGLED_WIDTH = 41,
  OBJ_LIMIT_ANGLED_HEIGHT = 42,
  OBJ_FERET_CENTER_X = 43,
  OBJ_FERET_CENTER_Y = 44,
  OBJ_FERET_WIDTH = 45,
  OBJ_FERET_HEIGHT = 46,
  OBJ_FERET_ANGLE = 47,
  // Id 48 (the object's number as an integer feature) has no name.
};

// The values are not grouped by kind: 0 to 3 and 8 insert, 4 to 7 and 9 remove. A test such as
// "below 4 means insert" would miss OBJ_INSERT_OUT_OF_RANGE, which is 8.
enum SELECT_OPTIONS : std::int32_t {
  OBJ_INSERT_ALL = 0,
  OBJ_INSERT_GREATER_OR_EQUAL = 1,
  OBJ_INSERT_LESSER_OR_EQUAL = 2,
  OBJ_INSERT_RANGE = 3,
  OBJ_REMOVE_ALL = 4,
  OBJ_REMOVE_GREATER_OR_EQUAL = 5,
  OBJ_REMOVE_LESSER_OR_EQUAL = 6,
  OBJ_REMOVE_RANGE = 7,
  OBJ_INSERT_OUT_OF_RANGE = 8,
  OBJ_REMOVE_OUT_OF_RANGE = 9,
};

// Values 0 to 2 insert and 3 to 6 remove. OBJ_REMOVE_BORDER has no insert counterpart, so an
// insert option cannot be turned into a remove option and back for every value.
enum SELECT_BY_POSITION : std::int32_t {
  OBJ_INSERT_IN = 0,
  OBJ_INSERT_TOUCH = 1,
  OBJ_INSERT_OUT = 2,
  OBJ_REMOVE_IN = 3,
  OBJ_REMOVE_TOUCH = 4,
  OBJ_REMOVE_OUT = 5,
  OBJ_REMOVE_BORDER = 6,
};

enum SORT_OPTIONS : std::int32_t {
  OBJ_SORT_ASCENDING = 0,
  OBJ_SORT_DESCENDING = 1,
};

// These values are not the selected flag of an object record. An unselected object holds flag 0,
// but mode 0 means any object and unselected is mode 2, so a flag must be translated and never
// cast to this type.
enum Y_SELECTION_MODE : std::int32_t {
  Y_SELECTED_ANY = 0,
  Y_SELECTED_TRUE = 1,
  Y_SELECTED_FALSE = 2,
};

// The three lists refer to each other. An object record points to its first and last run items,
// the runs of an object are chained through m_pNextRun, and the object number is the index of its
// value in every feature array. Changing one list by hand can therefore make the others stale.
// Results build up in order: runs, then objects, then features, which selection by feature,
// sorting and statistics read.
class YCodedImage {
 public:
  YCodedImage();
  // Both counts are shorts, so neither can ask for more than 32767. They size the bulk allocation
  // and are no upper limit, since the item lists can allocate further blocks.
  YCodedImage(short expectedRuns, short expectedObjects);
  virtual ~YCodedImage();
  // A memberwise copy would share the three list owners between two images, and the records hold
  // addresses of items inside those lists, which a copied list would not reproduce.
  YCodedImage(const YCodedImage&) = delete;
  YCodedImage& operator=(const YCodedImage&) = delete;

  // Destroys the three lists; afterwards only destruction is supported.
  void Deallocate();

  // ---- Parameters ----
  OBJ_THRESHOLD_MODES GetThresholdMode() const { return m_ThresholdMode; }
  // Only the mode changes here. Classes and thresholds keep their values, so a neutral class set
  // in the double mode is still stored after switching to another mode.
  void SetThresholdMode(OBJ_THRESHOLD_MODES mode) { m_ThresholdMode = mode; }
  unsigned int GetTrueThreshold() const { return m_un32TrueThreshold; }
  unsigned int GetMaxObjects() const { return m_un32MaxObjects; }
  // The default, 0xFFFFFFFF, is the largest value the field can hold and so amounts to no limit.
  // The argument is stored unchecked.
  void SetMaxObjects(unsigned int n) { m_un32MaxObjects = n; }
  int GetDrawDiagonals() const { return m_n32DrawDiagonals; }
  void SetDrawDiagonals(int on) { m_n32DrawDiagonals = on; }
  short GetWhiteClass() const { return m_n16WhiteClass; }
  short GetNeutralClass() const { return m_n16NeutralClass; }
  short GetBlackClass() const { return m_n16BlackClass; }
  short SetWhiteClass(short c);    // above 3: 1007, unchanged
  short SetNeutralClass(short c);  // outside the double mode: 3017 (set and traced)
  short SetBlackClass(short c);
  YGenericROI* GetSourceImage() const { return m_pSourceImage; }
  // Only the pointer is kept, so the image has to stay alive for as long as the coded image may
  // use it. Starting a build for a region sets the source anew.
  void SetSourceImage(YGenericROI* image) { m_pSourceImage = image; }
  unsigned int GetLowThreshold() const { return m_un32LowThreshold; }
  unsigned int GetHighThreshold() const { return m_un32HighThreshold; }
  // The single threshold shares its storage with the high threshold, so this and GetHighThreshold
  // return the same value.
  unsigned int GetThreshold() const { return m_un32HighThreshold; }
  void SetThreshold(unsigned int threshold);
  void SetThresholdImage(YROI<unsigned char>* image);
  void SetLowThreshold(unsigned int threshold);
  void SetHighThreshold(unsigned int threshold);
  YC24 GetLowColorThreshold() const { return m_LowColor; }
  YC24 GetHighColorThreshold() const { return m_HighColor; }
  void SetLowColorThreshold(YC24 value);
  void SetHighColorThreshold(YC24 value);
  // The grey and colour overloads of SetLowImage both end in a generic pointer, so the result does
  // not tell which pixel type was set. The caller has to know it before casting.
  YGenericROI* GetLowImage() const { return m_pLowImage; }
  YGenericROI* GetHighImage() const { return m_pHighImage; }
  void SetLowImage(YROI<unsigned char>* image);
  void SetHighImage(YROI<unsigned char>* image);
  // Colour run building reads the low and high images as colour images.
  void SetLowImage(YROI<YC24>* image);
  void SetHighImage(YROI<YC24>* image);
  int GetOrgX() const { return m_n32OrgX; }
  int GetOrgY() const { return m_n32OrgY; }
  // Starting a build sets the origin for the region being coded, so a value stored here lasts only
  // until the next build.
  void SetOrgX(int x) { m_n32OrgX = x; }
  void SetOrgY(int y) { m_n32OrgY = y; }
  short GetContinuous() const { return m_n16Continuous; }
  // In continuous operation the runs of objects cut at the last row of the previous image are
  // carried over into the next build instead of being dropped. Such runs carry object number -1.
  void SetContinuous(short on) { m_n16Continuous = on; }
  int GetYOriginOffset() const { return m_n32YOriginOffset; }
  // The offset is part of the row stored in each run: with an offset of 100, row 5 of the source
  // region is recorded as row 105. Code that goes back from a run to image pixels has to subtract
  // it.
  void SetYOriginOffset(int offset) { m_n32YOriginOffset = offset; }
  int GetCutObjects() const { return m_n32CutObjects; }
  void SetCutObjects(int n) { m_n32CutObjects = n; }
  int GetMaxObjectHeight() const { return m_n32MaxObjectHeight; }
  void SetMaxObjectHeight(int h) { m_n32MaxObjectHeight = h; }
  int GetBuildRunsTimeOut() const { return m_n32BuildRunsTimeOut; }
  void SetBuildRunsTimeOut(int t) { m_n32BuildRunsTimeOut = t; }
  int GetBuildObjectsTimeOut() const { return m_n32BuildObjectsTimeOut; }
  float GetLimitAngle() const;                       // in the current angle unit
  // The angle is held in radians whatever unit the caller uses; 90 degrees is kept as about
  // 1.5708. The fixed-point cosine and sine describe the same angle and must change together with
  // it.
  void SetLimitAngle(float angle);                   // in the current angle unit
  int GetLimitCos() const { return m_n32LimitCos; }  // 16.16 fixed point
  int GetLimitSin() const { return m_n32LimitSin; }
  OBJECT_CONNEXITY GetConnexity() const { return m_Connexity; }
  // Only the setting changes. Objects already in the list keep their grouping until they are built
  // again.
  void SetConnexity(OBJECT_CONNEXITY connexity) { m_Connexity = connexity; }

  // ---- Segmentation (Obj... forms below) ----
  void BuildRuns(YROI<unsigned char>* roi);  // grey level; trace "YCodedImage::BuildRuns (YImageBW8)"
  void BuildRuns(YROI<YC24>* roi);
  void BuildLabeledRuns(YROI<unsigned char>* roi);
  void BuildLabeledRuns(YROI<unsigned short>* roi);
  // With no image argument, this form works from the runs already in the run list, so they must
  // have been built or added before the call. The overloads below take the image itself.
  void BuildObjects();
  void BuildObjects(YROI<unsigned char>* roi);
  void BuildObjects(YROI<YC24>* roi);
  void BuildLabeledObjects(YROI<unsigned char>* roi);
  void BuildLabeledObjects(YROI<unsigned short>* roi);

  // ---- Analysis, statistics, selection, sorting ----
  void AnalyseObjects(short f1, short f2 = 0, short f3 = 0, short f4 = 0, short f5 = 0, short f6 = 0, short f7 = 0,
                      short f8 = 0, short f9 = 0, short f10 = 0);
  // The statistics cover the selected objects, so the result depends on the current selection. It
  // is a float whatever the stored type: integers above 16777216 may be rounded, as 16777217
  // becomes 16777216.
  void FeatureMinimum(OBJECT_FEATURES feature, float& minimum);
  void FeatureMaximum(OBJECT_FEATURES feature, float& maximum);
  void FeatureAverage(OBJECT_FEATURES feature, float& average);
  void FeatureVariance(OBJECT_FEATURES feature, float& average, float& variance);
  // The deviation is the square root of the variance, so a variance of 9 gives 3. The average is
  // delivered too, which spares a separate FeatureAverage call.
  void FeatureDeviation(OBJECT_FEATURES feature, float& average, float& deviation);
  // Both bounds must have the same type, or the call is ambiguous: with 10 and 20.5 the first
  // argument favours the int overload and the second the double one. Write 10.0 and 20.5 instead.
  void SelectObjectsUsingFeature(OBJECT_FEATURES feature, char low, char high, SELECT_OPTIONS option);
  void SelectObjectsUsingFeature(OBJECT_FEATURES feature, short low, short high, SELECT_OPTIONS option);
  void SelectObjectsUsingFeature(OBJECT_FEATURES feature, int low, int high, SELECT_OPTIONS option);
  void SelectObjectsUsingFeature(OBJECT_FEATURES feature, float low, float high, SELECT_OPTIONS option);
  void SelectObjectsUsingFeature(OBJECT_FEATURES feature, double low, double high, SELECT_OPTIONS option);
  void SelectObjectsUsingPosition(YGenericROI* roi, SELECT_BY_POSITION mode);
  void SelectObjectsUsingPosition(int orgX, int orgY, int width, int height, SELECT_BY_POSITION mode);
  // Sorting changes the order of the items and not the object numbers, because those index the
  // feature arrays. Afterwards object 7 may stand first in the list while its values are still at
  // index 7, so position and number must not be mixed up.
  void SortObjectsUsingFeature(OBJECT_FEATURES feature, SORT_OPTIONS option);

  // The convex hull of one object: its vertices from the leftmost (topmost
  // of those) through the bottom, right and top, counterclockwise on screen.
  void ObjectConvexHull(YListItem* object, YPathVector* hull);

  // ---- Drawing with the device context's current pen ----
  void DrawObjects(HDC dc, Y_SELECTION_MODE mode, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                   float panY = 0.0f);
  // A literal 0 selects this overload and means object number 0; a null item has to be written as
  // nullptr to reach the other one.
  void DrawObject(HDC dc, int number, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void DrawObject(HDC dc, YListItem* object, float zoomX = 1.0f, float zoomY = 0.0f, float panX = 0.0f,
                  float panY = 0.0f);
  void DrawObjectsFeature(HDC dc, OBJECT_FEATURES feature, Y_SELECTION_MODE mode, float zoomX = 1.0f,
                          float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
  void DrawObjectFeature(HDC dc, OBJECT_FEATURES feature, YListItem* object, float zoomX = 1.0f, float zoomY = 0.0f,
                         float panX = 0.0f, float panY = 0.0f);
  void DrawObjectFeature(HDC dc, OBJECT_FEATURES feature, int number, float zoomX = 1.0f, float zoomY = 0.0f,
                         float panX = 0.0f, float panY = 0.0f);

  // ---- Run list ----
  short AddRun(YRunData* run);
  // The run list inserts behind the given position, and -1 means the front. For a list A, B,
  // inserting X at position 0 gives A, X, B and at -1 gives X, A, B.
  short InsertRun(YRunData* run, int position);
  short InsertRun(YRunData* run, YListItem* after);
  short ModifyRun(YRunData* run, int position);
  short ModifyRun(YRunData* run, YListItem* item);
  short RemoveRun(int position);
  // The list itself maintains only the links between neighbouring items. m_pNextRun, m_pFirstRun
  // and m_pLastRun are record contents it knows nothing about, and a removed item returns to the
  // free list and may be reused for another run, so do not keep its address.
  short RemoveRun(YListItem* item);
  short RemoveAllRuns();
  // Positions count from 0. Moving 2 runs from position 1 behind position 3 turns A, B, C, D, E
  // into A, D, B, C, E.
  short MoveRuns(int from, int after, int count);
  short MoveRuns(YListItem* first, YListItem* after, int count);
  // A walk starts here and goes on with GetNextRunData until the status is not 0. The list has a
  // single current item, so two nested walks would disturb each other; use the forms that take an
  // item for the inner one.
  short GetFirstRunData(YRunData* run);
  short GetLastRunData(YRunData* run);
  short GetNextRunData(YRunData* run);
  short GetPreviousRunData(YRunData* run);
  short GetCurrentRunData(YRunData* run);
  short GetRunData(YRunData* run, int position);
  short GetRunData(YRunData* run, YListItem* item);
  short GetNextRunData(YRunData* run, YListItem* item);
  short GetPreviousRunData(YRunData* run, YListItem* item);
  YListItem* GetFirstRunPtr();
  YListItem* GetLastRunPtr();
  YListItem* GetCurrentRunPtr();
  YListItem* GetNextRunPtr(YListItem* item);
  YListItem* GetPreviousRunPtr(YListItem* item);
  YListItem* GetRunPtr(int position);
  int GetNumRuns();
  // This gives the record in place, not a copy, so writing through it changes the list directly.
  // The address stays the same while the item is in use.
  YRunData* GetRunDataPtr(YListItem* item);
  // A run with start 10 and length 5 covers columns 10 to 14, and column 15 is outside. Run rows
  // include the Y origin offset.
  YListItem* GetRunPtrByCoordinates(int x, int y);

  // ---- Object list ("number" is the object's number, not its position) ----
  short AddObj(YObjectData* object);
  short InsertObj(YObjectData* object, int number);
  short InsertObj(YObjectData* object, YListItem* after);
  short ModifyObj(YObjectData* object, int number);
  // Copies the record over the item's; the item keeps its selected flag.
  short ModifyObj(YObjectData* object, YListItem* item);
  short RemoveObj(int number);
  short RemoveObj(YListItem* item);
  short RemoveAllObjects();
  short MoveObjs(int from, int after, int count);
  short MoveObjs(YListItem* first, YListItem* after, int count);
  short GetFirstObjData(YObjectData* object);
  short GetLastObjData(YObjectData* object);
  short GetNextObjData(YObjectData* object);
  short GetPreviousObjData(YObjectData* object);
  short GetCurrentObjData(YObjectData* object);
  short GetObjectData(YObjectData* object, int number);
  short GetObjectData(YObjectData* object, YListItem* item);
  short GetNextObjData(YObjectData* object, YListItem* item);
  short GetPreviousObjData(YObjectData* object, YListItem* item);
  YListItem* GetFirstObjPtr();
  YListItem* GetLastObjPtr();
  YListItem* GetCurrentObjPtr();
  YListItem* GetNextObjPtr(YListItem* item);
  YListItem* GetPreviousObjPtr(YListItem* item);
  YListItem* GetObjPtrByPos(int position);
  // Use this for an object's number and GetObjPtrByPos for its place in the list. The two need not
  // agree once objects have been sorted, moved or removed.
  YListItem* GetObjPtrByNum(int number);
  YListItem* GetObjPtr(int number);
  YListItem* GetObjPtrByCoordinates(int x, int y);
  int GetNumObjects();
  YObjectData* GetObjDataPtr(YListItem* item);
  short AddRunToObj(int position);
  void AddRunToObj(YListItem* item);
  int GetNumObjectRuns(int number);  // -1 when no object has the number
  int GetNumObjectRuns(YListItem* item);
  // An object's runs form a chain from m_pFirstRun through each m_pNextRun to m_pLastRun, whose
  // m_pNextRun is null, and m_n32NumRuns gives their count. Whoever sets an end by hand has to
  // keep all of these consistent.
  short SetFirstRunPtr(YListItem* run, int number);
  short SetFirstRunPtr(YListItem* run, YListItem* object);
  short SetLastRunPtr(YListItem* run, int number);
  short SetLastRunPtr(YListItem* run, YListItem* object);
  short DetachRunsFromObj(int number);
  short DetachRunsFromObj(YListItem* object);
  YListItem* GetObjFirstRunPtr(int number);
  YListItem* GetObjFirstRunPtr(YListItem* object);
  YListItem* GetObjLastRunPtr(int number);
  YListItem* GetObjLastRunPtr(YListItem* object);

  // ---- Selection ----
  int GetNumSelectedObjects();
  // The count is kept apart from the flags in the object records, so a value set here must equal
  // the number of objects whose flag is set.
  void SetNbSelectedObjects(int n);
  // The flag in the record and the count in YObjects describe the same state. A change has to
  // update both, and an object that is already selected must not be counted again.
  short SelectObject(int number);
  short SelectObject(YListItem* object);
  short UnselectObject(int number);
  short UnselectObject(YListItem* object);
  // The return value is the status, so the answer comes back in `selected` and means something
  // only when the status is 0.
  short IsObjectSelected(int number, int& selected);
  short IsObjectSelected(YListItem* object, int& selected);
  void SelectAllObjects();
  void UnselectAllObjects();

  // ---- Feature records and values ----
  short SetFeatInfo(YFeatureData* record, short id);
  // The array in a feature record belongs to the feature list, whose destructor frees it, so a
  // caller must not free it as well.
  short AddFeat(YFeatureData* record, int count);
  void BlankFeatureArray(YFeatureData* record);
  void BlankFeatures();
  short RemoveAllFeats();
  int GetNumFeatures();
  YListItem* GetFeatPtrByNum(int id);
  YFeatureData* GetFeatDataPtr(YListItem* item);
  // The int here is a position in the feature list, not a feature id. To start from an id, get the
  // item with GetFeatPtrByNum and pass that.
  void* GetFeatArrayPtr(int position);
  void* GetFeatArrayPtr(YListItem* item);
  int GetFeatSize(int position);
  int GetFeatSize(YListItem* item);
  int GetFeatNum(int position);
  int GetFeatNum(YListItem* item);
  // The result is the size code and not a byte count. Half the code is the number of bytes: code 8
  // means 32 bits or 4 bytes, so 100 objects need 400 bytes.
  int GetFeatDataSize(int position);
  int GetFeatDataSize(YListItem* item);
  int GetFeatDataType(int position);
  int GetFeatDataType(YListItem* item);

  short GetObjectFeature(int id, int number, char& value);
  short GetObjectFeature(int id, int number, short& value);
  short GetObjectFeature(int id, int number, int& value);
  short GetObjectFeature(int id, int number, float& value);
  short GetObjectFeature(int id, int number, double& value);
  // Taking the feature's item avoids looking up the id on every call. When reading one feature for
  // many objects, fetch the item once and vary only the number.
  short GetObjectFeature(YListItem* feature, int number, char& value);
  short GetObjectFeature(YListItem* feature, int number, short& value);
  short GetObjectFeature(YListItem* feature, int number, int& value);
  short GetObjectFeature(YListItem* feature, int number, float& value);
  short GetObjectFeature(YListItem* feature, int number, double& value);
  // By the object's item: its number read from the record.
  short GetObjectFeature(OBJECT_FEATURES id, YListItem* object, char& value);
  short GetObjectFeature(OBJECT_FEATURES id, YListItem* object, short& value);
  short GetObjectFeature(OBJECT_FEATURES id, YListItem* object, int& value);
  short GetObjectFeature(OBJECT_FEATURES id, YListItem* object, float& value);
  short GetObjectFeature(OBJECT_FEATURES id, YListItem* object, double& value);
  // A feature name with an object number (so that a literal 0 names object 0).
  template <class T>
  short GetObjectFeature(OBJECT_FEATURES id, int number, T& value) {
    // The cast to int picks the overloads that take an int id. Without it this template would be
    // the best match for its own call and would recurse forever. Since the value is passed by
    // reference, T must be exactly char, short, int, float or double; other types do not compile.
    return GetObjectFeature(static_cast<int>(id), number, value);
  }
  // The type of the value chooses the overload: 1.5 takes the double form and 1.5f the float form.
  // An unsigned int converts equally well to all five types and is ambiguous, so it needs a cast.
  short SetObjectFeature(int id, int number, char value);
  short SetObjectFeature(int id, int number, short value);
  short SetObjectFeature(int id, int number, int value);
  short SetObjectFeature(int id, int number, float value);
  short SetObjectFeature(int id, int number, double value);
  short SetObjectFeature(YListItem* feature, int number, char value);
  short SetObjectFeature(YListItem* feature, int number, short value);
  short SetObjectFeature(YListItem* feature, int number, int value);
  short SetObjectFeature(YListItem* feature, int number, float value);
  short SetObjectFeature(YListItem* feature, int number, double value);

  // The owners of the three lists (null after Deallocate).
  YRuns* GetRuns() { return m_pRuns; }
  // The pointer is borrowed: the coded image keeps ownership, and Deallocate destroys the list
  // behind it.
  YObjects* GetObjects() { return m_pObjects; }
  YFeatures* GetFeatures() { return m_pFeatures; }

 private:
  void SetDefaults();
  // T is the type the caller wants, while the type of the stored element follows from
  // m_n32DataType and m_n32DataSize of the record. The array must therefore be read by those codes
  // and not as an array of T.
  template <class T>
  short ReadFeature(YListItem* feature, int number, T& value, bool testMarker);
  template <class T>
  short WriteFeature(YListItem* feature, int number, T value);

  YRuns* m_pRuns = nullptr;
  YObjects* m_pObjects = nullptr;
  YFeatures* m_pFeatures = nullptr;
  OBJ_THRESHOLD_MODES m_ThresholdMode = OBJ_SINGLE_THRESHOLD;
  std::uint32_t m_un32TrueThreshold = 0;
  std::uint32_t m_un32MaxObjects = 0xFFFFFFFFu;
  std::int32_t m_n32DrawDiagonals = 1;
  // Run records never have class 0, so a class of 0 means pixels of that kind leave no runs. With
  // these defaults only the white pixels are coded.
  std::int16_t m_n16WhiteClass = 1;
  std::int16_t m_n16NeutralClass = 0;
  std::int16_t m_n16BlackClass = 0;
  YGenericROI* m_pSourceImage = nullptr;
  std::uint32_t m_un32LowThreshold = 0;
  std::uint32_t m_un32HighThreshold = 0;
  // 85 and 170 are one third and two thirds of 255, so the default pair cuts each 8-bit channel
  // into three nearly equal parts.
  YC24 m_LowColor{85, 85, 85};
  YC24 m_HighColor{170, 170, 170};
  YGenericROI* m_pLowImage = nullptr;
  YGenericROI* m_pHighImage = nullptr;
  std::int32_t m_n32OrgX = 0;
  std::int32_t m_n32OrgY = 0;
  std::int16_t m_n16Continuous = 0;
  std::int32_t m_n32YOriginOffset = 0;
  std::int32_t m_n32CutObjects = 0;
  std::int32_t m_n32MaxObjectHeight = 0;
  std::int32_t m_n32BuildRunsTimeOut = 0;
  std::int32_t m_n32BuildObjectsTimeOut = 0;
  float m_f32LimitAngle = 0.0f;  // radians
  // In 16.16 fixed point 65536 is 1.0, so cosine 65536 and sine 0 match the default angle 0. At 30
  // degrees they would be about 56756 and 32768.
  std::int32_t m_n32LimitCos = 65536;
  std::int32_t m_n32LimitSin = 0;
  OBJECT_CONNEXITY m_Connexity = OBJ_CONNEXITY_8;
};

// ---- Segmentation ----
void ObjBuildRuns(YROI<unsigned char>* roi, YCodedImage* coded);
// The segmentation functions take the coded image last, unlike the analysis, selection and sorting
// functions below. Those declared void report a failure only through the process-wide error code.
void ObjBuildRuns(YROI<YC24>* roi, YCodedImage* coded);
void ObjBuildLabeledRuns(YROI<unsigned char>* roi, YCodedImage* coded);
void ObjBuildLabeledRuns(YROI<unsigned short>* roi, YCodedImage* coded);
short ObjBuildObjects(YCodedImage* coded);
short ObjBuildObjects(YROI<unsigned char>* roi, YCodedImage* coded);
short ObjBuildObjects(YROI<YC24>* roi, YCodedImage* coded);
void ObjBuildLabeledObjects(YROI<unsigned char>* roi, YCodedImage* coded);
void ObjBuildLabeledObjects(YROI<unsigned short>* roi, YCodedImage* coded);

// ---- Analysis ----
short ObjAnalyseObjects(YCodedImage* coded, short f1, short f2 = 0, short f3 = 0, short f4 = 0, short f5 = 0,
                        short f6 = 0, short f7 = 0, short f8 = 0, short f9 = 0, short f10 = 0);

// ---- Contour measures of a closed chain of boundary pixels ----
void ObjContourArea(YPathVector* contour, int& area);
void ObjContourGravityCenter(YPathVector* contour, int& area, float& x, float& y);
// The area and the centre come out along with the second moments, so the two functions above need
// not be called as well. Note the order: x comes before y, but the row variance comes before the
// column variance.
void ObjContourInertia(YPathVector* contour, int& area, float& x, float& y, float& rowVariance, float& columnVariance,
                       float& covariance);

// ---- Selection ----
short ObjSelectObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, char low, char high,
                                   SELECT_OPTIONS option);
short ObjSelectObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, short low, short high,
                                   SELECT_OPTIONS option);
short ObjSelectObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, int low, int high,
                                   SELECT_OPTIONS option);
short ObjSelectObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, float low, float high,
                                   SELECT_OPTIONS option);
short ObjSelectObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, double low, double high,
                                   SELECT_OPTIONS option);
// The insert options (0-3, 8) and the remove options (4-7, 9) by themselves;
// other options do nothing.
#define Y_OBJ_SELECT_LIST(T)                                                                                          \
  short ObjFeatureAddToSelectList(YCodedImage* coded, OBJECT_FEATURES feature, T low, T high, SELECT_OPTIONS option); \
  short ObjFeatureRemoveFromSelectList(YCodedImage* coded, OBJECT_FEATURES feature, T low, T high,                    \
                                       SELECT_OPTIONS option);
// Each use declares an add and a remove function for one type. The macro text already ends in a
// semicolon, which is why none follows here.
Y_OBJ_SELECT_LIST(char)
Y_OBJ_SELECT_LIST(short)
Y_OBJ_SELECT_LIST(int)
Y_OBJ_SELECT_LIST(float)
Y_OBJ_SELECT_LIST(double)
#undef Y_OBJ_SELECT_LIST
short ObjSelectObjectsUsingPosition(YCodedImage* coded, int orgX, int orgY, int width, int height,
                                    SELECT_BY_POSITION mode);
short ObjSelectObjectsUsingPosition(YCodedImage* coded, YGenericROI* roi, SELECT_BY_POSITION mode);

// ---- Sorting and statistics of the selected objects ----
short ObjSortObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, SORT_OPTIONS option);
// These functions return no status: the result arrives through the reference, and a failure shows
// only in the process-wide error code.
void ObjFeatureMinimum(YCodedImage* coded, OBJECT_FEATURES feature, float& minimum);
void ObjFeatureMaximum(YCodedImage* coded, OBJECT_FEATURES feature, float& maximum);
void ObjFeatureAverage(YCodedImage* coded, OBJECT_FEATURES feature, float& average);
void ObjFeatureVariance(YCodedImage* coded, OBJECT_FEATURES feature, float& average, float& variance);
void ObjFeatureDeviation(YCodedImage* coded, OBJECT_FEATURES feature, float& average, float& deviation);
