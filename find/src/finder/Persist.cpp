// The finder's model body inside a shape file, and the file itself.
#include <cstdio>
#include <cstring>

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
  (void)flags;
  auto* f = static_cast<std::FILE*>(file);
  if (saving) {
    const unsigned char v = 1;
    if (std::fwrite(&v, 1, 1, f) != 1) return;
    if (m_State != 2) {
      YSetError(6000);
      return;
    }
    m_Frame.Serialize(file, 1, version);
    if (YGetError() >= 1000) return;
    Fields d{m_CenterX, m_CenterY, m_PatternOrgX, m_PatternOrgY, m_PatternWidth, m_PatternHeight, m_AngleBias,
             m_AngleTolerance, m_ScaleBias, m_ScaleTolerance, m_Interpolate, m_ContrastMode,
             static_cast<std::int32_t>(m_MaxInstances), m_MinScore, static_cast<std::int32_t>(m_CoarseStage),
             static_cast<std::int32_t>(m_FineStage), static_cast<std::int32_t>(m_MinFeaturePoints),
             static_cast<std::int32_t>(m_MaxFeaturePoints), m_StrongMaxima, m_ScoreFactor, m_FeatureSelection,
             m_State};
    unsigned char buf[88];
    unsigned char* at = buf;
    Each(d, [&](auto& x) { Put(at, x); });
    if (std::fwrite(buf, 1, sizeof buf, f) != sizeof buf) return;
    m_SourceImage.Serialize(file, 1, 1);
    if (YGetError() >= 1000) return;
    if (!YWriteI32(f, m_HasDontCare)) return;
    if (m_HasDontCare) m_SourceDontCare.Serialize(file, 1, 1);
    return;
  }
  // Loading reads the whole body before anything of the finder changes.
  unsigned char v = 0;
  if (std::fread(&v, 1, 1, f) != 1) {
    YSetError(1103);
    return;
  }
  if (v > 1) {
    YSetError(12010);
    return;
  }
  YFrame frame = m_Frame;
  frame.Serialize(file, 0, version);
  if (YGetError() >= 1000) return;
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
  // A placement outside the stored image, or a don't-care image of another
  // size, is no model.
  const int iw = image.GetWidth(), ih = image.GetHeight();
  if (d.width < 1 || d.height < 1 || d.orgX < 0 || d.orgY < 0 || d.orgX > iw - d.width || d.orgY > ih - d.height ||
      (hasDontCare && (dontCare.GetWidth() != iw || dontCare.GetHeight() != ih))) {
    YSetError(1105);
    return;
  }
  m_Frame = frame;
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

void YFind::Save(const char* path, int withDaughters) {
  YOk();
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) {
    YSetError(1102);
    YTraceError("YShape::Save");
    return;
  }
  unsigned char head[8];
  YPutU32(head, GetSignature());
  YPutU32(head + 4, static_cast<std::uint32_t>(GetType()));
  if (std::fwrite(head, 1, 8, f) == 8) Serialize(f, 1, 1, withDaughters);
  else YSetError(1104);
  if (std::fclose(f) != 0 && YGetError() == 0) YSetError(1106);
  if (YGetError() != 0) YTraceError("YShape::Save");
}

void YFind::Load(const char* path, int withDaughters) {
  YOk();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    YSetError(1102);
    YTraceError("YShape::Load");
    return;
  }
  unsigned char head[8];
  if (std::fread(head, 1, 8, f) != 8) YSetError(1103);
  else if (YGetU32(head) != GetSignature()) YSetError(1105);
  else if (YGetU32(head + 4) != static_cast<std::uint32_t>(GetType())) YSetError(32767);
  else Serialize(f, 0, 1, withDaughters);
  if (std::fclose(f) != 0 && YGetError() == 0) YSetError(1106);
  if (YGetError() != 0) YTraceError("YShape::Load");
}
