// The growable array of the library family, its file format, the four-byte
// header every object file of the system starts with, the registry of the
// header's type codes, and the mask run record.
//
// Instantiating YVectorTemplate<T> on your own type: the container works for
// any default-constructible T. To Save/Load/Serialize it, specialise
// YVectorElementFormat<T> (see below) with the type code from the registry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "YError.h"
#include "YTypes.h"

// ---------------------------------------------------------------------------
// Object file header: 0x59 ('Y'), type code, version, check byte (the XOR of
// the three bytes before it).

inline constexpr unsigned char Y_OBJECT_FILE_PREFIX = 0x59;

constexpr unsigned char YObjectCheckByte(unsigned char code, unsigned char version) {
  return static_cast<unsigned char>(Y_OBJECT_FILE_PREFIX ^ code ^ version);
}

struct YObjectFileHeader {
  unsigned char bytes[4];
  static constexpr YObjectFileHeader Make(unsigned char code, unsigned char version) {
    return {{Y_OBJECT_FILE_PREFIX, code, version, YObjectCheckByte(code, version)}};
  }
  constexpr unsigned char Code() const { return bytes[1]; }
  constexpr unsigned char Version() const { return bytes[2]; }
  // Prefix and check byte are right (whatever the code and version).
  constexpr bool IsWellFormed() const {
    return bytes[0] == Y_OBJECT_FILE_PREFIX && bytes[3] == YObjectCheckByte(bytes[1], bytes[2]);
  }
  // All four bytes equal the header of (code, version): how vector and
  // shape loaders check.
  constexpr bool Matches(unsigned char code, unsigned char version) const {
    const YObjectFileHeader h = Make(code, version);
    return bytes[0] == h.bytes[0] && bytes[1] == h.bytes[1] && bytes[2] == h.bytes[2] && bytes[3] == h.bytes[3];
  }
  // Well formed, of this code, and a version from 1 up to newestVersion: how
  // model loaders that read older versions check.
  constexpr bool Accepts(unsigned char code, unsigned char newestVersion) const {
    return IsWellFormed() && bytes[1] == code && bytes[2] >= 1 && bytes[2] <= newestVersion;
  }
};

// Writes the 4 header bytes; false when fewer were written.
inline bool YWriteObjectHeader(std::FILE* stream, unsigned char code, unsigned char version) {
  const YObjectFileHeader h = YObjectFileHeader::Make(code, version);
  return std::fwrite(h.bytes, 1, 4, stream) == 4;
}
// Reads 4 header bytes; false when the file is shorter.
inline bool YReadObjectHeader(std::FILE* stream, YObjectFileHeader& header) {
  return std::fread(header.bytes, 1, 4, stream) == 4;
}

