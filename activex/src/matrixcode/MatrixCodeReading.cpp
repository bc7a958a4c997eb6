// Reading symbols into strings, the corners placed by hand and the drawing
// of the matrix-code control.
#include <string>
#include <vector>

#include "matrixcode/MatrixCodeControl.h"
#include "module/DrawOnImage.h"
#include "module/ImageArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
YROIBW8* Source(IDispatch* d) { return GreyRegion(d, "SrcImage"); }
}  // namespace

void MatrixCodeControl::BindReading(Binder& b) {
  // Put only, as the getter is null. The check comes before the flag, so a raised library error
  // leaves the control unmarked.
  b.Prop("SourceImage", nullptr, [this](Args&, const Variant& v) {
    reader_.SetImage(Source(v.pdispVal.get()));
    CheckLibraryError();
    SetModifiedFlag();
  });
  // The library may write `size` characters and then the NUL: the buffer
  // holds one more than the size it is told, starting empty.
  auto read = [this](Args& a, std::size_t out, unsigned size, auto call) {
    std::vector<char> buffer(size + 1, '\0');
    call(buffer.data(), size);
    // Copying up to the first NUL turns a buffer the library left untouched into an empty string.
    std::string text(buffer.data());
    CheckLibraryError();
    // Written after the check, so a raised error leaves the host's output argument as it was.
    a.Out(out) = Variant::Str(text);
    SetModifiedFlag();
  };
  b.Fn("ReadSymbol", [this, read](Args& a) {
    YROIBW8* src = Source(a.Disp(0));
    // Capturing by reference is enough because `read` makes the call before it returns; `read`
    // itself is copied into the binding, which outlives this method.
    read(a, 1, 256, [&](char* t, unsigned n) { reader_.ReadSymbol(src, t, n); });
    return Variant();
  });
  b.Fn("AutoReadSymbol", [this, read](Args& a) {
    YROIBW8* src = Source(a.Disp(0));
    read(a, 1, 1024, [&](char* t, unsigned n) { reader_.AutoReadSymbol(src, t, n); });
    return Variant();
  });
  b.Fn("AutoDetect", [this, read](Args& a) {
    YROIBW8* src = Source(a.Disp(0));
    const auto size = static_cast<MXC_SYMBOL_SIZE>(a.I4(1));
    const auto orientation = static_cast<MXC_SYMBOL_ORIENTATION>(a.I4(2));
    const auto contrast = static_cast<MXC_SYMBOL_CONTRAST>(a.I4(3));
    read(a, 4, 256, [&](char* t, unsigned n) { reader_.AutoDetect(src, size, orientation, contrast, t, n); });
    return Variant();
  });
}

void MatrixCodeControl::BindCorners(Binder& b) {
  b.Fn("ResetCorners", [this](Args&) {
    reader_.ResetCorners();
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("HitTest", [this](Args& a) {
    const DisplayView v = ViewFor(a.Disp(0));
    // The display's zoom and pan go in with the cursor position. The handle returned is what Drag
    // expects as its argument 1, so hosts call HitTest first.
    const MXC_HANDLES h = reader_.HitTest(a.I4(1), a.I4(2), v.zx, v.zy, v.px, v.py);
    CheckLibraryError();
    return Variant::I4(h);
  });
  b.Fn("Drag", [this](Args& a) {
    const DisplayView v = ViewFor(a.Disp(0));
    reader_.Drag(static_cast<MXC_HANDLES>(a.I4(1)), a.I4(2), a.I4(3), v.zx, v.zy, v.px, v.py);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  // The drawings check after drawing, the context given back either way.
  using Drawing = void (YMatrixCode::*)(HDC, float, float, float, float);
  // `b` is used only while binding, hence the reference; the inner function runs later and copies
  // `what` and `marks`.
  auto draw = [this, &b](const char* name, Drawing what, bool marks) {
    b.Fn(name, [this, what, marks](Args& a) {
      bool drawn = false;
      DrawOnGreyImage(a.Disp(0), draw_, [&](HDC dc, float zx, float zy, float px, float py) {
        (reader_.*what)(dc, zx, zy, px, py);
        drawn = true;
      });
      // The flag stays false when the argument has no grey display or no window context. Such a
      // call ends quietly, with neither the check nor the modified flag.
      if (!drawn) return Variant();
      CheckLibraryError();
      // Only the two corner drawings mark the control modified.
      if (marks) SetModifiedFlag();
      return Variant();
    });
  };
  draw("Draw", &YMatrixCode::Draw, false);
  draw("DrawErrors", &YMatrixCode::DrawErrors, false);
  draw("DrawCorners", &YMatrixCode::DrawCorners, true);
  draw("DrawCornersErrors", &YMatrixCode::DrawCornersErrors, true);
}

}  // namespace lumarix::activex
