// Shape files: the header and type word around a class body, the shared
// part every body carries (with the subtree), and the bodies of the point,
// line, circle, frame and world shapes.
//
// Load never leaves a shape half loaded: the file is read into memory and
// first loaded into a scratch copy of the receiver; only when that load
// succeeds are the same bytes loaded into the receiver itself.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "YShape.h"
#include "core/Frame.h"
#include "io/Body.h"
#include "io/ShapeFactory.h"
#include "tree/ShapeState.h"

using lumarix::shapes::Body;

namespace lumarix::shapes {

namespace {

// Nesting of daughter bodies being read (a file cannot ask for more).
int g_readDepth = 0;

// Bytes left in a stream being read, or -1 when it cannot tell.
long Remaining(std::FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end < here ? 0 : end - here;
}

}  // namespace

YShape* MakeShape(std::uint32_t type) {
  YShape* s = nullptr;
  switch (type) {
    case INS_POINT_SHAPE: s = new (std::nothrow) YPointShape(0, 0); break;
    case INS_LINE_SHAPE: s = new (std::nothrow) YLineShape(0, 0, 1, 0); break;
    case INS_CIRCLE_SHAPE: s = new (std::nothrow) YCircleShape(0, 0, 1, 0, 1); break;
    case INS_WEDGE_SHAPE: s = new (std::nothrow) YWedgeShape(0, 0, 1, 0, 0, 1); break;
    case INS_RECTANGLE_SHAPE: s = new (std::nothrow) YRectangleShape(0, 0, 1, 1, 0); break;
    case INS_FRAME_SHAPE: s = new (std::nothrow) YFrameShape(0, 0, 0, 1, 64, 64, 0); break;
    case INS_POINT_MEASURE: s = new (std::nothrow) YPointMeasure(0, 0); break;
    case INS_LINE_MEASURE: s = new (std::nothrow) YLineMeasure; break;
    case INS_CIRCLE_MEASURE: s = new (std::nothrow) YCircleMeasure; break;
    case INS_RECTANGLE_MEASURE: s = new (std::nothrow) YRectangleMeasure; break;
    case INS_WEDGE_MEASURE: s = new (std::nothrow) YWedgeMeasure; break;
    case INS_BGA_BALL: s = new (std::nothrow) YBGABall(0, 0, 1, 1, 0); break;
    case INS_BGA_ARRAY: s = new (std::nothrow) YBGAArray; break;
    case INS_BGA_COMPONENT: s = new (std::nothrow) YBGAComponent; break;
    default: YSetError(32767); return nullptr;
  }
  if (!s) YSetError(1303);
  return s;
}

}  // namespace lumarix::shapes

using namespace lumarix::shapes;

// --- the shared part -----------------------------------------------------------

void YShape::Serialize(void* file, int save, unsigned version, int daughters) {
  SerializeShared(file, save, version, daughters, nullptr);
}

