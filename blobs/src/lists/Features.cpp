// Feature records: one typed array per feature, indexed by object number,
// with a not-computed marker per element type.
#include <cstdlib>
#include <cstring>

#include "YObject.h"
#include "lists/FeatureTypes.h"
#include "lists/Shared.h"

using lumarix::blobs::Feat;
using namespace lumarix::blobs;

namespace {
constexpr short kInvalidType = 1005;
constexpr short kInvalidSize = 1006;
constexpr short kFeatureUnknown = 3003;
constexpr short kInvalidFeature = 3012;
// Covers two cases: a feature that has no array, and on reads an element that still holds its
// marker.
constexpr short kFeatureNotCalculated = 3013;
constexpr short kBadNumber = 3014;

// The size code is twice the width in bytes: integer codes 2, 4 and 8 give 1, 2 and 4 bytes, float
// codes 8 and 16 give 4 and 8. An unlisted code falls back to 1 byte for integers and 4 for
// floats.
std::size_t ElementSize(const YFeatureData* f) {
  if (f->m_n32DataType == kTypeInteger) return f->m_n32DataSize == 4 ? 2 : f->m_n32DataSize == 8 ? 4 : 1;
  if (f->m_n32DataType == kTypeFloat) return f->m_n32DataSize == 16 ? 8 : 4;
  return 4;
}

void Blank(YFeatureData* f) {
  if (!f->m_pArray) return;
  const int n = f->m_n32NumElements;
  if (f->m_n32DataType == kTypeInteger && f->m_n32DataSize == 2) {
    // The char marker is the single byte 0x80, so a byte fill writes it to each element.
    std::memset(f->m_pArray, 0x80, static_cast<std::size_t>(n));
  } else if (f->m_n32DataType == kTypeInteger && f->m_n32DataSize == 4) {
    auto* a = static_cast<short*>(f->m_pArray);
    for (int i = 0; i < n; ++i) a[i] = Marker<short>();
  } else if (f->m_n32DataType == kTypeInteger && f->m_n32DataSize == 8) {
    auto* a = static_cast<int*>(f->m_pArray);
    for (int i = 0; i < n; ++i) a[i] = Marker<int>();
  } else if (f->m_n32DataType == kTypeFloat && f->m_n32DataSize == 8) {
    auto* a = static_cast<float*>(f->m_pArray);
    for (int i = 0; i < n; ++i) a[i] = Marker<float>();
  } else if (f->m_n32DataType == kTypeFloat && f->m_n32DataSize == 16) {
    auto* a = static_cast<double*>(f->m_pArray);
    for (int i = 0; i < n; ++i) a[i] = Marker<double>();
  } else {
    // One byte per element stays inside an array sized by ElementSize, which is at least 1 for any
    // type and size.
    std::memset(f->m_pArray, 0x80, static_cast<std::size_t>(n));
  }
}
}  // namespace

// The id is stored before the range check, so a rejected record carries the bad id while its type
// and size keep their old values. Size code 8 means 4-byte elements: id 16 becomes an int feature,
// id 5 a float one.
short YCodedImage::SetFeatInfo(YFeatureData* record, short id) {
  record->m_n32FeatureNum = id;
  if (id < 1 || id > 48) return kInvalidFeature;
  record->m_n32DataType = IsIntegerFeature(id) ? kTypeInteger : kTypeFloat;
  record->m_n32DataSize = 8;
  return 0;
}

