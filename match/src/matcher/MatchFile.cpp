// Model files: the settings and the learnt pattern (level 0), from which
// loading rebuilds the pattern pyramid. A body that cannot be read whole
// leaves the matcher as it was.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <numbers>

#include "YMatch.h"
#include "core/Frame.h"

using namespace lumarix;

namespace {

constexpr unsigned char kNewestVersion = 2;

// Angles are kept in degrees in the file, whatever the unit of the process
// that wrote or reads it. Converted in double straight between the unit and
// degrees, so that a degree value passes unchanged.
double DegreesPerUnit() {
  switch (YGetAngleUnit()) {
    case Y_ANGLE_UNIT_REVOLUTIONS: return 360.0;
    case Y_ANGLE_UNIT_RADIANS: return 180.0 / std::numbers::pi;
    case Y_ANGLE_UNIT_GRADES: return 0.9;
    default: return 1.0;
  }
}
float ToFileAngle(float angle) {
  if (YGetAngleUnit() == Y_ANGLE_UNIT_DEGREES) return angle;
  return static_cast<float>(double{angle} * DegreesPerUnit());
}
float FromFileAngle(float degrees) {
  if (YGetAngleUnit() == Y_ANGLE_UNIT_DEGREES) return degrees;
  return static_cast<float>(double{degrees} / DegreesPerUnit());
}

struct Fields {
  std::uint32_t v[18];
};
enum Field {
  kPixelHeight,
  kPixelWidth,
  kFinalReduction,
  kMinReducedArea,
  kPlanes,
  kInterpolate,
  kMaxAngle,
  kMinAngle,
  kIsotropic,
  kMaxScaleX,
  kMinScaleX,
  kMaxScaleY,
  kMinScaleY,
  kMaxInitial,
  kMaxPositions,
  kCorrelation,
  kDontCare,
  kContrast,
};

std::uint32_t F32(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float AsF32(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Reads a stored pattern image body (width, height, rows padded to 4 bytes)
// into `image`. The sizes are checked before anything is allocated: a
// pattern above 65536 pixels can never be learnt (6001).
template <class T>
Y_ERRORS ReadPatternImage(std::FILE* f, YImage<T>& image) {
  std::int32_t w, h;
  if (!YReadI32(f, w) || !YReadI32(f, h)) return 1103;
  if (w < 0 || h < 0) return 1105;
  if (std::int64_t{w} * h > 65536) return 6001;
  if (w == 0 || h == 0) {
    // No pixels, however many empty rows are claimed; learning refuses it.
    image.SetSize(0, 0);
    return 0;
  }
  const std::int64_t pixelBytes = std::int64_t{w} * sizeof(T);
  const std::int64_t rowBytes = (pixelBytes + 3) / 4 * 4;
  const std::int64_t remaining = YStreamBytesRemaining(f);
  if (remaining >= 0 && remaining < rowBytes * h) return 1103;
  image.SetSize(w, h);
  if (image.GetWidth() != w || image.GetHeight() != h) return 1303;
  unsigned char pad[4];
  for (int y = 0; y < h; ++y) {
    if (std::fread(image.GetImagePtr(0, y), 1, static_cast<std::size_t>(pixelBytes), f) !=
            static_cast<std::size_t>(pixelBytes) ||
        std::fread(pad, 1, static_cast<std::size_t>(rowBytes - pixelBytes), f) !=
            static_cast<std::size_t>(rowBytes - pixelBytes))
      return 1103;
  }
  return 0;
}

}  // namespace

void YMatch::Serialize(void* file, int save, unsigned version) {
  auto* f = static_cast<std::FILE*>(file);
  const unsigned count = version > 1 ? 18 : 17;
  if (save) {
    Fields x{};
    x.v[kPixelHeight] = F32(m_PixelHeight);
    x.v[kPixelWidth] = F32(m_PixelWidth);
    x.v[kFinalReduction] = m_FinalReduction;
    x.v[kMinReducedArea] = m_MinReducedArea;
    // The learnt pattern is level 0 (kept even when don't-care trimming left
    // no level to search).
    const bool pattern = (m_LearntPlanes == 1 || m_LearntPlanes == 3) && m_PatternLevels[0] &&
                         m_PatternLevels[0]->GetGenericImagePtr(0, 0);
    x.v[kPlanes] = pattern ? m_LearntPlanes : 0;
    x.v[kInterpolate] = static_cast<std::uint32_t>(m_Interpolate);
    x.v[kMaxAngle] = F32(ToFileAngle(m_MaxAngle));
    x.v[kMinAngle] = F32(ToFileAngle(m_MinAngle));
    x.v[kIsotropic] = static_cast<std::uint32_t>(m_IsotropicScale);
    x.v[kMaxScaleX] = F32(m_MaxScaleX);
    x.v[kMinScaleX] = F32(m_MinScaleX);
    x.v[kMaxScaleY] = F32(m_MaxScaleY);
    x.v[kMinScaleY] = F32(m_MinScaleY);
    x.v[kMaxInitial] = m_MaxInitialPositions;
    x.v[kMaxPositions] = m_MaxPositions;
    x.v[kCorrelation] = static_cast<std::uint32_t>(m_CorrelationMode);
    x.v[kDontCare] = m_DontCareThreshold;
    x.v[kContrast] = static_cast<std::uint32_t>(m_ContrastMode);
    unsigned char bytes[18 * 4];
    for (unsigned i = 0; i < count; ++i) YPutU32(bytes + 4 * i, x.v[i]);
    if (std::fwrite(bytes, 1, 4 * count, f) != 4 * count) {
      YSetError(1104);
      return;
    }
    if (x.v[kPlanes] == 1 || x.v[kPlanes] == 3) m_PatternLevels[0]->Serialize(f, 1, 1);
    return;
  }

  // Reading: every field, then the pattern, then the rebuilt pyramid, before
  // anything of this matcher changes.
  unsigned char bytes[18 * 4];
  if (std::fread(bytes, 1, 4 * count, f) != 4 * count) {
    YSetError(1103);
    return;
  }
  Fields x{};
  for (unsigned i = 0; i < count; ++i) x.v[i] = YGetU32(bytes + 4 * i);
  const std::uint32_t planes = x.v[kPlanes];
  if (planes != 0 && planes != 1 && planes != 3) {
    YSetError(1105);
    return;
  }
  // The rebuilt pyramid is learnt by a matcher of its own; destroying a
  // matcher clears the error code, so a failure is set again after it.
  auto rebuilt = std::make_unique<YMatch>();
  auto fail = [&rebuilt] {
    const Y_ERRORS code = YGetError();
    rebuilt.reset();
    YSetError(code);
  };
  if (planes != 0) {
    rebuilt->m_MinReducedArea = x.v[kMinReducedArea];
    rebuilt->m_DontCareThreshold = x.v[kDontCare] > 255 ? 255 : x.v[kDontCare];
    YImageBW8 grey;
    YImageC24 colour;
    YOk();
    const Y_ERRORS read = planes == 1 ? ReadPatternImage(f, grey) : ReadPatternImage(f, colour);
    if (read != 0) {
      YSetError(read);
      return fail();
    }
    YOk();
    if (planes == 1) rebuilt->LearnPattern(&grey);
    else rebuilt->LearnPattern(&colour);
    if (YGetError() >= 1000) return fail();
  }
  m_PixelHeight = AsF32(x.v[kPixelHeight]);
  m_PixelWidth = AsF32(x.v[kPixelWidth]);
  m_FinalReduction = x.v[kFinalReduction];
  m_MinReducedArea = x.v[kMinReducedArea];
  m_Interpolate = static_cast<std::int32_t>(x.v[kInterpolate]);
  m_MaxAngle = FromFileAngle(AsF32(x.v[kMaxAngle]));
  m_MinAngle = FromFileAngle(AsF32(x.v[kMinAngle]));
  m_IsotropicScale = static_cast<std::int32_t>(x.v[kIsotropic]);
  m_MaxScaleX = AsF32(x.v[kMaxScaleX]);
  m_MinScaleX = AsF32(x.v[kMinScaleX]);
  m_MaxScaleY = AsF32(x.v[kMaxScaleY]);
  m_MinScaleY = AsF32(x.v[kMinScaleY]);
  m_MaxInitialPositions = x.v[kMaxInitial];
  // The last search's results stay (only the two position limits' setters
  // discard them).
  m_MaxPositions = x.v[kMaxPositions];
  m_CorrelationMode = static_cast<Y_CORRELATION_MODE>(x.v[kCorrelation]);
  // A threshold above 255 would make every pixel don't care: the largest
  // the setter accepts.
  m_DontCareThreshold = x.v[kDontCare] > 255 ? 255 : x.v[kDontCare];
  m_ContrastMode = version > 1 ? static_cast<MCH_CONTRAST_MODE>(x.v[kContrast]) : MCH_CONTRAST_NORMAL;
  if (planes == 0) {
    m_NumReductions = 0;
    m_LearntPlanes = 0;
    return;
  }
  // Take over the rebuilt pyramid; the old levels go with `rebuilt`.
  for (unsigned i = 0; i < kMaxLevels; ++i) std::swap(m_PatternLevels[i], rebuilt->m_PatternLevels[i]);
  if (m_LearntPlanes != planes) {
    for (unsigned i = 1; i < kMaxLevels; ++i) std::swap(m_ImageLevels[i], rebuilt->m_ImageLevels[i]);
    m_ImageLevels[0] = nullptr;
  }
  m_LearntPlanes = planes;
  m_NumReductions = rebuilt->m_NumReductions;
  rebuilt.reset();
  YOk();
}

void YMatch::Save(const char* path) {
  const char* trace = "YMatch::Save";
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) {
    core::Fail(1102, trace);
    return;
  }
  if (!YWriteObjectHeader(f, Y_OBJECT_MATCH, kNewestVersion)) {
    std::fclose(f);
    core::Fail(1104, trace);
    return;
  }
  YOk();
  Serialize(f, 1, kNewestVersion);
  if (YGetError() >= 1000) {
    std::fclose(f);
    YTraceError(trace);
    return;
  }
  if (std::fclose(f) != 0) core::Fail(1106, trace);
}

void YMatch::Load(const char* path) {
  const char* trace = "YMatch::Load";
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    core::Fail(1102, trace);
    return;
  }
  YObjectFileHeader header;
  Y_ERRORS code = 0;
  if (!YReadObjectHeader(f, header)) code = 1103;
  else if (!header.IsWellFormed()) code = 1105;
  else if (header.Code() != Y_OBJECT_MATCH) code = 6004;
  else if (header.Version() > kNewestVersion) code = 6005;
  if (code != 0) {
    std::fclose(f);
    core::Fail(code, trace);
    return;
  }
  YOk();
  Serialize(f, 0, header.Version());
  if (YGetError() >= 1000) {
    std::fclose(f);
    YTraceError(trace);
    return;
  }
  if (std::fclose(f) != 0) core::Fail(1106, trace);
}
