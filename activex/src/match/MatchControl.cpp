/*
 * Exposes the search settings of one embedded matcher as control properties. The constructor
 * registers them in the dispatch map, together with the drawing attributes and the search and
 * pattern methods. Each property pairs a getter and a setter that work directly on match_, so the
 * control keeps no second copy of a setting. Successful puts are tied to a shared callback that
 * sets the modified flag.
 */
#include "match/MatchControl.h"

#include "module/Forward.h"

namespace lumarix::activex {

using namespace lumarix::com;

MatchControl::MatchControl() : Control(37) {
  Binder b(map_, Stem());
  b.Prop("Obj", [this](Args&) { return Self(); });
  // The handle refers to the member itself, so it is of use only while this control lives.
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&match_); });
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, false);
  BindParameters(b);
  BindSearch(b);
  BindPattern(b);
}

void MatchControl::BindParameters(Binder& b) {
  auto modified = [this] { SetModifiedFlag(); };
  // The helper may hold b by reference because it runs only during binding. The inner handlers are
  // stored, so they capture this and the member pointers by value.
  auto count = [this, &b, modified](const char* name, unsigned (YMatch::*get)() const, void (YMatch::*set)(unsigned)) {
    Forward(
        b, name, [this, get] { return Variant::I4(static_cast<std::int32_t>((match_.*get)())); },
        [this, set](const Variant& v) { (match_.*set)(static_cast<unsigned>(ToI4(v))); }, modified);
  };
  count("MinReducedArea", &YMatch::GetMinReducedArea, &YMatch::SetMinReducedArea);
  count("DontCareThreshold", &YMatch::GetDontCareThreshold, &YMatch::SetDontCareThreshold);
  count("MaxPositions", &YMatch::GetMaxPositions, &YMatch::SetMaxPositions);
  count("MaxInitialPositions", &YMatch::GetMaxInitialPositions, &YMatch::SetMaxInitialPositions);
  count("FinalReduction", &YMatch::GetFinalReduction, &YMatch::SetFinalReduction);
  auto real = [this, &b, modified](const char* name, float (YMatch::*get)() const, void (YMatch::*set)(float)) {
    Forward(
        b, name, [this, get] { return Variant::R4((match_.*get)()); },
        [this, set](const Variant& v) { (match_.*set)(ToR4(v)); }, modified);
  };
  real("MinScore", &YMatch::GetMinScore, &YMatch::SetMinScore);
  real("MinAngle", &YMatch::GetMinAngle, &YMatch::SetMinAngle);
  real("MaxAngle", &YMatch::GetMaxAngle, &YMatch::SetMaxAngle);
  real("MinScale", &YMatch::GetMinScale, &YMatch::SetMinScale);
  real("MaxScale", &YMatch::GetMaxScale, &YMatch::SetMaxScale);
  real("MinScaleX", &YMatch::GetMinScaleX, &YMatch::SetMinScaleX);
  real("MaxScaleX", &YMatch::GetMaxScaleX, &YMatch::SetMaxScaleX);
  real("MinScaleY", &YMatch::GetMinScaleY, &YMatch::SetMinScaleY);
  real("MaxScaleY", &YMatch::GetMaxScaleY, &YMatch::SetMaxScaleY);
  Forward(
      b, "CorrelationMode", [this] { return Variant::I4(match_.GetCorrelationMode()); },
      [this](const Variant& v) { match_.SetCorrelationMode(static_cast<Y_CORRELATION_MODE>(ToI4(v))); }, modified);
  Forward(
      b, "ContrastMode", [this] { return Variant::I4(match_.GetContrastMode()); },
      [this](const Variant& v) { match_.SetContrastMode(static_cast<MCH_CONTRAST_MODE>(ToI4(v))); }, modified);
  Forward(
      b, "Interpolate", [this] { return Variant::Bool(match_.GetInterpolate() != 0); },
      [this](const Variant& v) { match_.SetInterpolate(ToBool(v) ? 1 : 0); }, modified);
  // Each pixel dimension is set with the other one as it is.
  Forward(
      b, "PixelWidth",
      [this] {
        float w = 0, h = 0;
        match_.GetPixelDimensions(w, h);
        return Variant::R4(w);
      },
      [this](const Variant& v) {
        float w = 0, h = 0;
        match_.GetPixelDimensions(w, h);
        // The library sets both dimensions together. With a pair of (1, 1), putting 0.5 sends
        // (0.5, 1); without the read above, the height would be sent as 0.
        match_.SetPixelDimensions(ToR4(v), h);
      },
      modified);
  Forward(
      b, "PixelHeight",
      [this] {
        float w = 0, h = 0;
        match_.GetPixelDimensions(w, h);
        return Variant::R4(h);
      },
      [this](const Variant& v) {
        float w = 0, h = 0;
        match_.GetPixelDimensions(w, h);
        match_.SetPixelDimensions(w, ToR4(v));
      },
      modified);
  // Results of the matcher rather than settings, so they have a getter and no setter.
  ForwardGet(b, "NumPositions", [this] { return Variant::I4(static_cast<std::int32_t>(match_.GetNumPositions())); });
  ForwardGet(b, "NumReductions", [this] { return Variant::I4(static_cast<std::int32_t>(match_.GetNumReductions())); });
}

}  // namespace lumarix::activex
