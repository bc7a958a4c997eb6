// The float array: ranges, checked and unchecked access, in-place shift and
// the neighbourhood maximum tests used by the finder's score cache.
#include <cstdint>
#include <cstdio>
#include <new>

#include "YError.h"
#include "YFind.h"

namespace {
// Indexed by the number of dimensions minus one; the chosen text goes to YTraceError when a range
// cannot be set.
const char* const kRangeTrace[] = {"YArray::SetRange (1 dimension)",  "YArray::SetRange (2 dimensions)",
                                   "YArray::SetRange (3 dimensions)", "YArray::SetRange (4 dimensions)",
                                   "YArray::SetRange (5 dimensions)", "YArray::SetRange (6 dimensions)"};
const char* const kElementTrace[] = {"YArray::GetElement (1 dimension)",  "YArray::GetElement (2 dimensions)",
                                     "YArray::GetElement (3 dimensions)", "YArray::GetElement (4 dimensions)",
                                     "YArray::GetElement (5 dimensions)", "YArray::GetElement (6 dimensions)"};
}  // namespace

template <class T>
YArray<T>::~YArray() {
  Release();
}

// Setting m_Dimensions to zero is what marks the array empty: Checked, ShiftBy, GetNumElements,
// SafeFill and both neighbour tests look at it. Calling this on an empty array does nothing
// harmful, as delete[] accepts null.
template <class T>
void YArray<T>::Release() {
  delete[] m_Buffer;
  m_Buffer = nullptr;
  m_Dimensions = 0;
  m_Base = 0;
}

// The pairs hold first index and count alternately, n of each. The old buffer goes first, so a
// failure leaves an empty array and never the previous range.
template <class T>
void YArray<T>::Range(const int* pairs, int n, const char* trace) {
  Release();
  std::uint64_t total = 1;
  bool bad = false;
  for (int k = 0; k < n; ++k) {
    // A count of zero or less stays out of the product, because a negative one cast to unsigned
    // would become huge.
    if (pairs[2 * k + 1] <= 0) bad = true;
    else total *= static_cast<std::uint64_t>(pairs[2 * k + 1]);
    // The limit is 2^31 bytes, or 536870912 floats. Testing after each factor catches an excess
    // before the 64-bit product can wrap: 1000 x 1000 x 1000 passes twice and fails at the third
    // factor. Once set, bad stays set.
    if (total > (std::uint64_t{1} << 31) / sizeof(T)) bad = true;
  }
  // The nothrow form returns null when memory runs out, so a bad range and a failed allocation
  // share one error path.
  T* buffer = bad ? nullptr : new (std::nothrow) T[total];
  if (!buffer) {
    YSetError(1303);
    YTraceError(trace);
    return;
  }
  m_Buffer = buffer;
  m_Dimensions = n;
  int stride = static_cast<int>(sizeof(T));
  m_Base = 0;
  // Runs over all six slots, so dimensions left from an earlier, larger range are cleared.
  for (int k = 0; k < 6; ++k) {
    if (k < n) {
      m_First[k] = pairs[2 * k];
      m_Count[k] = pairs[2 * k + 1];
      m_Stride[k] = stride;
      // Takes off the first index's share, so that the lowest valid index in every dimension maps
      // to buffer element 0. For firsts -1 and 2 with strides of 1 and 3 elements the base is 1 -
      // 6 = -5, and index (-1, 2) gives -5 - 1 + 6 = 0.
      m_Base -= std::int64_t{m_First[k]} * (stride / static_cast<int>(sizeof(T)));
      stride *= m_Count[k];
    } else {
      m_First[k] = 0;
      m_Count[k] = 0;
      m_Stride[k] = 0;
    }
  }
}

