// The untyped vector with its run-time description.
#include "YVector.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "YError.h"
#include "core/Frame.h"

namespace {

// The members answer the code as a short.
short Fail(Y_ERRORS code, const char* trace) {
  // The failure goes to the shared core routine first, and the same code is then narrowed, so a
  // member can fail in one return statement.
  lumarix::core::Fail(code, trace);
  return YShortCode(code);
}

// A row holds what SetType copies into the vector. The values groups and groupLength are only
// defaults, taken when the caller passes 0.
struct Predefined {
  int dataType, dataSize, groups, groupLength, use;
};
// Predefined vector types 1 to 7.
constexpr Predefined kTypes[8] = {
    {0, 0, 0, 0, 0},     // unused
    {2, 8, 2000, 3, 2},  // contours: (x, y, direction)
    {1, 8, 1, 256, 1},   // histograms and projections
    {1, 2, 1, 256, 10},  // 8-bit lookup tables
    {2, 8, 512, 3, 5},   // line profiles: (x, y, value)
    {2, 8, 1000, 3, 9},  // extremes and transitions
    {2, 8, 50, 4, 3},    // groups of four signed values
    {4, 8, 1, 1, 10},    // one float
};

// Declared without a body, so using an element type that has no entry below stops at compile time.
template <class T>
struct Access;
#define Y_ACCESS(T, type, size, suffix)            \
  template <>                                      \
  struct Access<T> {                               \
    static constexpr int kDataType = type;         \
    static constexpr int kDataSize = size;         \
    static constexpr const char* kSuffix = suffix; \
  };
// The second number is twice the size of the element in bytes: 2 for one byte, 16 for a double.
// CheckType needs both numbers to match the vector's description.
Y_ACCESS(unsigned char, 1, 2, "UINT8")
Y_ACCESS(unsigned short, 1, 4, "UINT16")
Y_ACCESS(unsigned int, 1, 8, "UINT32")
Y_ACCESS(char, 2, 2, "INT8")
Y_ACCESS(short, 2, 4, "INT16")
Y_ACCESS(int, 2, 8, "INT32")
Y_ACCESS(float, 4, 8, "FLOAT32")
Y_ACCESS(double, 4, 16, "FLOAT64")
#undef Y_ACCESS

template <class T>
std::string TraceName(const char* operation) {
  return std::string("YVector::") + operation + " " + Access<T>::kSuffix;
}

// Sizes are computed in 64 bits but kept in a 32-bit signed allocatedSize, so this is the largest
// value that survives the cast in Allocate.
constexpr std::int64_t kMaxBytes = 0x7FFFFFFF;

}  // namespace

// The byte count comes from ElementBytes, so dataType and dataSize must hold their initial values
// before this body runs.
YVector::YVector(int items) {
  SetItemsAllocatedSize(items);
  // An allocation failure has been traced; the vector is simply empty.
  YOk();
}

// Destroying a vector also resets the error code, so read the code of an earlier failure before a
// local vector leaves its scope.
YVector::~YVector() {
  Release();
  YOk();
}

// Unknown types and sizes fall back to 1 byte, or 4 for a float, so the result is never 0 and is
// usable as a factor or divisor.
int YVector::ElementBytes() const {
  if (dataType == kUnsigned || dataType == kSigned) {
    if (dataSize == 4) return 2;
    if (dataSize == 8) return 4;
    return 1;
  }
  if (dataType == kFloat) return dataSize == 16 ? 8 : 4;
  return 1;
}

// With allocatedSize at 0, InStorage refuses any access to one or more elements. Calling this on
// an empty vector is harmless, as free accepts null.
void YVector::Release() {
  std::free(storage);
  storage = nullptr;
  allocatedSize = 0;
}

// Counts whole groups only: 100 bytes of 4-byte elements in groups of 3 give 100 / 12 = 8. A group
// length of 0 would divide by zero, hence the test.
void YVector::SetNbMaxGroup() {
  const int perGroup = ElementBytes() * groupLength;
  nbMaxGroup = perGroup > 0 ? allocatedSize / perGroup : 0;
}

// Replaces the storage without keeping its contents. A negative size is refused before the old
// block is released, while a size above kMaxBytes is refused after it.
short YVector::Allocate(std::int64_t bytes, const char* trace) {
  YOk();
  if (bytes < 0) return Fail(1011, trace);
  Release();
  if (bytes == 0) {
    SetNbMaxGroup();
    return 0;
  }
  if (bytes > kMaxBytes) return Fail(1303, trace);
  // calloc zeroes the block, so elements nobody has written yet read as 0.
  storage = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  if (!storage) return Fail(1303, trace);
  allocatedSize = static_cast<std::int32_t>(bytes);
  SetNbMaxGroup();
  return 0;
}

