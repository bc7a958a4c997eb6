// The template file: header, settings, learnt grey levels, texts with their
// characters and contours, and the learn image. A file is read whole into a
// scratch model first, so a file that fails leaves this model as it was.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "YOCV.h"
#include "verifier/FieldIo.h"
#include "verifier/Rating.h"

using lumarix::ocv::FieldIo;

namespace {
// Save writes this type and version into the header, and Load refuses another type or a higher
// version. A new version also needs its own branch in Serialize and, in Load, defaults for files
// that lack the new fields.
constexpr unsigned char kVerifierType = 0x10;
constexpr unsigned char kVerifierVersion = 7;
}  // namespace

// One routine serves both directions, so the order of the calls is the file format itself. FieldIo
// goes quiet after the first short transfer, which is why one check after the whole list is
// enough. A read that fails midway has already changed some members, so Load runs it on a scratch
// model.
void YOCV::Serialize(void* file, int save, unsigned int version) {
  auto* f = static_cast<std::FILE*>(file);
  if (!f) {
    YSetError(1102);
    return;
  }
  FieldIo io(f, save != 0);
  // Each version puts a different set of fields ahead of the common block. Versions 3 and 4 hold
  // just the two location score flags, and versions below 3 start directly with the common block.
  if (version == 7) {
    io.F32(m_f32TemplateContrast).F32(m_f32ContrastTolerance).I32(m_bAccurateTextsLocationScores);
    io.U32(m_un32LearnHeight).U32(m_un32LearnWidth).I32(m_bNormalizeLocationScore).I32(m_bReduceLocationScore);
  } else if (version == 6) {
    io.F32(m_f32TemplateContrast).F32(m_f32ContrastTolerance);
    // Version 6 does not hold the learning size, so the model must already have one. Load copies
    // its own size into the scratch model beforehand, and 0xFFFFFFFF there means nothing has been
    // learnt yet.
    if (io.ok() && (m_un32LearnHeight == 0xFFFFFFFFu || m_un32LearnWidth == 0xFFFFFFFFu)) {
      YSetError(11002);
      return;
    }
  } else if (version == 5) {
    io.I32(m_bAccurateTextsLocationScores).U32(m_un32LearnHeight).U32(m_un32LearnWidth);
    io.I32(m_bNormalizeLocationScore).I32(m_bReduceLocationScore);
  } else if (version >= 3) {
    io.I32(m_bNormalizeLocationScore).I32(m_bReduceLocationScore);
  }
  io.U32(m_un32UsedQualityIndicators).I32(m_bResampleChars).Enum(m_eLocationMode);
  io.F32(m_f32Reserved1).F32(m_f32Reserved2).U8(m_un8TemplateThreshold);
  io.F32(m_f32TemplateBackground).F32(m_f32TemplateForeground);
  if (!io.ok()) {
    YSetError(save ? 1104 : 1103);
    return;
  }
  // Clears any pending code, so that the test after the texts sees only an error they raised
  // themselves.
  YOk();
  m_Texts.Serialize(f, save, version);
  if (YGetError()) return;
  m_LearnImage.Serialize(f, save, version);
}

void YOCV::Save(const char* path) {
  YOk();
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) {
    YSetError(1102);
    YTraceError("YOCV::Save");
    return;
  }
  // Keeps the first failure. Later steps may change the global code, so it is set again from here
  // once the file is closed.
  Y_ERRORS e = 0;
  if (!YWriteObjectHeader(f, kVerifierType, kVerifierVersion)) {
    e = 1104;
  } else {
    YOk();
    Serialize(f, 1, kVerifierVersion);
    e = YGetError();
  }
  // Buffered bytes may reach the disk only on closing, so a full disk can show up here first. An
  // earlier error takes precedence.
  if (std::fclose(f) != 0 && !e) e = 1106;
  if (e) {
    YSetError(e);
    YTraceError("YOCV::Save");
  }
}

