// The older, untyped vector: a zero-initialised block of bytes described at
// run time by a data type, a data size, a number of groups and a group
// length. Elements are addressed as (group, index in group); typed accessors
// refuse a vector whose description does not match their element type.
#pragma once
#include <cstdint>

class YVector {
 public:
  // Data types.
  enum : int { kUnsigned = 1, kSigned = 2, kFloat = 4 };

  explicit YVector(int items = 0);
  YVector(const YVector&) = delete;
  YVector& operator=(const YVector&) = delete;
  virtual ~YVector();

  void* GetDataPtr() { return storage; }

  // Allocation (each returns 0 or the error code). A negative size is refused
  // with 1011; a size beyond 2 GB with 1303.
  short SetAllocatedSize(int bytes);
  short SetItemsAllocatedSize(int items);
  // Resizes keeping the contents up to the smaller size; added bytes are zeroed.
  short Reallocate(int bytes);

  short SetStructure(int dataSize, int groups, int groupLength, int dataType);
  // Predefined types 1 to 7 (0 for groups or length takes the type's default);
  // any other number changes nothing.
  short SetType(int vectorType, int groups, int groupLength);
  // 1 if the description fits the predefined type (which is then recorded).
  int IsSameVectType(int vectorType);
  void SetNbMaxGroup();

  void SetVectType(int v) { vectType = v; }
  void SetDataSize(int v) { dataSize = v; }
  void SetNbGroup(int v) { nbGroup = v; }
  void SetGroupLength(int v) { groupLength = v; }
  void SetUse(int v) { use = v; }
  void SetDataType(int v) { dataType = v; }
  int GetAllocatedSize() const { return allocatedSize; }
  int GetDataType() const { return dataType; }
  int GetDataSize() const { return dataSize; }
  int GetVectType() const { return vectType; }
  int GetNbGroup() const { return nbGroup; }
  int GetNbMaxGroup() const { return nbMaxGroup; }
  int GetGroupLength() const { return groupLength; }
  int GetUse() const { return use; }

  // Typed access, for unsigned char, unsigned short, unsigned int, char,
  // short, int, float and double. The vector's data type and size must match
  // T (1005, 1006); groups and elements must lie inside the storage (1609 for
  // a group, 1011 for an index beyond the group length).
  template <class T>
  short GetGroups(int firstGroup, int groups, T* destination);
  template <class T>
  short SetGroups(int firstGroup, int groups, const T* source);
  template <class T>
  short GetData(int group, int index, T& value);
  template <class T>
  short SetData(int group, int index, T value);

  // Bytes of one element for the current data type and size.
  int ElementBytes() const;

 private:
  std::int32_t allocatedSize = 0;
  std::int32_t dataType = kUnsigned;
  std::int32_t nbGroup = 1;
  std::int32_t groupLength = 0;
  std::int32_t nbMaxGroup = 0;
  std::int32_t dataSize = 8;
  std::int32_t vectType = 0;
  std::int32_t use = 0;
  unsigned char* storage = nullptr;

  void Release();
  short Allocate(std::int64_t bytes, const char* trace);
  bool InStorage(std::int64_t firstElement, std::int64_t elements, int elementBytes) const;
  template <class T>
  short CheckType(const char* trace);
  template <class T>
  short CheckGroups(int firstGroup, int groups, const void* buffer, const char* trace);
  template <class T>
  short CheckElement(int group, int index, const char* trace);
};

#define Y_VECTOR_ACCESSORS(T)                                      \
  extern template short YVector::GetGroups<T>(int, int, T*);       \
  extern template short YVector::SetGroups<T>(int, int, const T*); \
  extern template short YVector::GetData<T>(int, int, T&);         \
  extern template short YVector::SetData<T>(int, int, T);
Y_VECTOR_ACCESSORS(unsigned char)
Y_VECTOR_ACCESSORS(unsigned short)
Y_VECTOR_ACCESSORS(unsigned int)
Y_VECTOR_ACCESSORS(char)
Y_VECTOR_ACCESSORS(short)
Y_VECTOR_ACCESSORS(int)
Y_VECTOR_ACCESSORS(float)
Y_VECTOR_ACCESSORS(double)
#undef Y_VECTOR_ACCESSORS
