// The main control's process-wide library settings, the timer and the angle
// conversions.
#include "main/MainArgs.h"

namespace lumarix::activex::mainops {

using namespace lumarix::com;

namespace {
// A getter that reads one library value and checks the library error.
template <class F>
Getter CheckedRead(F read) {
  // The value is held in v because the check must come after the read, which is what may set the
  // library error.
  return [read](Args&) {
    const Variant v = read();
    CheckLibraryError();
    return v;
  };
}
// A put that marks the control modified without a library check.
template <class F>
Setter ModifyingPut(MainBinder& b, F set) {
  // Captures the control and not the binder: the binder is a local of the control's constructor,
  // while the setter is called long after it has gone.
  return [c = &b.Control(), set](Args&, const Variant& v) {
    set(v);
    // Marked last, so a set that throws leaves the control unmarked.
    c->MarkModified();
  };
}
}  // namespace

void BindSettingsOps(MainBinder& b) {
  b.Prop("TraceMode", nullptr,
         ModifyingPut(b, [](const Variant& v) { YSetTraceMode(static_cast<Y_TRACE_MODE>(ToI2(v))); }));
  b.Prop("Version", [](Args&) { return Variant::Str(YGetVersion()); });
  // The getter returns the pending error as a plain value and, unlike the CheckedRead getters,
  // runs no check on it itself.
  b.Setting(
      "Error", [](Args&) { return Variant::I2(YShortCode(YGetError())); },
      [](const Variant& v) { YSetError(ToI2(v)); });
  b.Prop("ErrorText", [](Args&) { return Variant::Str(YGetErrorText(YGetError())); });
  b.Setting("JpegQuality", nullptr, [](const Variant& v) { YSetJpegQuality(static_cast<unsigned>(ToI4(v))); });
  b.Setting("TiffThreshold", nullptr, [](const Variant& v) { YSetTiffThreshold(static_cast<unsigned>(ToI4(v))); });
  b.Prop("Obj", [c = &b.Control()](Args&) { return c->SelfDispatch(); });
  b.Setting("AngleUnit", CheckedRead([] { return Variant::I4(YGetAngleUnit()); }),
            [](const Variant& v) { YSetAngleUnit(static_cast<Y_ANGLE_UNITS>(ToI2(v))); });
  // The library holds this flag as an int, so it is turned into a Boolean on the way out and into
  // exactly 1 or 0 on the way in.
  b.Setting("MMX", CheckedRead([] { return Variant::Bool(YGetMMX() != 0); }),
            [](const Variant& v) { YSetMMX(ToBool(v) ? 1 : 0); });
  b.Prop("TrueTimingResolution", CheckedRead([] { return Variant::I4(YTrueTimingResolution()); }));
  b.Prop(
      "EnableExceptions", [](Args&) { return Variant::Bool(ExceptionsEnabled()); },
      ModifyingPut(b, [](const Variant& v) { SetExceptionsEnabled(ToBool(v)); }));

  b.Fn("StartTiming", [](Args&) {
    YStartTiming();
    return Variant();
  });
  b.Fn("StopTiming", [](Args&) { return Variant::I4(YStopTiming(1000)); });
  b.Fn("FromRadians", [](Args& a) {
    // Argument 0 is both input and output: the angle is read and converted first, then the result
    // overwrites it. The assignment comes before the check, so the argument has already changed if
    // the check reports an error.
    a.Out(0) = Variant::R4(YFromRadians(a.R4(0)));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("ToRadians", [](Args& a) {
    // Works in place on argument 0 in the same way as FromRadians.
    a.Out(0) = Variant::R4(YToRadians(a.R4(0)));
    CheckLibraryError();
    return Variant();
  });
}

}  // namespace lumarix::activex::mainops
