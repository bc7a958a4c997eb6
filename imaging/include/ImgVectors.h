// Vectors in which the image operations return point lists and
// distributions: paths (plain, with a grey value, with a colour), profile
// peaks, the grey-level histogram, and vectors of whole images.
#pragma once
#include <cstdint>

#include "Gdi.h"
#include "YBaseImage.h"
#include "YPlotVectors.h"
#include "YTypes.h"
#include "YVectorTemplate.h"

// A path point: pixel position in the region the producing operation worked on.
struct YPath {
  std::int16_t x;
  std::int16_t y;
};

struct YBW8Path {
  std::int16_t x;
  std::int16_t y;
  std::uint8_t value;
  std::uint8_t filler;  // no meaning; written as zero
};

struct YC24Path {
  std::int16_t x;
  std::int16_t y;
  union {
    YC24 colour;
    YC24 value;  // the same colour, named like YBW8Path's value
  };
  std::uint8_t filler;  // no meaning; written as zero
};

// One run of consecutive profile elements beyond a threshold.
struct YPeak {
  std::uint32_t Start;     // index of the run's first element
  std::uint32_t Length;    // number of elements
  float Center;            // position weighted by each element's excess over the threshold
  std::int32_t Amplitude;  // largest excess (negative below a low threshold)
  std::int32_t Area;       // sum of the excesses
};

static_assert(sizeof(YPath) == 4 && sizeof(YBW8Path) == 6 && sizeof(YC24Path) == 8 && sizeof(YPeak) == 20);

// File formats of the elements: little-endian fields in declaration order;
// filler bytes are written as zero and ignored when read.
// Every path element starts with its point: x, then y, 16 bits each.
template <class P>
inline void YPutPathPoint(unsigned char* out, const P& e) {
  YPutU16(out, static_cast<std::uint16_t>(e.x));
  YPutU16(out + 2, static_cast<std::uint16_t>(e.y));
}
template <class P>
inline void YGetPathPoint(const unsigned char* in, P& e) {
  e.x = static_cast<std::int16_t>(YGetU16(in));
  e.y = static_cast<std::int16_t>(YGetU16(in + 2));
}

template <>
struct YVectorElementFormat<YPath> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_PATH;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 4;
  static void Encode(const YPath& e, unsigned char* out, unsigned) { YPutPathPoint(out, e); }
  static void Decode(const unsigned char* in, YPath& e, unsigned) { YGetPathPoint(in, e); }
};

template <>
struct YVectorElementFormat<YBW8Path> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_BW8_PATH;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 6;
  static void Encode(const YBW8Path& e, unsigned char* out, unsigned) {
    YPutPathPoint(out, e);
    out[4] = e.value;
    out[5] = 0;
  }
  static void Decode(const unsigned char* in, YBW8Path& e, unsigned) {
    YGetPathPoint(in, e);
    e.value = in[4];
    e.filler = 0;
  }
};

template <>
struct YVectorElementFormat<YC24Path> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_C24_PATH;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 8;
  static void Encode(const YC24Path& e, unsigned char* out, unsigned) {
    YPutPathPoint(out, e);
    out[4] = e.colour.b[0];
    out[5] = e.colour.b[1];
    out[6] = e.colour.b[2];
    out[7] = 0;
  }
  static void Decode(const unsigned char* in, YC24Path& e, unsigned) {
    YGetPathPoint(in, e);
    e.colour.b[0] = in[4];
    e.colour.b[1] = in[5];
    e.colour.b[2] = in[6];
    e.filler = 0;
  }
};

template <>
struct YVectorElementFormat<YPeak> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_PEAK;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 20;
  static void Encode(const YPeak& e, unsigned char* out, unsigned) {
    YPutU32(out, e.Start);
    YPutU32(out + 4, e.Length);
    YPutF32(out + 8, e.Center);
    YPutU32(out + 12, static_cast<std::uint32_t>(e.Amplitude));
    YPutU32(out + 16, static_cast<std::uint32_t>(e.Area));
  }
  static void Decode(const unsigned char* in, YPeak& e, unsigned) {
    e.Start = YGetU32(in);
    e.Length = YGetU32(in + 4);
    e.Center = YGetF32(in + 8);
    e.Amplitude = static_cast<std::int32_t>(YGetU32(in + 12));
    e.Area = static_cast<std::int32_t>(YGetU32(in + 16));
  }
};

