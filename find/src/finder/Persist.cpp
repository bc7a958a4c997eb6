// The finder's model body inside a shape file, and the file itself.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "YError.h"
#include "YFind.h"

namespace {

struct Fields {
  float centerX, centerY;
  std::int32_t orgX, orgY, width, height;
  float angleBias, angleTolerance, scaleBias, scaleTolerance;
  std::int32_t interpolate, contrast, maxInstances;
  float minScore;
  std::int32_t coarse, fine, minPoints, maxPoints, strong;
  float scoreFactor;
  std::int32_t selection, state;
};

void Put(unsigned char*& at, float v) { YPutF32(at, v), at += 4; }
void Put(unsigned char*& at, std::int32_t v) { YPutU32(at, static_cast<std::uint32_t>(v)), at += 4; }
void Get(const unsigned char*& at, float& v) { v = YGetF32(at), at += 4; }
void Get(const unsigned char*& at, std::int32_t& v) { v = static_cast<std::int32_t>(YGetU32(at)), at += 4; }

template <class Op, class F>
void Each(F& f, Op op) {
  op(f.centerX), op(f.centerY), op(f.orgX), op(f.orgY), op(f.width), op(f.height);
  op(f.angleBias), op(f.angleTolerance), op(f.scaleBias), op(f.scaleTolerance);
  op(f.interpolate), op(f.contrast), op(f.maxInstances), op(f.minScore);
  op(f.coarse), op(f.fine), op(f.minPoints), op(f.maxPoints), op(f.strong), op(f.scoreFactor);
  op(f.selection), op(f.state);
}

}  // namespace

