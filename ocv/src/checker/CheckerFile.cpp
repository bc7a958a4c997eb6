// Checker files: the object header, then the settings, the learning state,
// both matchers, the six region placements and the four statistic images.
// A file is first read whole into a scratch checker: one that fails leaves
// this checker as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "YOCV.h"
#include "YVectorTemplate.h"
#include "core/Frame.h"

using lumarix::core::OpFrame;

namespace {

constexpr unsigned char kType = 0x21;
constexpr unsigned char kVersion = 1;
// Registration takes the best position of each matcher: a file may ask its
// matchers for a few more, not for a table of millions searched and sorted
// at every registration.
constexpr unsigned kMaxMatcherPositions = 4096;

bool Field(std::FILE* f, int save, std::uint32_t& v) {
  if (save) return YWriteI32(f, static_cast<std::int32_t>(v));
  std::int32_t s;
  if (!YReadI32(f, s)) return false;
  v = static_cast<std::uint32_t>(s);
  return true;
}
bool Field(std::FILE* f, int save, float& v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  if (!Field(f, save, u)) return false;
  if (!save) std::memcpy(&v, &u, 4);
  return true;
}
bool Field(std::FILE* f, int save, std::int32_t& v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  if (!Field(f, save, u)) return false;
  v = static_cast<std::int32_t>(u);
  return true;
}

}  // namespace

void YChecker::Serialize(void* file, int save, unsigned version) {
  auto* f = static_cast<std::FILE*>(file);
  std::int32_t normalize = m_eNormalize;
  bool ok = Field(f, save, m_f32ZoomX) && Field(f, save, m_f32ZoomY) && Field(f, save, m_f32PanX) &&
            Field(f, save, m_f32PanY) && Field(f, save, m_f32Average) && Field(f, save, m_f32Deviation) &&
            Field(f, save, m_f32LightGray) && Field(f, save, m_f32DarkGray) && Field(f, save, normalize) &&
            Field(f, save, m_f32RelativeTolerance) && Field(f, save, m_un32DegreesOfFreedom) &&
            Field(f, save, m_un32ToleranceX) && Field(f, save, m_un32ToleranceY) &&
            Field(f, save, m_un32NumAverageSamples) && Field(f, save, m_un32NumDeviationSamples) &&
            Field(f, save, m_un32LearningState);
  if (!ok) {
    YSetError(save ? 1104 : 1103);
    return;
  }
  m_eNormalize = static_cast<OCV_NORMALIZATION_MODE>(normalize);
  YOk();
  m_Matcher1.Serialize(f, save, 1);
  if (YGetError()) return;
  YOk();
  m_Matcher2.Serialize(f, save, 1);
  if (YGetError()) return;
  for (YGenericROI* part : std::initializer_list<YGenericROI*>{
           &m_PatternRoi1, &m_PatternRoi2, &m_SearchRoi1, &m_SearchRoi2, &m_InspectionRoi, &m_InsetRoi, &m_SumImage,
           &m_SquareSumImage, &m_LowImage, &m_HighImage}) {
    YOk();
    part->Serialize(f, save, 1);
    if (YGetError()) return;
  }
  (void)version;
}

void YChecker::Save(const char* path) {
  OpFrame op("YChecker::Save");
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!op.Check(f != nullptr, 1102)) return;
  if (!YWriteObjectHeader(f, kType, kVersion)) {
    std::fclose(f);
    op.Fail(1104);
    return;
  }
  Serialize(f, 1, kVersion);
  const Y_ERRORS e = YGetError();
  if (std::fclose(f) != 0 && !e) {
    op.Fail(1106);
    return;
  }
  if (e) op.Fail(e);
}

void YChecker::Load(const char* path) {
  OpFrame op("YChecker::Load");
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!op.Check(f != nullptr, 1102)) return;
  unsigned char h[4];
  Y_ERRORS e = 0;
  if (std::fread(h, 1, 4, f) != 4) e = 1103;
  else if (h[0] != 'Y' || h[3] != (h[0] ^ h[1] ^ h[2])) e = 1105;
  else if (h[1] != kType) e = 11004;
  else if (h[2] > kVersion) e = 11005;
  if (!e) {
    // A dry run into a scratch checker laid out on the same source; only a
    // body that reads whole is then read into this checker.
    YChecker scratch;
    scratch.Attach(m_pSrcImage);
    YOk();
    scratch.Serialize(f, 0, h[2]);
    e = YGetError();
    if (!e && (scratch.m_Matcher1.GetMaxPositions() > kMaxMatcherPositions ||
               scratch.m_Matcher2.GetMaxPositions() > kMaxMatcherPositions))
      e = 1105;
    if (!e && std::fseek(f, 4, SEEK_SET) != 0) e = 1103;
    if (!e) {
      YOk();
      Serialize(f, 0, h[2]);
      e = YGetError();
    }
  }
  if (std::fclose(f) != 0 && !e) e = 1106;
  if (e) op.Fail(e);
}
