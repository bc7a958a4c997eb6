// The colour lookup: construction, table management, the fills of the 3-D
// node table and the colour and image transforms.
#include "ClrLookup.h"

#include <new>

#include "core/Frame.h"
#include "core/Rows.h"
#include "lookup/ClrLookupRows_internal.h"
#include "systems/ClrSystems_internal.h"

using namespace lumarix::clr;
using lumarix::core::OpFrame;

namespace {

constexpr const char* kImageTrace = "ClrTransform (using color lookup)";

unsigned NodesPerAxis(unsigned bits) { return (1u << bits) + 1u; }

// The conversion fills clear the error code and refuse the systems that
// have no conversion from or to RGB (none, bilevel, grey level, labelised).
bool Convertible(Y_COLOR_SYSTEM system, const char* trace) {
  OpFrame op(trace);
  return op.Check(HasQuantizer(system), 9002);
}

}  // namespace

YColorLookup::YColorLookup(unsigned IndexBits, int Interpolation) : m_Interpolation(Interpolation) {
  if (IndexBits < 4 || IndexBits > 6) {
    YSetError(1011);
    YTraceError("YColorLookup::YColorLookup");
    return;
  }
  m_IndexBits = IndexBits;
}

YColorLookup::~YColorLookup() { FreeNodes(); }

void YColorLookup::FreeNodes() {
  delete[] m_pNodes;
  m_pNodes = nullptr;
}

bool YColorLookup::AllocateNodes(unsigned bits) {
  if (m_Mode == 2 && bits == m_IndexBits && m_pNodes) return true;
  m_Mode = -1;
  m_IndexBits = 5;
  FreeNodes();
  if (bits == 0) return true;
  const unsigned n = NodesPerAxis(bits);
  // One spare node so that wide reads of the last node stay inside the block.
  // Zeroed, so a table no fill has written yet reads as black, never as stray
  // memory.
  m_pNodes = new (std::nothrow) YC24[static_cast<std::size_t>(n) * n * n + 1]();
  if (!m_pNodes) {
    YSetError(1303);
    YTraceError("YColorLookup::SetIndexBits");
    return false;
  }
  m_Mode = 2;
  m_IndexBits = bits;
  return true;
}

void YColorLookup::SetIndexBits(unsigned bits) {
  if (bits != 0 && (bits < 4 || bits > 6)) {
    YSetError(1011);
    YTraceError("YColorLookup::SetIndexBits");
    return;
  }
  AllocateNodes(bits);
}

YBW8Vector& YColorLookup::GetComponentTable(unsigned component) {
  return component == 0 ? m_Table0 : component == 1 ? m_Table1 : m_Table2;
}

// A table of the current index bits (the one held already when it fits);
// an allocation failure also raises the fill's own trace.
bool YColorLookup::ReserveNodes(const char* trace) {
  if (AllocateNodes(m_IndexBits)) return true;
  YTraceError(trace);
  return false;
}

// Walks the node grid, byte 2 outermost: each node receives node(sample).
template <class NodeFn>
bool YColorLookup::FillNodes(const char* trace, NodeFn&& node) {
  if (!ReserveNodes(trace)) return false;
  const unsigned k = 8 - m_IndexBits;
  const unsigned s = 1u << k;
  const unsigned n = NodesPerAxis(m_IndexBits);
  auto clip = [](unsigned u) { return static_cast<unsigned char>(u > 255 ? 255 : u); };
  for (unsigned u2 = 0; u2 <= 256; u2 += s) {
    for (unsigned u1 = 0; u1 <= 256; u1 += s) {
      YC24* row = m_pNodes + ((u2 >> k) * n + (u1 >> k)) * n;
      for (unsigned u0 = 0; u0 <= 256; u0 += s) row[u0 >> k] = node(YC24(clip(u2), clip(u1), clip(u0)));
    }
  }
  return true;
}

// The fitted map c'j = m[j][0] c0 + m[j][1] c1 + m[j][2] c2 + m[j][3], in
// float, baked into the node table from the source to the destination
// quantisation.
bool YColorLookup::CalibrateWith(const char* trace, const float (*m)[4]) {
  return FillNodes(trace, [m](YC24 sample) {
    YRGB c;
    ClrDequantize(sample, c);
    const float in[3] = {c.R, c.G, c.B};
    float out[3];
    for (int j = 0; j < 3; ++j) out[j] = m[j][0] * in[0] + m[j][1] * in[1] + m[j][2] * in[2] + m[j][3];
    YC24 q;
    ClrQuantize(YRGB{out[0], out[1], out[2]}, q);
    return q;
  });
}