short YVector::SetAllocatedSize(int bytes) { return Allocate(bytes, "YVector::SetAllocatedSize"); }

short YVector::SetItemsAllocatedSize(int items) {
  if (items < 0) {
    YOk();
    return Fail(1011, "YVector::SetItemsAllocatedSize");
  }
  // Widened before multiplying, so a large item count reaches the limit check in Allocate as its
  // true size instead of overflowing an int.
  return Allocate(static_cast<std::int64_t>(items) * ElementBytes(), "YVector::SetItemsAllocatedSize");
}

// Unlike Allocate, this keeps the bytes that fit in the new size. The description is left as it is
// and only nbMaxGroup is recomputed.
short YVector::Reallocate(int bytes) {
  YOk();
  if (bytes < 0) return Fail(1011, "YVector::Reallocate");
  // Zero is handled apart because realloc with size 0 may return null, which would look like a
  // failed allocation below.
  if (bytes == 0) {
    Release();
    SetNbMaxGroup();
    return 0;
  }
  void* fresh = std::realloc(storage, static_cast<std::size_t>(bytes));
  // A failed realloc leaves the old block allocated, and storage still points to it, so Release
  // can free it.
  if (!fresh) {
    Release();
    SetNbMaxGroup();
    return Fail(1303, "YVector::Reallocate");
  }
  storage = static_cast<unsigned char*>(fresh);
  // Bytes added at the end are zeroed, like every other allocation here.
  if (bytes > allocatedSize) std::memset(storage + allocatedSize, 0, static_cast<std::size_t>(bytes - allocatedSize));
  // Updated only now because the clearing above needs the old size: growing from 8 to 20 bytes
  // clears 12 bytes from offset 8.
  allocatedSize = bytes;
  SetNbMaxGroup();
  return 0;
}

short YVector::SetStructure(int newDataSize, int groups, int newGroupLength, int newDataType) {
  YOk();
  if (groups < 0) return Fail(1012, "YVector::SetStructure");
  if (newGroupLength < 0) return Fail(1013, "YVector::SetStructure");
  // The new description must be stored before Allocate is called, since ElementBytes and
  // SetNbMaxGroup read these fields.
  dataSize = newDataSize;
  nbGroup = groups;
  groupLength = newGroupLength;
  dataType = newDataType;
  vectType = 0;
  const std::int64_t items = static_cast<std::int64_t>(groups) * newGroupLength;
  const short code = Allocate(items * ElementBytes(), "YVector::SetItemsAllocatedSize");
  // Allocate has already reported the failure under the inner name; this adds the member that was
  // called.
  if (code) YTraceError("YVector::SetStructure");
  return code;
}

short YVector::SetType(int vectorType, int groups, int newGroupLength) {
  YOk();
  // A type outside the table returns success and changes nothing.
  if (vectorType < 1 || vectorType > 7) return 0;
  if (groups < 0) return Fail(1012, "YVector::SetType");
  if (newGroupLength < 0) return Fail(1013, "YVector::SetType");
  const Predefined& t = kTypes[vectorType];
  // Zero asks for the table's default: SetType(1, 0, 0) gives 2000 groups of 3 four-byte values,
  // 24000 bytes.
  if (groups == 0) groups = t.groups;
  if (newGroupLength == 0) newGroupLength = t.groupLength;
  dataSize = t.dataSize;
  nbGroup = groups;
  groupLength = newGroupLength;
  dataType = t.dataType;
  vectType = vectorType;
  use = t.use;
  const std::int64_t items = static_cast<std::int64_t>(groups) * newGroupLength;
  const short code = Allocate(items * ElementBytes(), "YVector::SetItemsAllocatedSize");
  if (code) YTraceError("YVector::SetType");
  return code;
}

// More than a question: on a match the vector takes on the type and its use. Types 1, 4 and 5
// share one layout, so a vector that fits one can be turned into another.
int YVector::IsSameVectType(int vectorType) {
  bool fits = false;
  switch (vectorType) {
    case 1:
    case 4:
    case 5: fits = dataSize == 8 && groupLength == 3 && dataType == kSigned; break;
    case 2: fits = dataSize == 8 && nbGroup == 1 && groupLength == 256 && dataType == kUnsigned; break;
    case 3: fits = dataSize == 2 && nbGroup == 1 && groupLength == 256 && dataType == kUnsigned; break;
    case 6: fits = dataSize == 8 && groupLength == 4 && dataType == kSigned; break;
    default: break;
  }
  if (!fits) return 0;
  vectType = vectorType;
  use = kTypes[vectorType].use;
  return 1;
}

template <class T>
short YVector::CheckType(const char* trace) {
  if (dataType != Access<T>::kDataType) return Fail(1005, trace);
  if (dataSize != Access<T>::kDataSize) return Fail(1006, trace);
  return 0;
}