void YShape::SerializeShared(void* file, int save, unsigned version, int daughters, unsigned* slotsOut) {
  YOk();
  std::FILE* f = static_cast<std::FILE*>(file);
  Body b(file, save);
  if (slotsOut) *slotsOut = 0;
  if (save) {
    b.Version(1, 1);
    std::int32_t mode = m_eDraggingMode;
    std::uint32_t n = m_pszName ? static_cast<std::uint32_t>(std::strlen(m_pszName)) : 0;
    std::uint32_t flags = m_un32Flags;
    std::uint32_t slots = daughters ? GetMaxIndex() : 0;
    b.I32(mode).U32(n);
    if (b.ok() && n && std::fwrite(m_pszName, 1, n, f) != n) YSetError(1104);
    if (YGetError() >= 1000) return YTraceError("YShape::Serialize"), void();
    b.U32(flags).U32(slots);
    if (!b.ok()) return YTraceError("YShape::Serialize"), void();
    for (std::uint32_t i = 0; i < slots; ++i) {
      YShape* d = m_ppDaughter[i];
      std::uint32_t type = d ? static_cast<std::uint32_t>(d->GetType()) : 0;
      b.U32(type);
      if (!b.ok()) return YTraceError("YShape::Serialize"), void();
      if (!d) continue;
      d->Serialize(file, 1, version, 1);
      if (YGetError() >= 1000) return YTraceError("YShape::Serialize"), void();
    }
    if (slotsOut) *slotsOut = slots;
    return;
  }

  b.Version(1, 1);
  std::int32_t mode = 0;
  std::uint32_t n = 0;
  b.I32(mode).U32(n);
  if (!b.ok()) return YTraceError("YShape::Serialize"), void();
  // A name can be no longer than what is left of the file.
  const long left = Remaining(f);
  if (left >= 0 && n > static_cast<unsigned long>(left)) {
    YSetError(1103);
    return YTraceError("YShape::Serialize"), void();
  }
  char* name = nullptr;
  if (n) {
    name = new (std::nothrow) char[std::size_t{n} + 1];
    if (!name) {
      YSetError(1303);
      return YTraceError("YShape::Serialize"), void();
    }
    if (std::fread(name, 1, n, f) != n) {
      delete[] name;
      YSetError(1103);
      return YTraceError("YShape::Serialize"), void();
    }
    name[n] = 0;
  }
  std::uint32_t flags = 0, slots = 0;
  b.U32(flags).U32(slots);
  if (!b.ok()) {
    delete[] name;
    return YTraceError("YShape::Serialize"), void();
  }
  m_eDraggingMode = static_cast<Y_DRAGGING_MODES>(mode);
  delete[] m_pszName;
  m_pszName = name;
  // The stored flags, except the bits that describe this object's own
  // memory and daughter table: Allocated stays the receiver's, Indexed and
  // 2DArray follow the slots actually set up below.
  const std::uint32_t own = INS_ALLOCATED | INS_INDEXED | INS_2D_ARRAY;
  m_un32Flags = (flags & ~own) | (m_un32Flags & own);
  if (slotsOut) *slotsOut = slots;
  if (!daughters) return;

  // Every slot takes at least its 4-byte type word.
  const long rest = Remaining(f);
  if (rest >= 0 && slots > static_cast<unsigned long>(rest) / 4) {
    YSetError(1103);
    return YTraceError("YShape::Serialize"), void();
  }
  const bool indexed = (flags & INS_INDEXED) != 0;
  if (indexed) {
    SetIndexedAs(slots, "YShape::SetIndexed");
    if (YGetError() >= 1000) return YTraceError("YShape::Serialize"), void();
    m_un32Flags |= flags & INS_2D_ARRAY;
  }
  if (slots && g_readDepth >= kMaxShapeDepth) {
    YSetError(32767);
    return YTraceError("YShape::Serialize"), void();
  }
  for (std::uint32_t j = 0; j < slots; ++j) {
    std::uint32_t type = 0;
    b.U32(type);
    if (!b.ok()) return YTraceError("YShape::Serialize"), void();
    if (!type) continue;
    YShape* d = MakeShape(type);
    if (!d) return YTraceError("YShape::Serialize"), void();
    if (indexed) d->AttachIndexed(this, j);
    else d->Attach(this);
    if (YGetError() >= 1000) {
      delete d;
      return YTraceError("YShape::Serialize"), void();
    }
    // Owned by this shape from here on, also when its body fails.
    d->SetAllocated(1, 0);
    ++g_readDepth;
    d->Serialize(file, 0, version, 1);
    --g_readDepth;
    if (YGetError() >= 1000) return YTraceError("YShape::Serialize"), void();
  }
}

// --- files ---------------------------------------------------------------------

void YShape::Save(const char* path, int daughters) {
  lumarix::core::OpFrame op("YShape::Save");
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!op.Check(f != nullptr, 1102)) return;
  unsigned char head[8];
  const unsigned sig = GetSignature();
  YPutU32(head, sig);
  YPutU32(head + 4, static_cast<std::uint32_t>(GetType()));
  bool ok = std::fwrite(head, 1, 8, f) == 8;
  if (!ok) YSetError(1104);
  if (ok) {
    Serialize(f, 1, head[3], daughters);
    ok = YGetError() < 1000;
  }
  if (std::fclose(f) != 0 && ok) YSetError(1106), ok = false;
  if (!ok) YTraceError("YShape::Save");
}