void YOCV::Load(const char* path) {
  YOk();
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) {
    YSetError(1102);
    YTraceError("YOCV::Load");
    return;
  }
  // The header is four bytes: a fixed mark, the type, the version and the exclusive or of those
  // three. For version 7 that is 0x59, 0x10, 0x07 and 0x4E.
  unsigned char h[4];
  Y_ERRORS e = 0;
  if (std::fread(h, 1, 4, f) != 4) e = 1103;
  else if (h[0] != 0x59 || h[3] != (h[0] ^ h[1] ^ h[2])) e = 1105;
  else if (h[1] != kVerifierType) e = 11001;
  else if (h[2] > kVerifierVersion) e = 11002;
  const unsigned version = h[2];
  YOCV scratch;
  if (!e) {
    // What the file does not hold keeps this model's values.
    scratch.m_un32LearnWidth = m_un32LearnWidth;
    // A version 6 file holds neither these sizes nor the three location flags, and no later step
    // gives them defaults, so for such a file the values copied here are the ones that remain.
    scratch.m_un32LearnHeight = m_un32LearnHeight;
    scratch.m_bAccurateTextsLocationScores = m_bAccurateTextsLocationScores;
    scratch.m_bNormalizeLocationScore = m_bNormalizeLocationScore;
    scratch.m_bReduceLocationScore = m_bReduceLocationScore;
    scratch.m_f32TemplateContrast = m_f32TemplateContrast;
    scratch.m_f32ContrastTolerance = m_f32ContrastTolerance;
    YOk();
    scratch.Serialize(f, 0, version);
    e = YGetError();
    // Every inspection rates the characters' windows pixel by pixel: a file
    // may not ask for more of them than any real model holds.
    if (!e && lumarix::ocv::RatedPixels(scratch.m_Texts) > lumarix::ocv::kMaxRatedPixels) e = 1105;
  }
  if (std::fclose(f) != 0 && !e) e = 1106;
  if (e) {
    YSetError(e);
    YTraceError("YOCV::Load");
    return;
  }
  // Older files: the fields they lack take their defaults.
  if (version <= 2) {
    // These flags came from this model through the copy above. Files this old are given fixed
    // values instead, so the result does not depend on what was loaded before.
    scratch.m_bNormalizeLocationScore = 0;
    scratch.m_bReduceLocationScore = 0;
  }
  if (version <= 4) {
    scratch.m_bAccurateTextsLocationScores = 0;
    float minX = FLT_MAX, minY = FLT_MAX, maxX = 1.1754944e-38f, maxY = 1.1754944e-38f;
    for (unsigned t = 0; t < scratch.m_Texts.GetNumElements(); ++t) {
      // The window grows to the union of the text boxes, each taken as its centre plus and minus
      // its half size.
      const YOCVText& text = scratch.m_Texts.GetDataPtr()[t];
      minX = std::min(minX, text.m_f32SampleCenterX - text.m_f32HalfWidth);
      minY = std::min(minY, text.m_f32SampleCenterY - text.m_f32HalfHeight);
      maxX = std::max(maxX, text.m_f32SampleCenterX + text.m_f32HalfWidth);
      maxY = std::max(maxY, text.m_f32SampleCenterY + text.m_f32HalfHeight);
    }
    // Without texts there is nothing to size the learning window from: the
    // learn image gives it.
    if (scratch.m_Texts.GetNumElements() == 0 || !(maxX - minX + 1 < 4294967296.0f) ||
        !(maxY - minY + 1 < 4294967296.0f)) {
      // The comparisons are negated so that a NaN extent also ends up here and not in the integer
      // conversion below.
      scratch.m_un32LearnWidth = static_cast<std::uint32_t>(scratch.m_LearnImage.GetWidth());
      scratch.m_un32LearnHeight = static_cast<std::uint32_t>(scratch.m_LearnImage.GetHeight());
    } else {
      // The extent counts both end pixels and is then cut to whole pixels: from -40 to 39.5 gives
      // 80.5, stored as 80. Going through 64 bits holds every value the check above lets through.
      scratch.m_un32LearnWidth = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxX - minX + 1));
      scratch.m_un32LearnHeight = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxY - minY + 1));
    }
  }
  if (version <= 5) {
    scratch.m_f32TemplateContrast = 1.0f;
    scratch.m_f32ContrastTolerance = 0.1f;
  }
  // Commit.
  m_f32TemplateContrast = scratch.m_f32TemplateContrast;
  // All failure returns lie above, so the model changes only from a complete file. A member added
  // to Serialize must be copied here too, or it would be read and then lost with the scratch
  // model.
  m_f32ContrastTolerance = scratch.m_f32ContrastTolerance;
  m_bAccurateTextsLocationScores = scratch.m_bAccurateTextsLocationScores;
  m_un32LearnHeight = scratch.m_un32LearnHeight;
  m_un32LearnWidth = scratch.m_un32LearnWidth;
  m_bNormalizeLocationScore = scratch.m_bNormalizeLocationScore;
  m_bReduceLocationScore = scratch.m_bReduceLocationScore;
  m_un32UsedQualityIndicators = scratch.m_un32UsedQualityIndicators;
  m_bResampleChars = scratch.m_bResampleChars;
  m_eLocationMode = scratch.m_eLocationMode;
  m_f32Reserved1 = scratch.m_f32Reserved1;
  m_f32Reserved2 = scratch.m_f32Reserved2;
  m_un8TemplateThreshold = scratch.m_un8TemplateThreshold;
  m_f32TemplateBackground = scratch.m_f32TemplateBackground;
  m_f32TemplateForeground = scratch.m_f32TemplateForeground;
  m_Texts = scratch.m_Texts;
  // The image is sized first because the copy writes into existing pixels. An empty learn image is
  // only sized, not copied.
  m_LearnImage.SetSize(scratch.m_LearnImage.GetWidth(), scratch.m_LearnImage.GetHeight());
  if (m_LearnImage.GetWidth() > 0 && m_LearnImage.GetHeight() > 0)
    ImgOper(IMG_COPY, &scratch.m_LearnImage, &m_LearnImage);
  YOk();
  // Statistics gathered so far belong to the template just replaced.
  ClearStatistics();
}