// The description can change without reallocation, so the bound is the
// storage itself, not the recorded number of groups.
bool YVector::InStorage(std::int64_t firstElement, std::int64_t elements, int elementBytes) const {
  // An end equal to allocatedSize still fits: 5 elements of 4 bytes from element 10 end at byte 60
  // and need 60 bytes.
  return firstElement >= 0 && elements >= 0 && (firstElement + elements) * elementBytes <= allocatedSize;
}

template <class T>
short YVector::CheckGroups(int firstGroup, int groups, const void* buffer, const char* trace) {
  // The type comes first, because sizeof(T) measures the range correctly only once T matches the
  // description.
  if (const short code = CheckType<T>(trace)) return code;
  const std::int64_t first = static_cast<std::int64_t>(firstGroup) * groupLength;
  const std::int64_t count = static_cast<std::int64_t>(groups) * groupLength;
  if (firstGroup < 0 || groups < 0 || !InStorage(first, count, sizeof(T))) return Fail(1609, trace);
  // A null buffer is accepted when there is nothing to copy.
  if (count > 0 && !buffer) return Fail(1013, trace);
  return 0;
}

template <class T>
short YVector::CheckElement(int group, int index, const char* trace) {
  if (const short code = CheckType<T>(trace)) return code;
  if (group < 0) return Fail(1609, trace);
  // Checked apart from the storage bound, as an index past groupLength would otherwise land in the
  // next group.
  if (index < 0 || index >= groupLength) return Fail(1011, trace);
  if (!InStorage(static_cast<std::int64_t>(group) * groupLength + index, 1, sizeof(T))) return Fail(1609, trace);
  return 0;
}

template <class T>
short YVector::GetGroups(int firstGroup, int groups, T* destination) {
  if (const short code = CheckGroups<T>(firstGroup, groups, destination, TraceName<T>("GetGroups").c_str()))
    return code;
  const std::size_t first = static_cast<std::size_t>(firstGroup) * groupLength;
  const std::size_t count = static_cast<std::size_t>(groups) * groupLength;
  // An empty vector has null storage, and memcpy must not be given null even for 0 bytes.
  if (count > 0) std::memcpy(destination, storage + first * sizeof(T), count * sizeof(T));
  YOk();
  return 0;
}

// Overwrites existing storage only; it neither grows the vector nor changes nbGroup.
template <class T>
short YVector::SetGroups(int firstGroup, int groups, const T* source) {
  if (const short code = CheckGroups<T>(firstGroup, groups, source, TraceName<T>("SetGroups").c_str())) return code;
  const std::size_t first = static_cast<std::size_t>(firstGroup) * groupLength;
  const std::size_t count = static_cast<std::size_t>(groups) * groupLength;
  if (count > 0) std::memcpy(storage + first * sizeof(T), source, count * sizeof(T));
  YOk();
  return 0;
}

template <class T>
short YVector::GetData(int group, int index, T& value) {
  if (const short code = CheckElement<T>(group, index, TraceName<T>("GetData").c_str())) return code;
  // Groups lie one after another: with a length of 3, group 2 index 1 is element 7.
  const std::size_t element = static_cast<std::size_t>(group) * groupLength + index;
  // Copying bytes avoids reading the byte buffer through a pointer of another type. On a failure
  // above, value keeps its old content.
  std::memcpy(&value, storage + element * sizeof(T), sizeof(T));
  YOk();
  return 0;
}

template <class T>
short YVector::SetData(int group, int index, T value) {
  if (const short code = CheckElement<T>(group, index, TraceName<T>("SetData").c_str())) return code;
  const std::size_t element = static_cast<std::size_t>(group) * groupLength + index;
  std::memcpy(storage + element * sizeof(T), &value, sizeof(T));
  YOk();
  return 0;
}

// The template bodies are visible only here, so other sources link against these instantiations. A
// new element type needs a line here and a Y_ACCESS entry.
#define Y_VECTOR_ACCESSORS(T)                               \
  template short YVector::GetGroups<T>(int, int, T*);       \
  template short YVector::SetGroups<T>(int, int, const T*); \
  template short YVector::GetData<T>(int, int, T&);         \
  template short YVector::SetData<T>(int, int, T);
Y_VECTOR_ACCESSORS(unsigned char)
Y_VECTOR_ACCESSORS(unsigned short)
Y_VECTOR_ACCESSORS(unsigned int)
Y_VECTOR_ACCESSORS(char)
Y_VECTOR_ACCESSORS(short)
Y_VECTOR_ACCESSORS(int)
Y_VECTOR_ACCESSORS(float)
Y_VECTOR_ACCESSORS(double)
#undef Y_VECTOR_ACCESSORS