// Registry of type codes. Codes are shared between kinds of objects (the
// loaders tell them apart by version, by what follows the header, or not at
// all); a new kind of object takes a free code.
enum Y_OBJECT_TYPE_CODE : unsigned char {
  Y_OBJECT_VECTOR_UNSIGNED_CHAR = 0x01,
  Y_OBJECT_VECTOR_UNSIGNED_SHORT = 0x02,
  Y_OBJECT_VECTOR_UNSIGNED_INT = 0x03,
  Y_OBJECT_VECTOR_C24 = 0x04,
  Y_OBJECT_VECTOR_COLOR = 0x05,
  Y_OBJECT_VECTOR_RUN = 0x06,
  Y_OBJECT_VECTOR_PATH = 0x06,
  Y_OBJECT_VECTOR_BW8_PATH = 0x07,
  Y_OBJECT_VECTOR_C24_PATH = 0x08,
  Y_OBJECT_VECTOR_PEAK = 0x09,
  // 0x0A is not used.
  Y_OBJECT_VECTOR_MATCH_POSITION = 0x0B,
  Y_OBJECT_VECTOR_OCV_OBJECT = 0x0C,
  Y_OBJECT_VECTOR_OCV_CHAR = 0x0D,
  Y_OBJECT_VECTOR_OCV_TEXT = 0x0E,
  Y_OBJECT_VECTOR_STRING = 0x0F,
  Y_OBJECT_OCV = 0x10,           // version 7
  Y_OBJECT_MATRIX_CODE = 0x10,   // version 4
  Y_OBJECT_CIRCLE_SHAPE = 0x11,  // also the circle measure
  Y_OBJECT_VECTOR_LANDMARK = 0x11,
  Y_OBJECT_FRAME_SHAPE = 0x12,
  Y_OBJECT_VECTOR_IMAGE_BW8 = 0x12,
  Y_OBJECT_RECTANGLE_SHAPE = 0x13,  // also the rectangle measure
  Y_OBJECT_BGA = 0x13,
  Y_OBJECT_VECTOR_IMAGE_C24 = 0x13,
  Y_OBJECT_POINT_SHAPE = 0x14,  // also the point measure
  Y_OBJECT_FIND = 0x14,
  Y_OBJECT_VECTOR_SAMPLED_POINT = 0x14,
  Y_OBJECT_LINE_SHAPE = 0x15,  // also the line measure
  Y_OBJECT_VECTOR_FIND_POSITION = 0x15,
  Y_OBJECT_WORLD_SHAPE = 0x16,
  Y_OBJECT_VECTOR_FEATURE_POINT = 0x16,
  Y_OBJECT_WEDGE_SHAPE = 0x17,  // also the wedge measure
  Y_OBJECT_BGA_BALL = 0x18,     // version 2
  Y_OBJECT_BGA_ARRAY = 0x19,
  Y_OBJECT_BGA_COMPONENT = 0x20,  // version 1
  Y_OBJECT_MATCH = 0x20,          // version 2
  Y_OBJECT_CHECKER = 0x21,
};

struct YObjectTypeEntry {
  unsigned char code;
  unsigned char version;
  const char* object;
};

inline constexpr YObjectTypeEntry YObjectTypeRegistry[] = {
    {0x01, 1, "vector of unsigned char"},
    {0x02, 1, "vector of unsigned short"},
    {0x03, 1, "vector of unsigned int"},
    {0x04, 1, "vector of YC24"},
    {0x05, 1, "vector of YColor"},
    {0x06, 1, "vector of YRun; vector of YPath"},
    {0x07, 1, "vector of YBW8Path"},
    {0x08, 1, "vector of YC24Path"},
    {0x09, 1, "vector of YPeak"},
    {0x0B, 1, "vector of YMatchPosition"},
    {0x0C, 1, "vector of YOCVObject"},
    {0x0D, 1, "vector of YOCVChar"},
    {0x0E, 1, "vector of YOCVText"},
    {0x0F, 1, "vector of character strings"},
    {0x10, 7, "YOCV template"},
    {0x10, 4, "YMatrixCode model"},
    {0x11, 1, "YCircleShape, YCircleMeasure; vector of YLandmark"},
    {0x12, 1, "YFrameShape; vector of YImageBW8"},
    {0x13, 1, "YRectangleShape, YRectangleMeasure, YBGA; vector of YImageC24"},
    {0x14, 1, "YPointShape, YPointMeasure, YFind; vector of YSampledPoint"},
    {0x15, 1, "YLineShape, YLineMeasure; vector of YFindPosition"},
    {0x16, 1, "YWorldShape; vector of YFeaturePoint"},
    {0x17, 1, "YWedgeShape, YWedgeMeasure"},
    {0x18, 2, "YBGABall"},
    {0x19, 1, "YBGAArray"},
    {0x20, 1, "YBGAComponent"},
    {0x20, 2, "YMatch model"},
    {0x21, 1, "YChecker"},
};

// ---------------------------------------------------------------------------
// Little-endian field codecs for element formats and other object files.

