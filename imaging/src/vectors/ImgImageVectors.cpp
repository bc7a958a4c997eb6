// Vectors of whole images: each element owns its pixels, and files hold each
// element's image body.
#include <cstring>

#include "ImgVectors.h"

namespace {

// Copies size, colour system and pixels, so the two images share no storage. Failure is reported
// only through the error code, which callers clear beforehand.
template <class T>
void CopyImage(YImage<T>& to, YImage<T>& from) {
  if (&to == &from) return;
  const int w = from.GetWidth(), h = from.GetHeight();
  to.SetSize(w, h);
  if (to.GetWidth() != w || to.GetHeight() != h) return;  // allocation failed (error set)
  to.SetColorSystem(from.GetColorSystem());
  if (w == 0 || h == 0 || !from.GetImagePtr(0, 0) || !to.GetImagePtr(0, 0)) return;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(T);
  // Rows are copied one at a time through their own addresses, so the two images may differ in row
  // spacing.
  for (int y = 0; y < h; ++y) std::memcpy(to.GetImagePtr(0, y), from.GetImagePtr(0, y), rowBytes);
}

template <class T>
void AppendImage(YVectorTemplate<YImage<T>>& vector, YImage<T>& element, const char* traceName) {
  if (vector.GetNumElements() == vector.GetMaxElements()) {
    // Growing frees the old elements: an element of this very vector is
    // copied aside first.
    YImage<T>* first = vector.GetDataPtr();
    // The range covers the whole capacity. The copy lies outside it, so the nested call goes
    // straight on to growing.
    if (first && &element >= first && &element < first + vector.GetMaxElements()) {
      YImage<T> aside;
      YOk();
      CopyImage(aside, element);
      if (YGetError() != 0) {
        YTraceError(traceName);
        return;
      }
      AppendImage(vector, aside, traceName);
      return;
    }
    YOk();
    const unsigned capacity = vector.GetMaxElements();
    if (capacity == 0xFFFFFFFFu) {
      YSetError(1303);
    } else {
      // Capacity doubles from 1. Above 0x7FFFFFFF doubling would overflow 32 bits, so it jumps to
      // the largest value.
      vector.SetMaxElements(capacity == 0 ? 1u : (capacity > 0x7FFFFFFFu ? 0xFFFFFFFFu : capacity * 2));
    }
    if (YGetError() != 0) {
      YTraceError(traceName);
      return;
    }
  }
  const unsigned index = vector.GetNumElements();
  YOk();
  CopyImage(vector.GetDataPtr()[index], element);
  if (YGetError() != 0) {
    YTraceError(traceName);
    return;
  }
  // The count rises only after a successful copy, so a failed append leaves the number of elements
  // as it was.
  vector.SetNumElements(index + 1);
}

}  // namespace

void YCopyImageElement(YImageBW8& destination, YImageBW8& source) { CopyImage(destination, source); }
void YCopyImageElement(YImageC24& destination, YImageC24& source) { CopyImage(destination, source); }

template <class T>
bool YImageVectorElementFormat<T>::Write(std::FILE* stream, const YImage<T>& element, unsigned version) {
  // Clearing the error first makes the result reflect this element alone. The second argument of
  // Serialize selects writing with 1 and reading with 0.
  YOk();
  const_cast<YImage<T>&>(element).Serialize(stream, 1, version);
  return YGetError() == 0;
}

template <class T>
bool YImageVectorElementFormat<T>::Read(std::FILE* stream, YImage<T>& element, unsigned version) {
  YOk();
  element.Serialize(stream, 0, version);
  return YGetError() == 0;
}

template struct YImageVectorElementFormat<YBW8>;
template struct YImageVectorElementFormat<YC24>;

// Elements own their pixels, so they are copied one by one with CopyImage. These specialisations
// must stand before the explicit instantiations at the end, which would otherwise instantiate the
// general members.
template <>
void YVectorTemplate<YImageBW8>::CopyElements(YImageBW8* to, YImageBW8* from, unsigned n) {
  for (unsigned i = 0; i < n; ++i) CopyImage(to[i], from[i]);
}
template <>
void YVectorTemplate<YImageC24>::CopyElements(YImageC24* to, YImageC24* from, unsigned n) {
  for (unsigned i = 0; i < n; ++i) CopyImage(to[i], from[i]);
}
template <>
void YVectorTemplate<YImageBW8>::Append(YImageBW8& element, const char* traceName) {
  AppendImage(*this, element, traceName);
}
template <>
void YVectorTemplate<YImageC24>::Append(YImageC24& element, const char* traceName) {
  AppendImage(*this, element, traceName);
}

template class YVectorTemplate<YImageBW8>;
template class YVectorTemplate<YImageC24>;
