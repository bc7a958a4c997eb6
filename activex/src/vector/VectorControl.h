// The vector controls: one library vector each, filled and read element by
// element by a host and handed to the main control's operations. Grey,
// histogram and colour vectors plot themselves; path vectors draw over an
// image control; the peaks vector only holds.
#pragma once
#include <cstdint>

#include "ImgVectors.h"
#include "Orva.h"
#include "module/DrawAttributes.h"
#include "module/Font.h"

namespace lumarix::activex {

enum class VectorKind { GreyPlot, ColourPlot, Path, Peaks };

template <class V>
struct VectorTraits;

template <class V>
class VectorControl : public Control {
 public:
  using Tr = VectorTraits<V>;
  VectorControl();
  ~VectorControl() override;
  V& Embedded() { return vector_; }
  void Draw(HDC dc, const RECT& bounds) override;

 private:
  void BindElements(Binder& b);
  void BindPlot(Binder& b);
  void BindPath(Binder& b);

  V vector_;
  DrawAttributes draw_;
  float originX_ = 0, originY_ = 0;
  HPEN rgbPens_[3] = {};
  com::ComPtr<FontObject> font_;
};

using BW8VectorControl = VectorControl<YBW8Vector>;
using BW16VectorControl = VectorControl<YBW16Vector>;
using BW32VectorControl = VectorControl<YBW32Vector>;
using HistogramVectorControl = VectorControl<YBW8HistogramVector>;
using C24VectorControl = VectorControl<YC24Vector>;
using PathVectorControl = VectorControl<YPathVector>;
using BW8PathVectorControl = VectorControl<YBW8PathVector>;
using C24PathVectorControl = VectorControl<YC24PathVector>;
using PeaksVectorControl = VectorControl<YPeaksVector>;

// The vector behind an argument when it is a control of that vector's class.
template <class V>
V* VectorOf(com::IDispatch* d) {
  auto* c = ControlOf<VectorControl<V>>(d);
  return c ? &c->Embedded() : nullptr;
}

}  // namespace lumarix::activex