// Makes room for count elements. A feature already in the list keeps its own type and size, and
// the caller's record is then left as it was. With 100 elements stored, asking for 80 changes
// nothing, while asking for 150 replaces the array and turns every value into a marker.
short YCodedImage::AddFeat(YFeatureData* record, int count) {
  if (count < 0) count = 0;
  const std::size_t size = ElementSize(record);
  if (YListItem* it = m_pFeatures->FindFeature(record->m_n32FeatureNum)) {
    YFeatureData* f = Feat(it);
    if (f->m_n32NumElements >= count) return 0;
    std::free(f->m_pArray);
    // At least one element is requested, because calloc may return null for zero bytes and null
    // has to mean failure here.
    f->m_pArray = std::calloc(static_cast<std::size_t>(count > 0 ? count : 1), ElementSize(f));
    if (!f->m_pArray) {
      // The feature stays listed with a null array and no elements, so typed access reports it as
      // not calculated.
      f->m_n32NumElements = 0;
      return 1303;
    }
    f->m_n32NumElements = count;
    Blank(f);
    return 0;
  }
  record->m_pArray = std::calloc(static_cast<std::size_t>(count > 0 ? count : 1), size);
  if (!record->m_pArray) return 1303;
  record->m_n32NumElements = count;
  Blank(record);
  // AddItem copies the record's bytes, so the list's copy and the caller's record point to the
  // same array. Once added, the array belongs to the list, which frees it in RemoveAll.
  const short code = m_pFeatures->list.AddItem(record);
  if (code) {
    // Without a list entry nothing else would free the array.
    std::free(record->m_pArray);
    record->m_pArray = nullptr;
  }
  return code;
}

void YCodedImage::BlankFeatureArray(YFeatureData* record) { Blank(record); }

// Arrays and list entries stay; just the values are reset. Values are indexed by object number, so
// ConnectRuns calls this after renumbering the objects.
void YCodedImage::BlankFeatures() {
  for (YListItem* it = m_pFeatures->list.GetFirstItem(); it; it = it->next) Blank(Feat(it));
}

short YCodedImage::RemoveAllFeats() {
  m_pFeatures->RemoveAll();
  return 0;
}

int YCodedImage::GetNumFeatures() { return m_pFeatures->list.GetNumItems(); }
YListItem* YCodedImage::GetFeatPtrByNum(int id) { return m_pFeatures->FindFeature(id); }
YFeatureData* YCodedImage::GetFeatDataPtr(YListItem* item) {
  return static_cast<YFeatureData*>(YItemList::GetDataPtr(item));
}

namespace {
// The position is the place in the list, counted from 0, not a feature id. Outside the list
// GetItem gives null, which the getters below turn into null or 0.
YFeatureData* AtPosition(YFeatures* features, int position) {
  YListItem* it = features->list.GetItem(position);
  return it ? Feat(it) : nullptr;
}
}  // namespace

void* YCodedImage::GetFeatArrayPtr(int position) {
  YFeatureData* f = AtPosition(m_pFeatures, position);
  return f ? f->m_pArray : nullptr;
}
void* YCodedImage::GetFeatArrayPtr(YListItem* item) { return item ? Feat(item)->m_pArray : nullptr; }
int YCodedImage::GetFeatSize(int position) {
  YFeatureData* f = AtPosition(m_pFeatures, position);
  return f ? f->m_n32NumElements : 0;
}
int YCodedImage::GetFeatSize(YListItem* item) { return item ? Feat(item)->m_n32NumElements : 0; }
// 0 cannot be mistaken for a feature set up by SetFeatInfo, whose ids start at 1.
int YCodedImage::GetFeatNum(int position) {
  YFeatureData* f = AtPosition(m_pFeatures, position);
  return f ? f->m_n32FeatureNum : 0;
}
int YCodedImage::GetFeatNum(YListItem* item) { return item ? Feat(item)->m_n32FeatureNum : 0; }
// Returns the size code, not bytes: 8 stands for a 4-byte element.
int YCodedImage::GetFeatDataSize(int position) {
  YFeatureData* f = AtPosition(m_pFeatures, position);
  return f ? f->m_n32DataSize : 0;
}
int YCodedImage::GetFeatDataSize(YListItem* item) { return item ? Feat(item)->m_n32DataSize : 0; }
int YCodedImage::GetFeatDataType(int position) {
  YFeatureData* f = AtPosition(m_pFeatures, position);
  return f ? f->m_n32DataType : 0;
}
int YCodedImage::GetFeatDataType(YListItem* item) { return item ? Feat(item)->m_n32DataType : 0; }