inline void YPutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void YPutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint16_t YGetU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t YGetU32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline void YPutF32(unsigned char* p, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  YPutU32(p, u);
}
inline float YGetF32(const unsigned char* p) {
  const std::uint32_t u = YGetU32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// Bytes from the current position to the end of a seekable stream; -1 when
// the stream cannot tell.
std::int64_t YStreamBytesRemaining(std::FILE* stream);

// One little-endian 32-bit field written to or read from a stream (region
// records, image bodies); false on a short write or read.
inline bool YWriteI32(std::FILE* stream, std::int32_t v) {
  unsigned char b[4];
  YPutU32(b, static_cast<std::uint32_t>(v));
  return std::fwrite(b, 4, 1, stream) == 1;
}
inline bool YReadI32(std::FILE* stream, std::int32_t& v) {
  unsigned char b[4];
  if (std::fread(b, 4, 1, stream) != 1) return false;
  v = static_cast<std::int32_t>(YGetU32(b));
  return true;
}

// ---------------------------------------------------------------------------
// Element formats. Specialise YVectorElementFormat<T> with:
//   static constexpr unsigned char kSignature;  // type code (registry above)
//   static constexpr unsigned char kVersion;    // format version, 1 for vectors
//   static constexpr unsigned kFileSize;        // bytes of one element in the file
// and either a fixed-size codec
//   static void Encode(const T& element, unsigned char* out, unsigned version);
//   static void Decode(const unsigned char* in, T& element, unsigned version);
// or, for elements whose size in the file varies (kFileSize is then the
// smallest size an element can take, used to refuse impossible counts),
//   static constexpr bool kVariableSize = true;
//   static bool Write(std::FILE*, const T& element, unsigned version);  // false on failure
//   static bool Read(std::FILE*, T& element, unsigned version);         // false on failure
template <class T>
struct YVectorElementFormat;

template <class T>
concept YVariableSizeElement = requires {
  requires YVectorElementFormat<T>::kVariableSize;
};

template <>
struct YVectorElementFormat<unsigned char> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_UNSIGNED_CHAR;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 1;
  static void Encode(const unsigned char& e, unsigned char* out, unsigned) { out[0] = e; }
  static void Decode(const unsigned char* in, unsigned char& e, unsigned) { e = in[0]; }
};

template <>
struct YVectorElementFormat<unsigned short> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_UNSIGNED_SHORT;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 2;
  static void Encode(const unsigned short& e, unsigned char* out, unsigned) { YPutU16(out, e); }
  static void Decode(const unsigned char* in, unsigned short& e, unsigned) { e = YGetU16(in); }
};

template <>
struct YVectorElementFormat<unsigned int> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_UNSIGNED_INT;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 4;
  static void Encode(const unsigned int& e, unsigned char* out, unsigned) { YPutU32(out, e); }
  static void Decode(const unsigned char* in, unsigned int& e, unsigned) { e = YGetU32(in); }
};

// The three bytes in memory order.
template <>
struct YVectorElementFormat<YC24> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_C24;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 3;
  static void Encode(const YC24& e, unsigned char* out, unsigned) { std::memcpy(out, e.b, 3); }
  static void Decode(const unsigned char* in, YC24& e, unsigned) { std::memcpy(e.b, in, 3); }
};

// ---------------------------------------------------------------------------
// One horizontal run of a region's mask: the pixels from start up to, not
// including, end, in row y of the region, starting at column x. start and
// end are signed byte offsets (32-bit, so the record keeps its 12-byte file
// layout on 64-bit hosts, where an address would not fit): from the region's
// pixel (0,0) when the region's mask-offsets flag is set, from the first
// byte of the top image's pixel data otherwise.
struct YRun {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend constexpr bool operator==(const YRun&, const YRun&) = default;
};
static_assert(sizeof(YRun) == 12);

template <>
struct YVectorElementFormat<YRun> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_RUN;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 12;
  static void Encode(const YRun& e, unsigned char* out, unsigned) {
    YPutU32(out, static_cast<std::uint32_t>(e.start));
    YPutU32(out + 4, static_cast<std::uint32_t>(e.end));
    YPutU16(out + 8, static_cast<std::uint16_t>(e.x));
    YPutU16(out + 10, static_cast<std::uint16_t>(e.y));
  }
  static void Decode(const unsigned char* in, YRun& e, unsigned) {
    e.start = static_cast<std::int32_t>(YGetU32(in));
    e.end = static_cast<std::int32_t>(YGetU32(in + 4));
    e.x = static_cast<std::int16_t>(YGetU16(in + 8));
    e.y = static_cast<std::int16_t>(YGetU16(in + 10));
  }
};