void YFind::Serialize(void* file, int saving, unsigned version, int flags) {
  auto* f = static_cast<std::FILE*>(file);
  if (saving) {
    const unsigned char v = 1;
    if (std::fwrite(&v, 1, 1, f) != 1) return YSetError(1104), void();
    if (m_State != 2) {
      YSetError(6000);
      return;
    }
    // The point shape's whole body: its geometry and the shared part (name,
    // flags, dragging mode and, with `flags` non-zero, the daughters).
    YPointShape::Serialize(file, 1, version, flags);
    if (YGetError() >= 1000) return;
    Fields d{m_CenterX,
             m_CenterY,
             m_PatternOrgX,
             m_PatternOrgY,
             m_PatternWidth,
             m_PatternHeight,
             m_AngleBias,
             m_AngleTolerance,
             m_ScaleBias,
             m_ScaleTolerance,
             m_Interpolate,
             m_ContrastMode,
             static_cast<std::int32_t>(m_MaxInstances),
             m_MinScore,
             static_cast<std::int32_t>(m_CoarseStage),
             static_cast<std::int32_t>(m_FineStage),
             static_cast<std::int32_t>(m_MinFeaturePoints),
             static_cast<std::int32_t>(m_MaxFeaturePoints),
             m_StrongMaxima,
             m_ScoreFactor,
             m_FeatureSelection,
             m_State};
    unsigned char buf[88];
    unsigned char* at = buf;
    Each(d, [&](auto& x) { Put(at, x); });
    if (std::fwrite(buf, 1, sizeof buf, f) != sizeof buf) return YSetError(1104), void();
    m_SourceImage.Serialize(file, 1, 1);
    if (YGetError() >= 1000) return;
    if (!YWriteI32(f, m_HasDontCare)) return YSetError(1104), void();
    if (m_HasDontCare) m_SourceDontCare.Serialize(file, 1, 1);
    return;
  }
  // Loading reads the finder's own part whole before any of it changes.
  unsigned char v = 0;
  if (std::fread(&v, 1, 1, f) != 1) {
    YSetError(1103);
    return;
  }
  if (v > 1) {
    YSetError(12010);
    return;
  }
  // The point shape's body takes effect as it is read; a load through the
  // shape file reads into a scratch finder first, so a file that fails
  // further on leaves the receiver as it was.
  if (flags) {
    YPointShape::Serialize(file, 0, version, 1);
    if (YGetError() >= 1000) return;
  } else {
    // The stored daughters come before the finder's own part: they are read
    // into a scratch shape and dropped with it.
    YPointShape head(0, 0);
    head.Serialize(file, 0, version, 1);
    if (YGetError() >= 1000) return;
    *CastToFrame() = *head.CastToFrame();
    if (head.GetName()) {
      SetName(head.GetName());
      if (YGetError() >= 1000) return;
    } else {
      delete[] m_pszName;
      m_pszName = nullptr;
    }
    SetDraggingMode(head.GetDraggingMode());
    const std::uint32_t own = INS_ALLOCATED | INS_INDEXED | INS_2D_ARRAY;
    m_un32Flags = (head.GetFlags() & ~own) | (m_un32Flags & own);
    InvalidateWorld();
  }
  unsigned char buf[88];
  if (std::fread(buf, 1, sizeof buf, f) != sizeof buf) {
    YSetError(1103);
    return;
  }
  Fields d{};
  const unsigned char* at = buf;
  Each(d, [&](auto& x) { Get(at, x); });
  YImageBW8 image, dontCare;
  YOk();
  image.Serialize(file, 0, 1);
  if (YGetError() >= 1000) return;
  std::int32_t hasDontCare = 0;
  if (!YReadI32(f, hasDontCare)) {
    YSetError(1103);
    return;
  }
  if (hasDontCare) {
    dontCare.Serialize(file, 0, 1);
    if (YGetError() >= 1000) return;
  }
  // A placement outside the stored image, a don't-care image of another
  // size, or a setting that is not a finite number, is no model.
  const int iw = image.GetWidth(), ih = image.GetHeight();
  bool finite = true;
  Each(d, [&](auto& x) {
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(x)>, float>) finite = finite && std::isfinite(x);
  });
  if (!finite || d.width < 1 || d.height < 1 || d.orgX < 0 || d.orgY < 0 || d.orgX > iw - d.width ||
      d.orgY > ih - d.height || (hasDontCare && (dontCare.GetWidth() != iw || dontCare.GetHeight() != ih))) {
    YSetError(1105);
    return;
  }
  m_AngleBias = d.angleBias;
  m_AngleTolerance = d.angleTolerance;
  m_ScaleBias = d.scaleBias;
  m_ScaleTolerance = d.scaleTolerance;
  m_Interpolate = d.interpolate;
  m_ContrastMode = static_cast<FND_CONTRAST_MODE>(d.contrast);
  m_MaxInstances = static_cast<unsigned>(d.maxInstances);
  m_MinScore = d.minScore;
  m_CoarseStage = static_cast<unsigned>(d.coarse);
  m_FineStage = static_cast<unsigned>(d.fine);
  m_MinFeaturePoints = static_cast<unsigned>(d.minPoints);
  m_MaxFeaturePoints = static_cast<unsigned>(d.maxPoints);
  m_StrongMaxima = d.strong;
  m_ScoreFactor = d.scoreFactor;
  m_FeatureSelection = static_cast<FND_FEATURE_SELECTION>(d.selection);
  YROIBW8 pattern(&image, d.orgX, d.orgY, d.width, d.height);
  Learn(&pattern, hasDontCare ? &dontCare : nullptr);
  const bool learnt = m_State == 2;
  const int code = YGetError();
  SetCenter(d.centerX, d.centerY);
  m_Positions.Empty();
  m_Current = -1;
  // A model that does not learn again is not marked learnt.
  m_State = learnt ? 2 : -1;
  if (code) YSetError(code);
}

YShape* YFind::NewForLoad() { return new (std::nothrow) YFind; }

void YFind::Save(const char* path, int withDaughters) { YShape::Save(path, withDaughters); }

void YFind::Load(const char* path, int withDaughters) { YShape::Load(path, withDaughters); }