template <class T>
void YArray<T>::SetRange(int f0, int c0) {
  const int p[] = {f0, c0};
  Range(p, 1, kRangeTrace[0]);
}
template <class T>
void YArray<T>::SetRange(int f0, int c0, int f1, int c1) {
  const int p[] = {f0, c0, f1, c1};
  Range(p, 2, kRangeTrace[1]);
}
template <class T>
void YArray<T>::SetRange(int f0, int c0, int f1, int c1, int f2, int c2) {
  const int p[] = {f0, c0, f1, c1, f2, c2};
  Range(p, 3, kRangeTrace[2]);
}
template <class T>
void YArray<T>::SetRange(int f0, int c0, int f1, int c1, int f2, int c2, int f3, int c3) {
  const int p[] = {f0, c0, f1, c1, f2, c2, f3, c3};
  Range(p, 4, kRangeTrace[3]);
}
template <class T>
void YArray<T>::SetRange(int f0, int c0, int f1, int c1, int f2, int c2, int f3, int c3, int f4, int c4) {
  const int p[] = {f0, c0, f1, c1, f2, c2, f3, c3, f4, c4};
  Range(p, 5, kRangeTrace[4]);
}
template <class T>
void YArray<T>::SetRange(int f0, int c0, int f1, int c1, int f2, int c2, int f3, int c3, int f4, int c4, int f5,
                         int c5) {
  const int p[] = {f0, c0, f1, c1, f2, c2, f3, c3, f4, c4, f5, c5};
  Range(p, 6, kRangeTrace[5]);
}

template <class T>
T* YArray<T>::Checked(const int* idx, int n, const char* trace) {
  // An empty array has zero dimensions and fails here too, so At is never reached without a
  // buffer.
  if (m_Dimensions != n) {
    YSetError(1007);
    YTraceError(trace);
    return nullptr;
  }
  for (int k = 0; k < n; ++k) {
    if (idx[k] < m_First[k] || idx[k] > m_First[k] + m_Count[k] - 1) {
      // The error code tells which index was wrong: 1011 for the first dimension, up to 1016 for
      // the sixth. Only the first bad index is reported.
      YSetError(static_cast<Y_ERRORS>(1011 + k));
      YTraceError(trace);
      return nullptr;
    }
  }
  return At(idx, n);
}

template <class T>
T* YArray<T>::GetElement(int i0) {
  return Checked(&i0, 1, kElementTrace[0]);
}
template <class T>
T* YArray<T>::GetElement(int i0, int i1) {
  const int i[] = {i0, i1};
  return Checked(i, 2, kElementTrace[1]);
}
template <class T>
T* YArray<T>::GetElement(int i0, int i1, int i2) {
  const int i[] = {i0, i1, i2};
  return Checked(i, 3, kElementTrace[2]);
}
template <class T>
T* YArray<T>::GetElement(int i0, int i1, int i2, int i3) {
  const int i[] = {i0, i1, i2, i3};
  return Checked(i, 4, kElementTrace[3]);
}
template <class T>
T* YArray<T>::GetElement(int i0, int i1, int i2, int i3, int i4) {
  const int i[] = {i0, i1, i2, i3, i4};
  return Checked(i, 5, kElementTrace[4]);
}
template <class T>
T* YArray<T>::GetElement(int i0, int i1, int i2, int i3, int i4, int i5) {
  const int i[] = {i0, i1, i2, i3, i4, i5};
  return Checked(i, 6, kElementTrace[5]);
}

// Works without a second buffer by reducing the shift to one distance D along the buffer and
// copying each element from D places back.
template <class T>
void YArray<T>::ShiftBy(const int* d, int n, T fill) {
  if (m_Dimensions == 0 || !m_Buffer) return;
  // Distances beyond the array's own dimensions are ignored, and dimensions given no distance stay
  // in place.
  if (n > m_Dimensions) n = m_Dimensions;
  std::int64_t D = 0;
  std::int64_t total = 1;
  for (int k = 0; k < m_Dimensions; ++k) {
    if (k < n) D += std::int64_t{d[k]} * (m_Stride[k] / static_cast<int>(sizeof(T)));
    total *= m_Count[k];
  }
  if (D == 0) return;
  // Splits a buffer position into indices, fastest dimension first: with 3 elements per row,
  // element 7 gives 7 % 3 = 1 and 7 / 3 = 2, so (1, 2).
  auto visit = [&](std::int64_t e) {
    // Indices of element e counted from each dimension's first index.
    std::int64_t rest = e;
    bool inside = true;
    for (int k = 0; k < m_Dimensions; ++k) {
      const std::int64_t kk = rest % m_Count[k];
      rest /= m_Count[k];
      const std::int64_t src = kk - (k < n ? d[k] : 0);
      // Each dimension is tested on its own, because e - D can lie inside the buffer yet in the
      // wrong row. In a 3 x 4 array shifted by (1, 0), element 3 starts the second row and e - D =
      // 2 ends the first; the source index is -1, so it gets the fill value.
      if (src < 0 || src >= m_Count[k]) inside = false;
    }
    m_Buffer[e] = inside ? m_Buffer[e - D] : fill;
  };
  // The order keeps sources intact until they are read. With D negative the source lies ahead of
  // e, so the walk goes upwards; with D positive it lies behind, so the walk goes downwards.
  if (D < 0) {
    for (std::int64_t e = 0; e < total; ++e) visit(e);
  } else {
    for (std::int64_t e = total - 1; e >= 0; --e) visit(e);
  }
}