// ---------------------------------------------------------------------------
// The growable array. No operation returns a status: failures set the error
// code and raise the trace. Behaviours callers rely on:
// - operator= transfers the storage; the source is left empty (no copies);
// - SetMaxElements below the count empties the vector instead of cutting it;
// - SetNumElements above the capacity reallocates without keeping elements;
// - a bad index gives error 1011 and the placeholder shared by every vector
//   of the type (writable through the returned reference).
// Storage is value-initialised, so elements never hold stray memory.
template <class T>
class YVectorTemplate {
 public:
  static T m_PlaceHolder;
  static const unsigned char m_un8Signature;
  static const unsigned char m_un8Version;

  YVectorTemplate() = default;
  virtual ~YVectorTemplate() { Release(); }

  YVectorTemplate(const YVectorTemplate&) = delete;
  // Takes over source's storage, like operator=.
  YVectorTemplate(YVectorTemplate&& source) noexcept { Take(source); }

  YVectorTemplate& operator=(YVectorTemplate& source) {
    if (&source != this) {
      Release();
      Take(source);
    }
    return *this;
  }
  YVectorTemplate& operator=(YVectorTemplate&& source) { return *this = source; }

  unsigned GetNumElements() const { return m_NumElements; }
  unsigned GetMaxElements() const { return m_MaxElements; }
  T* GetDataPtr() { return m_pData; }
  const T* GetDataPtr() const { return m_pData; }

  void Empty() { m_NumElements = 0; }

  void AddElement(T element) { Append(element, "YVector::AddElement"); }
  void AddElementByRef(T& element) { Append(element, "YVector::AddElementByRef"); }

  T& operator[](unsigned index) {
    if (index < m_NumElements) return m_pData[index];
    YSetError(1011);
    YTraceError("YVector::operator[]");
    return m_PlaceHolder;
  }
  const T& operator[](unsigned index) const {
    if (index < m_NumElements) return m_pData[index];
    YSetError(1011);
    YTraceError("YVector::operator[]");
    return m_PlaceHolder;
  }

  void SetMaxElements(unsigned capacity) {
    if (capacity == m_MaxElements) return;
    T* storage = nullptr;
    if (capacity > 0) {
      storage = new (std::nothrow) T[capacity]();
      if (!storage) {
        YSetError(1303);
        YTraceError("YVector::SetMaxElements");
        return;
      }
    }
    if (m_NumElements > capacity) {
      m_NumElements = 0;
    } else {
      CopyElements(storage, m_pData, m_NumElements);
    }
    delete[] m_pData;
    m_pData = storage;
    m_MaxElements = capacity;
  }

  void SetNumElements(unsigned count) {
    if (count > m_MaxElements) {
      Empty();
      YOk();
      SetMaxElements(count);
      if (YGetError() != 0) {
        YTraceError("YVector::SetNumElements");
        return;
      }
    }
    m_NumElements = count;
  }

  void Save(const char* path);
  void Load(const char* path);
  // Writes (save != 0) or reads (save == 0) the body (count, then elements)
  // on an open stdio stream. A read that fails leaves the vector unchanged.
  void Serialize(void* stream, int save, unsigned version);

 protected:
  std::uint32_t m_NumElements = 0;
  std::uint32_t m_MaxElements = 0;
  T* m_pData = nullptr;

