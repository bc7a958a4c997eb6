/*
 * Implements the vector controls as one template, with a traits struct per library vector that
 * gives its kind and spreads one element over call arguments. The constructor binds the element
 * members for all kinds, then the plot or path members where the kind has them. Plot kinds paint
 * in the Draw override from the stored elements, origin and draw attributes; path kinds draw when
 * the host calls their bound Draw with an image or region. Library failures in the element members
 * are raised to the host by the check that follows the library call.
 */
#include "vector/VectorControl.h"

#include "roi/RoiControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// Keeps the low eight bits and refuses nothing: 300 is 256 + 44 and is stored as 44.
std::uint8_t Byte(Args& a, std::size_t i) { return static_cast<std::uint8_t>(a.I2(i)); }
Variant Short(int v) { return Variant::I2(static_cast<std::int16_t>(v)); }
// Reads three consecutive arguments from i on; PutColour writes them back in the same order, so
// the two must change together.
YC24 Colour(Args& a, std::size_t i) { return YC24(Byte(a, i), Byte(a, i + 1), Byte(a, i + 2)); }
void PutColour(const YC24& c, Args& a, std::size_t i) {
  a.Out(i) = Short(c.C0());
  a.Out(i + 1) = Short(c.C1());
  a.Out(i + 2) = Short(c.C2());
}
}  // namespace

// Per class: number, kind, and how one element travels as arguments.
template <>
struct VectorTraits<YBW8Vector> {
  static constexpr int kClass = 16;
  static constexpr VectorKind kKind = VectorKind::GreyPlot;
  static unsigned char In(Args& a, std::size_t i) { return Byte(a, i); }
  static void Out(unsigned char v, Args& a, std::size_t i) { a.Out(i) = Short(v); }
};
template <>
struct VectorTraits<YBW16Vector> {
  static constexpr int kClass = 17;
  static constexpr VectorKind kKind = VectorKind::GreyPlot;
  // Automation passes a signed 16-bit value, so the upper half of the range travels as negatives:
  // -1 is stored as 65535 and read back as -1.
  static unsigned short In(Args& a, std::size_t i) { return static_cast<unsigned short>(a.I2(i)); }
  static void Out(unsigned short v, Args& a, std::size_t i) { a.Out(i) = Short(static_cast<std::int16_t>(v)); }
};
// Shared by the 32-bit and histogram vectors. Values above 2147483647 reach the host as negative
// numbers with the same bits, so a round trip loses nothing.
struct Wide {
  static unsigned In(Args& a, std::size_t i) { return static_cast<unsigned>(a.I4(i)); }
  static void Out(unsigned v, Args& a, std::size_t i) { a.Out(i) = Variant::I4(static_cast<std::int32_t>(v)); }
};
template <>
struct VectorTraits<YBW32Vector> : Wide {
  static constexpr int kClass = 18;
  static constexpr VectorKind kKind = VectorKind::GreyPlot;
};
template <>
struct VectorTraits<YBW8HistogramVector> : Wide {
  static constexpr int kClass = 25;
  static constexpr VectorKind kKind = VectorKind::GreyPlot;
};
template <>
struct VectorTraits<YC24Vector> {
  static constexpr int kClass = 19;
  static constexpr VectorKind kKind = VectorKind::ColourPlot;
  static YC24 In(Args& a, std::size_t i) { return Colour(a, i); }
  static void Out(const YC24& v, Args& a, std::size_t i) { PutColour(v, a, i); }
};
template <>
struct VectorTraits<YPathVector> {
  static constexpr int kClass = 23;
  static constexpr VectorKind kKind = VectorKind::Path;
  using View = BW8Traits;
  static YPath In(Args& a, std::size_t i) { return YPath{a.I2(i), a.I2(i + 1)}; }
  static void Out(const YPath& v, Args& a, std::size_t i) {
    a.Out(i) = Short(v.x);
    a.Out(i + 1) = Short(v.y);
  }
};
template <>
struct VectorTraits<YBW8PathVector> {
  static constexpr int kClass = 26;
  static constexpr VectorKind kKind = VectorKind::Path;
  using View = BW8Traits;
  // The host passes three values; the fourth member is not part of the call and is set to zero.
  static YBW8Path In(Args& a, std::size_t i) { return YBW8Path{a.I2(i), a.I2(i + 1), Byte(a, i + 2), 0}; }
  static void Out(const YBW8Path& v, Args& a, std::size_t i) {
    a.Out(i) = Short(v.x);
    a.Out(i + 1) = Short(v.y);
    a.Out(i + 2) = Short(v.value);
  }
};
template <>
struct VectorTraits<YC24PathVector> {
  static constexpr int kClass = 27;
  static constexpr VectorKind kKind = VectorKind::Path;
  using View = C24Traits;
  static YC24Path In(Args& a, std::size_t i) {
    YC24Path p{};
    p.x = a.I2(i);
    p.y = a.I2(i + 1);
    // The colour follows the two coordinates, so one element takes five arguments: in SetAt, where
    // the index is argument 0, x and y are 1 and 2 and the colour is 3 to 5.
    p.colour = Colour(a, i + 2);
    return p;
  }
  static void Out(const YC24Path& v, Args& a, std::size_t i) {
    a.Out(i) = Short(v.x);
    a.Out(i + 1) = Short(v.y);
    PutColour(v.colour, a, i + 2);
  }
};
template <>
struct VectorTraits<YPeaksVector> {
  static constexpr int kClass = 28;
  static constexpr VectorKind kKind = VectorKind::Peaks;
  // Start, Length, Amplitude, Area, Center.
  static YPeak In(Args& a, std::size_t i) {
    YPeak p{};
    p.Start = static_cast<std::uint32_t>(a.I4(i));
    p.Length = static_cast<std::uint32_t>(a.I4(i + 1));
    p.Amplitude = a.I4(i + 2);
    p.Area = a.I4(i + 3);
    p.Center = a.R4(i + 4);
    return p;
  }
  static void Out(const YPeak& v, Args& a, std::size_t i) {
    a.Out(i) = Variant::I4(static_cast<std::int32_t>(v.Start));
    a.Out(i + 1) = Variant::I4(static_cast<std::int32_t>(v.Length));
    a.Out(i + 2) = Variant::I4(v.Amplitude);
    a.Out(i + 3) = Variant::I4(v.Area);
    a.Out(i + 4) = Variant::R4(v.Center);
  }
};