// ---- Typed values ----

template <class T>
short YCodedImage::ReadFeature(YListItem* feature, int number, T& value, bool testMarker) {
  const YFeatureData* f = Feat(feature);
  // The type must match exactly, with no conversion: reading an int feature as float gives
  // kInvalidType, reading it as short gives kInvalidSize. Both checks come first because the
  // offset below is computed from sizeof(T).
  if (f->m_n32DataType != TypeCode<T>::kType) return kInvalidType;
  if (f->m_n32DataSize != TypeCode<T>::kSize) return kInvalidSize;
  if (!f->m_pArray) return kFeatureNotCalculated;
  if (number < 0 || number >= f->m_n32NumElements) return kBadNumber;
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(f->m_pArray) + sizeof(T) * static_cast<std::size_t>(number),
              sizeof(T));
  // Returning before the assignment leaves the caller's value untouched, as on every other error.
  if (testMarker && IsMarker(v)) return kFeatureNotCalculated;
  value = v;
  return 0;
}

// Makes the same checks as ReadFeature but does not test for the marker: storing -2147483648 in an
// int feature succeeds, and the next GetObjectFeature reports it as not calculated.
template <class T>
short YCodedImage::WriteFeature(YListItem* feature, int number, T value) {
  const YFeatureData* f = Feat(feature);
  if (f->m_n32DataType != TypeCode<T>::kType) return kInvalidType;
  if (f->m_n32DataSize != TypeCode<T>::kSize) return kInvalidSize;
  if (!f->m_pArray) return kFeatureNotCalculated;
  if (number < 0 || number >= f->m_n32NumElements) return kBadNumber;
  std::memcpy(static_cast<unsigned char*>(f->m_pArray) + sizeof(T) * static_cast<std::size_t>(number), &value,
              sizeof(T));
  return 0;
}

// Defines the five accessors for one element type. Those taking an id search the feature list on
// each call, so a loop over many objects is cheaper with the item from GetFeatPtrByNum. The
// overload taking an object checks that the list holds it before reading its number, which is the
// index into the array.
#define Y_FEATURE_ACCESS(T)                                                              \
  short YCodedImage::GetObjectFeature(int id, int number, T& value) {                    \
    YListItem* f = m_pFeatures->FindFeature(id);                                         \
    return f ? ReadFeature(f, number, value, true) : kFeatureUnknown;                    \
  }                                                                                      \
  short YCodedImage::GetObjectFeature(YListItem* feature, int number, T& value) {        \
    return feature ? ReadFeature(feature, number, value, true) : kFeatureUnknown;        \
  }                                                                                      \
  short YCodedImage::GetObjectFeature(OBJECT_FEATURES id, YListItem* object, T& value) { \
    if (!m_pObjects->list.Holds(object)) return 1802;                                    \
    return GetObjectFeature(static_cast<int>(id), Obj(object)->m_n32ObjNum, value);      \
  }                                                                                      \
  short YCodedImage::SetObjectFeature(int id, int number, T value) {                     \
    YListItem* f = m_pFeatures->FindFeature(id);                                         \
    return f ? WriteFeature(f, number, value) : kFeatureUnknown;                         \
  }                                                                                      \
  short YCodedImage::SetObjectFeature(YListItem* feature, int number, T value) {         \
    return feature ? WriteFeature(feature, number, value) : kFeatureUnknown;             \
  }

// These expansions instantiate ReadFeature and WriteFeature; a further type would also need its
// own TypeCode and Marker.
Y_FEATURE_ACCESS(char)
Y_FEATURE_ACCESS(short)
Y_FEATURE_ACCESS(int)
Y_FEATURE_ACCESS(float)
Y_FEATURE_ACCESS(double)
#undef Y_FEATURE_ACCESS