 private:
  void Release() {
    delete[] m_pData;
    m_pData = nullptr;
    m_NumElements = m_MaxElements = 0;
  }
  void Take(YVectorTemplate& source) {
    m_NumElements = source.m_NumElements;
    m_MaxElements = source.m_MaxElements;
    m_pData = source.m_pData;
    source.m_NumElements = source.m_MaxElements = 0;
    source.m_pData = nullptr;
  }
  static void CopyElements(T* to, T* from, unsigned n) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (n && to && from) std::memcpy(static_cast<void*>(to), from, sizeof(T) * n);
    } else if constexpr (std::is_move_assignable_v<T>) {
      for (unsigned i = 0; i < n; ++i) to[i] = std::move(from[i]);
    } else {
      for (unsigned i = 0; i < n; ++i) to[i] = from[i];
    }
  }
  void Append(T& element, const char* traceName) {
    T* source = &element;
    if (m_NumElements == m_MaxElements) {
      // The element may be one of our own: find it again after the move.
      const auto at = reinterpret_cast<std::uintptr_t>(source);
      const auto begin = reinterpret_cast<std::uintptr_t>(m_pData);
      const bool inside = m_pData && at >= begin && at < begin + sizeof(T) * std::uint64_t{m_MaxElements};
      const std::size_t index = inside ? (at - begin) / sizeof(T) : 0;
      YOk();
      if (m_MaxElements == 0xFFFFFFFFu) {
        YSetError(1303);  // no larger capacity can be counted
      } else {
        SetMaxElements(m_MaxElements == 0 ? 1u : (m_MaxElements > 0x7FFFFFFFu ? 0xFFFFFFFFu : m_MaxElements * 2));
      }
      if (YGetError() != 0) {
        YTraceError(traceName);
        return;
      }
      if (inside) source = &m_pData[index];
    }
    m_pData[m_NumElements++] = *source;
  }
  bool WriteBody(std::FILE* f, unsigned version);
  bool ReadBody(std::FILE* f, unsigned version, bool wholeFile);
};

template <class T>
T YVectorTemplate<T>::m_PlaceHolder{};
template <class T>
const unsigned char YVectorTemplate<T>::m_un8Signature = YVectorElementFormat<T>::kSignature;
template <class T>
const unsigned char YVectorTemplate<T>::m_un8Version = YVectorElementFormat<T>::kVersion;

// --- file operations --------------------------------------------------------

template <class T>
bool YVectorTemplate<T>::WriteBody(std::FILE* f, unsigned version) {
  using Format = YVectorElementFormat<T>;
  unsigned char countBytes[4];
  YPutU32(countBytes, m_NumElements);
  if (std::fwrite(countBytes, 1, 4, f) != 4) {
    YSetError(1104);
    return false;
  }
  if constexpr (YVariableSizeElement<T>) {
    for (unsigned i = 0; i < m_NumElements; ++i) {
      YOk();
      if (!Format::Write(f, m_pData[i], version)) {
        YSetError(1104);
        return false;
      }
    }
  } else {
    // Elements are encoded a block at a time.
    constexpr unsigned kBlock = Format::kFileSize >= 16384 ? 1 : 16384 / Format::kFileSize;
    unsigned char buffer[kBlock * Format::kFileSize];
    for (unsigned i = 0; i < m_NumElements;) {
      const unsigned n = (m_NumElements - i < kBlock) ? m_NumElements - i : kBlock;
      for (unsigned k = 0; k < n; ++k) Format::Encode(m_pData[i + k], buffer + k * Format::kFileSize, version);
      YOk();
      if (std::fwrite(buffer, Format::kFileSize, n, f) != n) {
        YSetError(1104);
        return false;
      }
      i += n;
    }
  }
  return true;
}