namespace {

std::FILE* OpenBytes(std::vector<unsigned char>& bytes) { return fmemopen(bytes.data(), bytes.size(), "rb"); }

}  // namespace

void YShape::Load(const char* path, int daughters) {
  lumarix::core::OpFrame op("YShape::Load");
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!op.Check(f != nullptr, 1102)) return;
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  const bool readError = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || readError) {
    op.Fail(readError ? 1103 : 1106);
    return;
  }
  if (!op.Check(bytes.size() >= 4, 1103)) return;
  const unsigned sig = GetSignature();
  if (!op.Check(YGetU32(bytes.data()) == sig, 1105)) return;
  if (!op.Check(bytes.size() >= 8, 1103)) return;
  if (!op.Check(YGetU32(bytes.data() + 4) == static_cast<std::uint32_t>(GetType()), 32767)) return;
  const unsigned version = bytes[3];

  // First into a scratch copy: a file that fails anywhere leaves no trace.
  YShape* scratch = NewForLoad();
  if (!scratch) {
    op.Fail(1303);
    return;
  }
  YOk();
  std::FILE* mem = OpenBytes(bytes);
  if (!mem) {
    delete scratch;
    op.Fail(1303);
    return;
  }
  std::fseek(mem, 8, SEEK_SET);
  scratch->Serialize(mem, 0, version, daughters);
  std::fclose(mem);
  delete scratch;
  if (!op.Passed()) return;

  mem = OpenBytes(bytes);
  if (!mem) {
    op.Fail(1303);
    return;
  }
  std::fseek(mem, 8, SEEK_SET);
  Serialize(mem, 0, version, daughters);
  std::fclose(mem);
  if (!op.Passed()) return;
  InvalidateWorld();
}

// --- bodies of the point, line, circle, frame and world shapes -------------------

namespace {

// Version byte and geometry, the head of the common body. Returns false
// when the body ended (with or without an error code).
template <class G>
bool GeometryHead(G& geometry, void* file, int save, unsigned version) {
  if (!OwnVersion(file, save, 1, 1)) return false;
  geometry.Serialize(file, save, version);
  return YGetError() < 1000;
}

}  // namespace

#define SHAPE_BODY(geometry)                      \
  (GeometryHead(geometry, file, save, version) && \
   (SerializeShared(file, save, version, daughters, nullptr), YGetError() < 1000))

void YPointShape::Serialize(void* file, int save, unsigned version, int daughters) {
  YFrame g = m_Frame;
  SHAPE_BODY(g);
  if (!save && YGetError() < 1000) m_Frame = g;
  InvalidateWorld();
}

void YLineShape::Serialize(void* file, int save, unsigned version, int daughters) {
  YLine g = m_Line;
  SHAPE_BODY(g);
  if (!save && YGetError() < 1000) m_Line = g;
  InvalidateWorld();
}

void YCircleShape::Serialize(void* file, int save, unsigned version, int daughters) {
  YCircle g = m_Circle;
  SHAPE_BODY(g);
  if (save || YGetError() >= 1000) return;
  m_Circle = g;
  // The handle angles are not stored.
  const float a = m_Circle.GetRadAmplitude();
  m_f32EndAngle = m_Circle.GetFull() ? a * 0.6666667f : a;
  m_f32MidAngle = m_f32EndAngle * 0.5f;
  InvalidateWorld();
}

void YFrameShape::Serialize(void* file, int save, unsigned version, int daughters) {
  YFrame g = m_Frame;
  if (!SHAPE_BODY(g)) {
    if (!save && YGetError() < 1000) m_Frame = g;
    return;
  }
  Body b(file, save);
  float sx = m_f32SizeX, sy = m_f32SizeY;
  b.F32(sx).F32(sy);
  if (!b.ok()) return;
  if (!save) m_Frame = g, m_f32SizeX = sx, m_f32SizeY = sy;
  InvalidateWorld();
}

void YWorldShape::Serialize(void* file, int save, unsigned version, int daughters) {
  if (!OwnVersion(file, save, 1, 1)) return;
  YWorld::Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  SerializeShared(file, save, version, daughters, nullptr);
  InvalidateWorld();
}