template <class T>
void YArray<T>::Shift(int d0, T fill) {
  ShiftBy(&d0, 1, fill);
}
template <class T>
void YArray<T>::Shift(int d0, int d1, T fill) {
  const int d[] = {d0, d1};
  ShiftBy(d, 2, fill);
}
template <class T>
void YArray<T>::Shift(int d0, int d1, int d2, T fill) {
  const int d[] = {d0, d1, d2};
  ShiftBy(d, 3, fill);
}
template <class T>
void YArray<T>::Shift(int d0, int d1, int d2, int d3, T fill) {
  const int d[] = {d0, d1, d2, d3};
  ShiftBy(d, 4, fill);
}
template <class T>
void YArray<T>::Shift(int d0, int d1, int d2, int d3, int d4, T fill) {
  const int d[] = {d0, d1, d2, d3, d4};
  ShiftBy(d, 5, fill);
}
template <class T>
void YArray<T>::Shift(int d0, int d1, int d2, int d3, int d4, int d5, T fill) {
  const int d[] = {d0, d1, d2, d3, d4, d5};
  ShiftBy(d, 6, fill);
}

template <class T>
unsigned YArray<T>::GetNumElements() {
  if (m_Dimensions == 0) {
    YSetError(1007);
    YTraceError("YArray::GetNumElements");
    return 0;
  }
  unsigned n = 1;
  // The size limit in Range keeps this product within 32 bits.
  for (int k = 0; k < m_Dimensions; ++k) n *= static_cast<unsigned>(m_Count[k]);
  return n;
}

template <class T>
void YArray<T>::SafeFill(T value) {
  if (m_Dimensions == 0) {
    YSetError(1007);
    YTraceError("YArray::Fill");
    return;
  }
  const unsigned n = GetNumElements();
  for (unsigned i = 0; i < n; ++i) m_Buffer[i] = value;
}

template <class T>
int YArray<T>::SafeIsStrongLargest(T* p) {
  const int n = m_Dimensions;
  // A wrong number of dimensions sets the error but still returns 1, the same answer as for a
  // maximum.
  if (n < 1 || n > 4) {
    YSetError(1007);
    YTraceError("YArray::SafeIsStrongLargest");
    return 1;
  }
  const T x = *p;
  int total = 1;
  // Three steps per dimension give 3^n combinations, from 3 up to 81.
  for (int k = 0; k < n; ++k) total *= 3;
  const auto* base = reinterpret_cast<const unsigned char*>(p);
  for (int c = 0; c < total; ++c) {
    std::ptrdiff_t off = 0;
    int r = c;
    bool centre = true;
    for (int k = 0; k < n; ++k) {
      // Reads c as base-3 digits, one per dimension, and maps 0, 1, 2 to -1, 0, +1. In two
      // dimensions c = 5 has the digits 2 and 1, the neighbour at (+1, 0), and c = 4 is the
      // centre.
      const int step = r % 3 - 1;
      r /= 3;
      if (step != 0) centre = false;
      off += std::ptrdiff_t{step} * m_Stride[k];
    }
    if (centre) continue;
    // Only a strictly greater neighbour rejects p, so equal elements on a plateau can all pass.
    if (*reinterpret_cast<const T*>(base + off) > x) return 0;
  }
  return 1;
}

template <class T>
int YArray<T>::SafeIsWeakLargest(T* p) {
  const int n = m_Dimensions;
  if (n < 1 || n > 6) {
    YSetError(1007);
    YTraceError("YArray::SafeIsWeakLargest");
    return 1;
  }
  const T x = *p;
  const auto* base = reinterpret_cast<const unsigned char*>(p);
  for (int k = 0; k < n; ++k) {
    // The strides are in bytes, hence the byte pointer. Neither read is checked against the range,
    // so p needs a neighbour on both sides in each dimension.
    if (*reinterpret_cast<const T*>(base - m_Stride[k]) > x) return 0;
    if (*reinterpret_cast<const T*>(base + m_Stride[k]) > x) return 0;
  }
  return 1;
}

// Emits the float version that the extern template in YFind.h tells other sources to link against.
template class YArray<float>;
