// Vector-file fuzz target: the first byte picks the element type, the rest
// is the file given to Load. A refused file must leave the vector as it was;
// an accepted one must save back to the same bytes (fillers and row padding
// aside, which are written as zero).
#include "fuzz_objects.h"

namespace {

using namespace lumarix_fuzz;

MemFile& Input() {
  static MemFile f("vector-in");
  return f;
}
MemFile& Output() {
  static MemFile f("vector-out");
  return f;
}

template <class T>
Bytes Saved(YVectorTemplate<T>& v) {
  YOk();
  v.Save(Output().Path());
  Require(YGetError() == 0, "a loaded vector saves");
  return Output().Get();
}

template <class T>
void Check(const std::uint8_t* data, std::size_t size) {
  YVectorTemplate<T> v;
  FillSample(v, 2);
  const Bytes before = Saved(v);
  const unsigned count = v.GetNumElements(), capacity = v.GetMaxElements();

  Input().Put(data, size);
  YOk();
  v.Load(Input().Path());
  if (YGetError() != 0) {
    Require(v.GetNumElements() == count && v.GetMaxElements() == capacity, "a refused file keeps the sizes");
    Require(Saved(v) == before, "a refused file keeps the elements");
    return;
  }
  Bytes expected(data, data + size);
  Canonical<T>(expected);
  Require(Saved(v) == expected, "an accepted file saves back byte for byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  YSetTraceMode(Y_TRACE_SILENT);
  const auto kind = static_cast<VectorKind>(data[0] % static_cast<unsigned>(VectorKind::Count));
  ++data;
  --size;
  switch (kind) {
    case VectorKind::U8: Check<unsigned char>(data, size); break;
    case VectorKind::U16: Check<unsigned short>(data, size); break;
    case VectorKind::U32: Check<unsigned int>(data, size); break;
    case VectorKind::C24: Check<YC24>(data, size); break;
    case VectorKind::Run: Check<YRun>(data, size); break;
    case VectorKind::Color: Check<YColor>(data, size); break;
    case VectorKind::Path: Check<YPath>(data, size); break;
    case VectorKind::BW8Path: Check<YBW8Path>(data, size); break;
    case VectorKind::C24Path: Check<YC24Path>(data, size); break;
    case VectorKind::Peak: Check<YPeak>(data, size); break;
    case VectorKind::ImageBW8: Check<YImageBW8>(data, size); break;
    case VectorKind::ImageC24: Check<YImageC24>(data, size); break;
    case VectorKind::Count: break;
  }
  return 0;
}