// The count comes from the file: it is checked against the bytes the stream
// still holds before anything is allocated, and the elements are read into
// new storage that replaces the old only once every element has been read.
// wholeFile: the body must end exactly at the end of the stream (a stand-alone
// vector file); a longer body means the elements are of another size.
template <class T>
bool YVectorTemplate<T>::ReadBody(std::FILE* f, unsigned version, bool wholeFile) {
  using Format = YVectorElementFormat<T>;
  unsigned char countBytes[4];
  if (std::fread(countBytes, 1, 4, f) != 4) {
    YSetError(1103);
    return false;
  }
  const std::uint32_t count = YGetU32(countBytes);
  const std::int64_t remaining = YStreamBytesRemaining(f);
  if (remaining >= 0) {
    const std::uint64_t needed = std::uint64_t{count} * Format::kFileSize;
    if (needed > static_cast<std::uint64_t>(remaining)) {
      YSetError(1103);
      return false;
    }
    if (wholeFile && !YVariableSizeElement<T> && needed != static_cast<std::uint64_t>(remaining)) {
      YSetError(1105);
      return false;
    }
  }
  // A stream that cannot tell its size (a pipe) gets storage as the
  // elements actually arrive, so a false count costs no more than the data.
  const bool sized = remaining >= 0;
  YVectorTemplate<T> loaded;
  auto reserve = [&](std::uint32_t needed) {
    if (needed <= loaded.m_MaxElements) return true;
    std::uint32_t capacity = count;
    if (!sized) {
      const std::uint64_t grown = std::uint64_t{loaded.m_MaxElements} * 2 > needed
                                      ? std::uint64_t{loaded.m_MaxElements} * 2
                                      : std::uint64_t{needed} + 1023;
      capacity = grown < count ? static_cast<std::uint32_t>(grown) : count;
    }
    loaded.SetMaxElements(capacity);
    return loaded.m_MaxElements == capacity;  // otherwise 1303 is set
  };
  if constexpr (YVariableSizeElement<T>) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!reserve(i + 1)) return false;
      loaded.m_NumElements = i + 1;
      YOk();
      if (!Format::Read(f, loaded.m_pData[i], version)) {
        YSetError(1103);
        return false;
      }
    }
    if (wholeFile && sized && YStreamBytesRemaining(f) != 0) {
      YSetError(1105);
      return false;
    }
  } else {
    constexpr unsigned kBlock = Format::kFileSize >= 16384 ? 1 : 16384 / Format::kFileSize;
    unsigned char buffer[kBlock * Format::kFileSize];
    for (std::uint32_t i = 0; i < count;) {
      const std::uint32_t n = (count - i < kBlock) ? count - i : kBlock;
      YOk();
      if (std::fread(buffer, Format::kFileSize, n, f) != n) {
        YSetError(1103);
        return false;
      }
      if (!reserve(i + n)) return false;
      for (std::uint32_t k = 0; k < n; ++k)
        Format::Decode(buffer + k * Format::kFileSize, loaded.m_pData[i + k], version);
      i += n;
      loaded.m_NumElements = i;
    }
  }
  // The capacity is exactly the count, as if allocated at once.
  if (loaded.m_MaxElements != count) {
    loaded.SetMaxElements(count);
    if (loaded.m_MaxElements != count) return false;
  }
  loaded.m_NumElements = count;
  *this = loaded;
  return true;
}

template <class T>
void YVectorTemplate<T>::Serialize(void* stream, int save, unsigned version) {
  std::FILE* f = static_cast<std::FILE*>(stream);
  if (!f) {
    YSetError(1102);  // no stream to read or write
    return;
  }
  if (save) WriteBody(f, version);
  else ReadBody(f, version, false);
}

template <class T>
void YVectorTemplate<T>::Save(const char* path) {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) {
    YSetError(1102);
    YTraceError("YVector::Save");
    return;
  }
  if (!YWriteObjectHeader(f, m_un8Signature, m_un8Version)) {
    YSetError(1104);
  } else {
    YOk();
    if (WriteBody(f, m_un8Version)) {
      const int closed = std::fclose(f);
      if (closed == 0) return;
      YSetError(1106);
      YTraceError("YVector::Save");
      return;
    }
  }
  std::fclose(f);
  YTraceError("YVector::Save");
}

template <class T>
void YVectorTemplate<T>::Load(const char* path) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    YSetError(1102);
    YTraceError("YVector::Load");
    return;
  }
  YObjectFileHeader header;
  if (!YReadObjectHeader(f, header)) {
    YSetError(1103);
  } else if (!header.Matches(m_un8Signature, m_un8Version)) {
    YSetError(1105);
  } else {
    YOk();
    if (ReadBody(f, m_un8Version, true)) {
      const int closed = std::fclose(f);
      if (closed == 0) return;
      YSetError(1106);
      YTraceError("YVector::Load");
      return;
    }
  }
  std::fclose(f);
  YTraceError("YVector::Load");
}