// Vectors of whole images. Every element owns its own pixels: appending or
// growing copies the size, colour system and pixels, never the region tree.
// In a file each element is an image body (int32 width, int32 height, rows at
// the default row length). The format version is 2: files of version 1 held
// raw objects without their pixels and are refused as a bad format.
template <class T>
struct YImageVectorElementFormat {
  static constexpr unsigned char kVersion = 2;
  static constexpr unsigned kFileSize = 8;  // an empty image: width and height
  static constexpr bool kVariableSize = true;
  static bool Write(std::FILE* stream, const YImage<T>& element, unsigned version);
  static bool Read(std::FILE* stream, YImage<T>& element, unsigned version);
};
template <>
struct YVectorElementFormat<YImageBW8> : YImageVectorElementFormat<YBW8> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_IMAGE_BW8;
};
template <>
struct YVectorElementFormat<YImageC24> : YImageVectorElementFormat<YC24> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_IMAGE_C24;
};

// Copies source's size, colour system and pixels into destination (which
// keeps its own storage and sub-regions); failures set the error code.
void YCopyImageElement(YImageBW8& destination, YImageBW8& source);
void YCopyImageElement(YImageC24& destination, YImageC24& source);

template <>
void YVectorTemplate<YImageBW8>::CopyElements(YImageBW8* to, YImageBW8* from, unsigned n);
template <>
void YVectorTemplate<YImageC24>::CopyElements(YImageC24* to, YImageC24* from, unsigned n);
template <>
void YVectorTemplate<YImageBW8>::Append(YImageBW8& element, const char* traceName);
template <>
void YVectorTemplate<YImageC24>::Append(YImageC24& element, const char* traceName);

extern template class YVectorTemplate<YPath>;
extern template class YVectorTemplate<YBW8Path>;
extern template class YVectorTemplate<YC24Path>;
extern template class YVectorTemplate<YPeak>;
extern template class YVectorTemplate<YImageBW8>;
extern template class YVectorTemplate<YImageC24>;

// Path vectors draw as a polyline over a zoomed and panned image; Closed joins
// the last point back to the first and is not carried by files.
template <class P>
class YPathVectorOf : public YVectorTemplate<P> {
 public:
  int Closed = 0;

  YPathVectorOf() = default;
  explicit YPathVectorOf(unsigned maxElements) { this->SetMaxElements(maxElements); }
  int GetClosed() const { return Closed; }
  void SetClosed(int closed) { Closed = closed; }
  void Draw(HDC dc, float zoomX, float zoomY = 0.0f, float panX = 0.0f, float panY = 0.0f);
};

class YPathVector : public YPathVectorOf<YPath> {
 public:
  using YPathVectorOf<YPath>::YPathVectorOf;
};
class YBW8PathVector : public YPathVectorOf<YBW8Path> {
 public:
  using YPathVectorOf<YBW8Path>::YPathVectorOf;
};
class YC24PathVector : public YPathVectorOf<YC24Path> {
 public:
  using YPathVectorOf<YC24Path>::YPathVectorOf;
};

class YPeaksVector : public YVectorTemplate<YPeak> {
 public:
  YPeaksVector() = default;
};

// One unsigned 32-bit count per grey level; draws as a bar chart.
class YBW8HistogramVector : public YVectorTemplate<unsigned int> {
 public:
  YPlot plot;

  YBW8HistogramVector() = default;
  explicit YBW8HistogramVector(unsigned maxElements) { SetMaxElements(maxElements); }
  void Draw(HDC dc, float width, float height, float orgX, float orgY);
  // Every count becomes 0; the number of bins is unchanged.
  void Clear();
  // Entropy in bits of bins first..last (0xFFFFFFFF: to the last bin).
  float Entropy(unsigned first, unsigned last = 0xFFFFFFFFu);
};

extern template void YPathVectorOf<YPath>::Draw(HDC, float, float, float, float);
extern template void YPathVectorOf<YBW8Path>::Draw(HDC, float, float, float, float);
extern template void YPathVectorOf<YC24Path>::Draw(HDC, float, float, float, float);
