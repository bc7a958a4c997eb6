// Image-body and region-record fuzz target: the first byte picks the pixel
// type (or a region record), the rest is the stream given to Serialize.
// A refused body leaves the image (and the region attached to it) as it was;
// an accepted one saves back to the bytes it read, row padding aside. A
// region record, accepted or refused, always leaves the region and its own
// sub-region inside their parents, and one that fits saves back unchanged.
#include "fuzz_objects.h"

namespace {

using namespace lumarix_fuzz;

MemFile& Input() {
  static MemFile f("body-in");
  return f;
}
MemFile& Output() {
  static MemFile f("body-out");
  return f;
}

// Writes through Serialize into the output file and returns its bytes.
Bytes Saved(YGenericROI& object) {
  std::FILE* f = std::fopen(Output().Path(), "wb");
  Require(f != nullptr, "open output");
  YOk();
  object.Serialize(f, 1, 0);
  Require(YGetError() == 0, "saving succeeds");
  std::fclose(f);
  return Output().Get();
}

// Reads through Serialize from the input; returns the bytes consumed.
long Loaded(YGenericROI& object) {
  std::FILE* f = std::fopen(Input().Path(), "rb");
  Require(f != nullptr, "open input");
  YOk();
  object.Serialize(f, 0, 0);
  const long consumed = std::ftell(f);
  std::fclose(f);
  return consumed;
}

bool Inside(YGenericROI& r, YGenericROI& parent) {
  return r.GetOrgX() >= 0 && r.GetOrgY() >= 0 && r.GetWidth() >= 0 && r.GetHeight() >= 0 &&
         std::int64_t{r.GetOrgX()} + r.GetWidth() <= parent.GetWidth() &&
         std::int64_t{r.GetOrgY()} + r.GetHeight() <= parent.GetHeight();
}

struct Place {
  int x, y, w, h;
  bool operator==(const Place&) const = default;
};
Place PlaceOf(YGenericROI& r) { return {r.GetOrgX(), r.GetOrgY(), r.GetWidth(), r.GetHeight()}; }

template <class T>
void CheckBody(const std::uint8_t* data, std::size_t size) {
  YImage<T> image(3, 2);
  FillPattern(image);
  YROI<T> region(&image, 1, 0, 2, 2);
  const Bytes before = Saved(image);
  const void* pixels = image.GetGenericImagePtr(0, 0);

  Input().Put(data, size);
  const long consumed = Loaded(image);
  const Y_ERRORS code = YGetError();
  // 1414: the image loaded, and a region that no longer fitted was reset.
  if (code != 0 && code != 1414) {
    Require(image.GetGenericImagePtr(0, 0) == pixels, "a refused body keeps the buffer");
    Require(Saved(image) == before, "a refused body keeps the image");
    Require(PlaceOf(region) == (Place{1, 0, 2, 2}), "a refused body keeps the region");
    return;
  }
  Require(consumed >= 8 && static_cast<std::size_t>(consumed) <= size, "an accepted body was read");
  Bytes expected(data, data + consumed);
  CanonicalBody(expected, image.GetBitsPerPixel());
  Require(Saved(image) == expected, "an accepted body saves back byte for byte");
  Require(Inside(region, image), "the region stays inside the loaded image");
}

template <class T>
void CheckRecord(const std::uint8_t* data, std::size_t size) {
  YImage<T> image(20, 16);
  YROI<T> region(&image, 2, 3, 5, 6);
  YROI<T> inner(&region, 1, 1, 3, 3);
  Input().Put(data, size);
  Loaded(region);
  const Y_ERRORS code = YGetError();
  Require(Inside(region, image), "the region stays inside the image");
  Require(Inside(inner, region), "the sub-region stays inside the region");
  if (size < 16 || code == 1011) {
    Require(PlaceOf(region) == (Place{2, 3, 5, 6}), "a refused record keeps the placement");
    return;
  }
  std::int32_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = static_cast<std::int32_t>(YGetU32(data + 4 * i));
  const bool fits = v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0 && std::int64_t{v[0]} + v[2] <= 20 &&
                    std::int64_t{v[1]} + v[3] <= 16 && (v[0] < 20 || v[0] == 0) && (v[1] < 16 || v[1] == 0);
  if (fits) Require(Saved(region) == Bytes(data, data + 16), "a fitting record saves back byte for byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  YSetTraceMode(Y_TRACE_SILENT);
  const auto kind = static_cast<BodyKind>(data[0] % static_cast<unsigned>(BodyKind::Count));
  ++data;
  --size;
  switch (kind) {
    case BodyKind::BW1: CheckBody<int>(data, size); break;
    case BodyKind::BW8: CheckBody<YBW8>(data, size); break;
    case BodyKind::BW16: CheckBody<YBW16>(data, size); break;
    case BodyKind::BW32: CheckBody<YBW32>(data, size); break;
    case BodyKind::C15: CheckBody<YC15>(data, size); break;
    case BodyKind::C16: CheckBody<YC16>(data, size); break;
    case BodyKind::C24: CheckBody<YC24>(data, size); break;
    case BodyKind::C24A: CheckBody<YC24A>(data, size); break;
    case BodyKind::Complex64: CheckBody<YComplex64>(data, size); break;
    case BodyKind::SubPixel64: CheckBody<YSubPixel64>(data, size); break;
    case BodyKind::RecordBW8: CheckRecord<YBW8>(data, size); break;
    case BodyKind::RecordC24: CheckRecord<YC24>(data, size); break;
    case BodyKind::Count: break;
  }
  return 0;
}
