// Colour transforms by function or lookup, and pseudo-colour.
#include "ClrTransform.h"

#include "internal/ClrImage_internal.h"
#include "internal/ClrSystems_internal.h"

using namespace lumarix::clr;

namespace {

// 1400, 1403 and 9000 in that order, before anything is written.
bool CheckTransform(YROIC24* src, YROIC24* dst, Y_COLOR_SYSTEM in, const char* trace) {
  if (!HasMemory(src) || !HasMemory(dst)) return Fail(1400, trace);
  // The pixel loops below take their bounds from the source view alone and index the destination
  // with them, so both regions must have equal sizes before any loop runs.
  if (!SameSize(src, dst)) return Fail(1403, trace);
  // This has to come before the destination is relabelled: when src and dst are the same region,
  // SetColorSystem(out) would overwrite the label tested here.
  if (src->GetColorSystem() != in) return Fail(9000, trace);
  return true;
}

}  // namespace

void ClrTransform(YROIC24* src, YROIC24* dst, YColorLookup* lookup) {
  if (!lookup) {
    YOk();
    Fail(9001, "ClrTransform (using color lookup)");
    return;
  }
  lookup->Transform(src, dst);
}

void ClrTransform(YROIC24* src, YROIC24* dst, void (*fn)(YC24, YC24&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out) {
  constexpr const char* kTrace = "ClrTransform (using quantized conversion)";
  YOk();
  if (!CheckTransform(src, dst, in, kTrace)) return;
  if (!fn) {
    Fail(1013, kTrace);
    return;
  }
  // The label changes only once every check has passed, so a refused call leaves the destination's
  // colour system as it was.
  dst->SetColorSystem(out);
  const RowView<YC24> s = ViewOf(src);
  const RowView<YC24> d = ViewOf(dst);
  for (int y = 0; y < s.height; ++y) {
    const YC24* sr = s.Row(y);
    YC24* dr = d.Row(y);
    // The source pixel goes in by value, so with src equal to dst fn still holds the original
    // colour while it writes the result.
    for (int x = 0; x < s.width; ++x) fn(sr[x], dr[x]);
  }
}

void ClrTransform(YROIC24* src, YROIC24* dst, void (*fn)(YColor, YColor&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out) {
  constexpr const char* kTrace = "ClrTransform (using unquantized conversion)";
  YOk();
  if (!CheckTransform(src, dst, in, kTrace)) return;
  if (!fn) {
    Fail(1013, kTrace);
    return;
  }
  // Systems without a quantiser would hand fn undefined colours.
  if (!HasQuantizer(in) || !HasQuantizer(out)) {
    Fail(9002, kTrace);
    return;
  }
  dst->SetColorSystem(out);
  const RowView<YC24> s = ViewOf(src);
  const RowView<YC24> d = ViewOf(dst);
  for (int y = 0; y < s.height; ++y) {
    const YC24* sr = s.Row(y);
    YC24* dr = d.Row(y);
    for (int x = 0; x < s.width; ++x) {
      YColor value;
      DequantizeAs(in, sr[x], value);
      // Starting from a copy lets fn change a single component and leave the others alone; they
      // are then quantised with their incoming values.
      YColor result = value;
      fn(value, result);
      QuantizeAs(out, result, dr[x]);
    }
  }
}

void YPseudoColorLookup::SetShading(YC24 first, YC24 last, Y_COLOR_SYSTEM system, int hueWrap) {
  const bool converted = HasConversion(system);
  const bool hue = IsHueSystem(system);
  YColor a = DequantizeRGB(first);
  YColor b = DequantizeRGB(last);
  if (converted) {
    a = FromRGB(system, a);
    b = FromRGB(system, b);
  }
  // Hue is component 2, counted in turns. Going from 0.9 to 0.1, the plain blend runs down through
  // 0.5; with the extra turn it runs from 0.9 up to 1.1.
  if (hue && hueWrap) b.c[2] += 1.0f;
  for (int i = 0; i < 256; ++i) {
    YColor c;
    // The two ends skip the blend arithmetic, but still pass through the conversion and
    // quantisation below.
    if (i == 0) {
      c = a;
    } else if (i == 255) {
      c = b;
    } else {
      const float t = static_cast<float>(i) / 255.0f;
      const float w = 1.0f - t;
      for (int k = 0; k < 3; ++k) c.c[k] = w * a.c[k] + t * b.c[k];
    }
    // Folds a wrapped hue back before the conversion to RGB: 1.1 becomes 0.1. One subtraction is
    // enough for sums below 2.
    if (hue && c.c[2] >= 1.0f) c.c[2] -= 1.0f;
    if (converted) c = ToRGB(system, c);
    m_Entries[i] = QuantizeRGB(c);
  }
}

void ClrPseudoColor(YROIBW8* src, YROIC24* dst, YPseudoColorLookup* lookup) {
  constexpr const char* kTrace = "ClrPseudoColor";
  // No YOk here: a code set before a successful call stays set.
  if (!HasMemory(src) || !HasMemory(dst)) {
    Fail(1400, kTrace);
    return;
  }
  if (!SameSize(src, dst)) {
    Fail(1403, kTrace);
    return;
  }
  if (!lookup) {
    Fail(1013, kTrace);
    return;
  }
  const RowView<YBW8> s = ViewOf(src);
  const RowView<YC24> d = ViewOf(dst);
  const YC24* table = lookup->m_Entries;
  for (int y = 0; y < s.height; ++y) {
    const YBW8* sr = s.Row(y);
    YC24* dr = d.Row(y);
    for (int x = 0; x < s.width; ++x) dr[x] = table[sr[x]];
  }
}