template <class V>
VectorControl<V>::VectorControl() : Control(Tr::kClass) {
  Binder b(map_, Stem());
  BindElements(b);
  // Chosen at compile time from the traits. A peaks vector matches neither line and gets just the
  // element members and the two handles.
  if constexpr (Tr::kKind == VectorKind::GreyPlot || Tr::kKind == VectorKind::ColourPlot) BindPlot(b);
  if constexpr (Tr::kKind == VectorKind::Path) BindPath(b);
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&vector_); });
}

template <class V>
VectorControl<V>::~VectorControl() {
  // Just the colour plot's painting creates these pens, so in other kinds, or before a first
  // paint, the entries are null.
  for (HPEN p : rgbPens_)
    if (p) DeleteObject(p);
}

template <class V>
void VectorControl<V>::BindElements(Binder& b) {
  b.Prop(
      "NumElements",
      [this](Args&) {
        const unsigned n = vector_.GetNumElements();
        CheckLibraryError();
        return Variant::I4(static_cast<std::int32_t>(n));
      },
      [this](Args&, const Variant& v) {
        // Elements a larger count exposes are zero, never what the storage
        // held before.
        const std::int32_t count = ToI4(v);
        if (count < 0) {
          YSetError(1011);  // a negative count is out of range, not 4 billion elements
          CheckLibraryError();
          return;
        }
        // The old count must be read before the resize, because the fill below starts there: going
        // from 3 to 8 clears elements 3 to 7, while shrinking runs no loop at all.
        const unsigned old = vector_.GetNumElements();
        const unsigned n = static_cast<unsigned>(count);
        vector_.SetNumElements(n);
        // Writes through the data pointer only when the library really reached the new count;
        // after a refused resize the loop would run past the elements.
        if (!YFailure() && vector_.GetNumElements() == n)
          for (unsigned i = old; i < n; ++i) vector_.GetDataPtr()[i] = {};
        CheckLibraryError();
        SetModifiedFlag();
      });
  b.Fn("Empty", [this](Args&) {
    vector_.Empty();
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("AddElement", [this](Args& a) {
    vector_.AddElement(Tr::In(a, 0));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("GetAt", [this](Args& a) {
    // A bad index raises the library's code and still yields a reference, so the element is copied
    // out only without a failure and the host's variables stay untouched. An index of -1 becomes
    // 4294967295 and is refused like one past the end.
    const auto& e = vector_[static_cast<unsigned>(a.I4(0))];
    if (!YFailure()) Tr::Out(e, a, 1);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("SetAt", [this](Args& a) {
    // The value is converted before the vector is touched, so a conversion that fails leaves the
    // element as it was.
    const auto value = Tr::In(a, 1);
    const unsigned i = static_cast<unsigned>(a.I4(0));
    if (i < vector_.GetNumElements()) vector_[i] = value;
    else (void)vector_[i];  // raises the library's out-of-range code; the spare element stays as it was
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

template <class V>
void VectorControl<V>::BindPlot(Binder& b) {
  constexpr bool grey = Tr::kKind == VectorKind::GreyPlot;
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, grey, true);
  // The stored property lambdas copy the pointer v, which leads to a member that lives as long as
  // the control. The reference to b is used only while this method runs and must not get into
  // them.
  auto origin = [this, &b](const char* name, float* v) {
    b.Prop(
        name, [v](Args&) { return Variant::R4(*v); },
        [this, v](Args&, const Variant& x) {
          *v = ToR4(x);
          SetModifiedFlag();
        });
  };
  // Classes 17 and 18, the 16-bit and 32-bit vectors, publish the same two fields under the Pan
  // names.
  const bool pan = Tr::kClass == 17 || Tr::kClass == 18;
  origin(pan ? "PanX" : "OriginX", &originX_);
  origin(pan ? "PanY" : "OriginY", &originY_);
  b.Prop("hDC", [this](Args&) { return Variant::I4(HandOutWindowDC()); });
  b.Fn("Refresh", [this](Args&) {
    if (site_) site_->UpdateNow();
    return Variant();
  });
  b.Prop("hWnd", [this](Args&) { return Variant::I4(site_ ? static_cast<std::int32_t>(site_->WindowHandle()) : 0); });
  if constexpr (grey) {
    font_ = ComPtr<FontObject>(new FontObject);
    b.Prop(
        "Font", [this](Args&) { return Variant::Dispatch(font_.get()); },
        [this](Args&, const Variant& v) {
          FontDesc d;
          // Read into a local first, so a wrong object leaves the current font alone. The
          // description is then copied into the control's own font object and the host's object is
          // not kept.
          if (!ReadFont(v.pdispVal.get(), &d)) TypeMismatch("Type mismatch (a font object expected)");
          font_->desc = d;
          SetModifiedFlag();
        });
  }
}

template <class V>
void VectorControl<V>::BindPath(Binder& b) {
  // The explicit instantiations at the end compile this body for the other kinds too, and their
  // traits have no View; without this test they would not build.
  if constexpr (Tr::kKind == VectorKind::Path) {
    draw_.Bind(
        b, [this] { SetModifiedFlag(); }, true, false);
    b.Fn("Draw", [this](Args& a) {
      auto* view = ViewOf<typename Tr::View>(a.Disp(0));
      HDC dc = view ? view->WindowDC() : nullptr;
      // An object of another class, or a view that has no window context, draws nothing and is not
      // an error for the host.
      if (!dc) return Variant();
      HGDIOBJ oldPen = draw_.SelectPen(dc);
      vector_.Draw(dc, view->ZoomX(), view->ZoomY(), view->PanX(), view->PanY());
      // The old pen goes back before the context does, so the context is not returned with this
      // control's pen still selected.
      SelectObject(dc, oldPen);
      view->ReleaseWindowDC(dc);
      return Variant();
    });
  }
}

template <class V>
void VectorControl<V>::Draw(HDC dc, const RECT& bounds) {
  // The test must be at compile time: the colour vector's Draw takes three more pens than the grey
  // one, and peaks have no plot to call.
  if constexpr (Tr::kKind == VectorKind::GreyPlot || Tr::kKind == VectorKind::ColourPlot) {
    const int cx = bounds.right - bounds.left, cy = bounds.bottom - bounds.top;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if constexpr (Tr::kKind == VectorKind::GreyPlot) {
      HGDIOBJ oldPen = draw_.SelectPen(dc);
      draw_.FillBackground(dc, bounds, draw_.drawColor);
      vector_.Draw(dc, static_cast<float>(cx), static_cast<float>(cy), originX_, originY_);
      SelectObject(dc, oldPen);
    } else {
      const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
      for (int i = 0; i < 3; ++i) {
        LOGPEN lp{};
        // The pens are kept between paints and the wanted width and style are compared with what
        // GDI reports for each pen. A changed attribute discards the pen here and the line after
        // makes a new one.
        if (rgbPens_[i] && GetObjectA(rgbPens_[i], sizeof lp, &lp) &&
            (lp.lopnWidth.x != draw_.drawWidth || static_cast<int>(lp.lopnStyle) != draw_.drawStyle)) {
          DeleteObject(rgbPens_[i]);
          rgbPens_[i] = nullptr;
        }
        if (!rgbPens_[i]) rgbPens_[i] = CreatePen(draw_.drawStyle, draw_.drawWidth, colours[i]);
      }
      // This branch does not go through SelectPen, so the drawing mode is applied to the context
      // here.
      SetROP2(dc, draw_.drawMode);
      draw_.FillBackground(dc, bounds, 0);
      vector_.Draw(dc, static_cast<float>(cx), static_cast<float>(cy), originX_, originY_, rgbPens_[0], rgbPens_[1],
                   rgbPens_[2]);
    }
    SelectObject(dc, oldFont);
  } else {
    Control::Draw(dc, bounds);
  }
}

// The member bodies and traits are in this source file, so a vector class used elsewhere needs its
// line here or its control fails to link.
template class VectorControl<YBW8Vector>;
template class VectorControl<YBW16Vector>;
template class VectorControl<YBW32Vector>;
template class VectorControl<YBW8HistogramVector>;
template class VectorControl<YC24Vector>;
template class VectorControl<YPathVector>;
template class VectorControl<YBW8PathVector>;
template class VectorControl<YC24PathVector>;
template class VectorControl<YPeaksVector>;

}  // namespace lumarix::activex