// The fills that record their colour systems once the table is there.
template <class NodeFn>
void YColorLookup::RecordAndFill(const char* trace, Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out, NodeFn&& node) {
  if (!ReserveNodes(trace)) return;
  m_ColorSystemIn = in;
  m_ColorSystemOut = out;
  FillNodes(trace, node);
}

void YColorLookup::ConvertFromRGB(Y_COLOR_SYSTEM system) {
  constexpr const char* kTrace = "YColorLookup::ConvertFromRGB";
  if (!Convertible(system, kTrace)) return;
  RecordAndFill(kTrace, Y_COLOR_SYSTEM_RGB, system, [system](YC24 sample) {
    YC24 out;
    QuantizeAs(system, FromRGB(system, DequantizeRGB(sample)), out);
    return out;
  });
}

void YColorLookup::ConvertToRGB(Y_COLOR_SYSTEM system) {
  constexpr const char* kTrace = "YColorLookup::ConvertToRGB";
  if (!Convertible(system, kTrace)) return;
  RecordAndFill(kTrace, system, Y_COLOR_SYSTEM_RGB, [system](YC24 sample) {
    YColor value;
    DequantizeAs(system, sample, value);
    return QuantizeRGB(ToRGB(system, value));
  });
}

void YColorLookup::AdjustGainOffset(Y_COLOR_SYSTEM system, float Gain0, float Offset0, float Gain1, float Offset1,
                                    float Gain2, float Offset2) {
  YOk();
  m_ColorSystemIn = Y_COLOR_SYSTEM_RGB;
  m_ColorSystemOut = Y_COLOR_SYSTEM_RGB;
  const float gain[3] = {Gain0, Gain1, Gain2};
  const float offset[3] = {Offset0, Offset1, Offset2};
  // Systems without a conversion apply the gains to RGB itself.
  FillNodes("YColorLookup::AdjustGainOffset", [&](YC24 sample) {
    YColor v = FromRGB(system, DequantizeRGB(sample));
    for (int c = 0; c < 3; ++c) v.c[c] = v.c[c] * gain[c] + offset[c];
    return QuantizeRGB(ToRGB(system, v));
  });
}

void YColorLookup::SetTransform(void (*fn)(YColor, YColor&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out) {
  constexpr const char* kTrace = "YColorLookup::SetTransform";
  OpFrame op(kTrace);
  if (!op.InRange(fn != nullptr)) return;
  RecordAndFill(kTrace, in, out, [fn](YC24 sample) {
    YColor result(0.0f, 0.0f, 0.0f);
    fn(DequantizeRGB(sample), result);
    return QuantizeRGB(result);
  });
}

void YColorLookup::Transform(YC24 in, YC24& out) {
  // The code is not cleared: a code set before a successful call stays set.
  if (m_Mode == -1) {
    lumarix::core::Fail(9001, "YColorLookup::Transform");
    return;
  }
  TransformRow(&in, &out, 1);
}

void YColorLookup::TransformRow(const YC24* src, YC24* dst, int count) const {
  if (m_Mode == 0) {
    const unsigned char* t0 = m_Table0.GetDataPtr();
    const unsigned char* t1 = m_Table1.GetDataPtr();
    const unsigned char* t2 = m_Table2.GetDataPtr();
    if (!t0 || !t1 || !t2 || m_Table0.GetNumElements() < 256 || m_Table1.GetNumElements() < 256 ||
        m_Table2.GetNumElements() < 256)
      return;
    for (int i = 0; i < count; ++i) {
      const YC24 c = src[i];
      dst[i].b[2] = t0[c.b[2]];
      dst[i].b[1] = t1[c.b[1]];
      dst[i].b[0] = t2[c.b[0]];
    }
    return;
  }
  if (m_Mode != 2 || !m_pNodes) return;
  const NodeGrid grid{m_pNodes, m_IndexBits};
  if (m_Interpolation) {
    LookupTrilinearRow(grid, src, dst, count);
  } else {
    LookupNearestRow(grid, src, dst, count);
  }
}

void YColorLookup::Transform(YROIC24* src, YROIC24* dst) {
  OpFrame op(kImageTrace);
  if (!op.Regions({src, dst}) || !op.Check(src->GetColorSystem() == m_ColorSystemIn, 9000)) return;
  dst->SetColorSystem(m_ColorSystemOut);
  if (!op.Check(m_Mode != -1, 9001)) return;
  const lumarix::core::RowView<YC24> s = lumarix::core::RowsOf(src), d = lumarix::core::RowsOf(dst);
  for (int y = 0; y < s.height; ++y) TransformRow(s.Row(y), d.Row(y), s.width);
}
