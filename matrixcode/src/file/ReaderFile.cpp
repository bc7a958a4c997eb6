// The reader file: a 4-byte object header (59 10 version xor) and up to 25
// little-endian 32-bit fields. Loading reads the whole body into a copy of
// the settings and commits it only once every field of the version is in.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "YMatrixCode.h"
#include "ecc/Symbols.h"

namespace {

// The member order is the file format: ToLittle and FromLittle treat the struct as 25 words in a
// row. Each version's body is a prefix of it, so version 0 ends at skewCount (16 fields), 2 at
// scaleCount (20), 3 at improveConnexity (21) and 4 at maxGrowth. New fields can go at the end
// only.
struct Settings {
  std::int32_t contrast, family, locationMode, readingMode, size;
  float cellFilling, pitchY, pitchX, skewBias, skewStep, skewTolerance;
  std::uint32_t locationThreshold, refinementPasses, readingThreshold, marginWidth, skewCount;
  float scaleBias, scaleStep, scaleTolerance;
  std::uint32_t scaleCount;
  std::int32_t improveConnexity, checkPrintQuality;
  float minGrowth, nominalGrowth, maxGrowth;
};
// Padding would shift the words that memcpy moves to and from the struct.
static_assert(sizeof(Settings) == 100, "25 fields of 4 bytes");

// Bytes of the body present in each version (0 and 1 alike).
constexpr long kBodyBytes[5] = {64, 64, 80, 84, 100};

// Shifting out each word's bytes makes the file independent of the host's byte order: 1.0f, the
// word 3F800000, is stored as 00 00 80 3F.
void ToLittle(const Settings& s, unsigned char* out) {
  std::uint32_t words[25];
  std::memcpy(words, &s, sizeof words);
  for (int i = 0; i < 25; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
}

// Replaces only the first bytes / 4 fields. The words start as a copy of s, so the fields an older
// version lacks keep their value until Load sets their defaults.
void FromLittle(const unsigned char* in, long bytes, Settings& s) {
  std::uint32_t words[25];
  std::memcpy(words, &s, sizeof words);
  for (long i = 0; i < bytes / 4; ++i)
    words[i] = static_cast<std::uint32_t>(in[4 * i]) | (static_cast<std::uint32_t>(in[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(in[4 * i + 2]) << 16) | (static_cast<std::uint32_t>(in[4 * i + 3]) << 24);
  std::memcpy(&s, words, sizeof words);
}

}  // namespace

struct MatrixCodeFile {
  // Positional initialisation: the order here has to follow Settings exactly, as two swapped
  // members of the same type would still compile.
  static Settings Get(YMatrixCode& m) {
    return {m.m_eContrast,
            m.m_eEccFamily,
            m.m_eLocationThresholdMode,
            m.m_eReadingThresholdMode,
            m.m_eSymbolSize,
            m.m_f32CellFilling,
            m.m_f32CellPitchY,
            m.m_f32CellPitchX,
            m.m_f32SkewBias,
            m.m_f32SkewStep,
            m.m_f32SkewTolerance,
            m.m_un32LocationThreshold,
            m.m_un32RefinementPasses,
            m.m_un32ReadingThreshold,
            m.m_un32MarginWidth,
            m.m_un32SkewCount,
            m.m_f32ScaleBias,
            m.m_f32ScaleStep,
            m.m_f32ScaleTolerance,
            m.m_un32ScaleCount,
            m.m_n32ImproveConnexity,
            m.m_n32CheckPrintQuality,
            m.m_f32MinimumPrintGrowth,
            m.m_f32NominalPrintGrowth,
            m.m_f32MaximumPrintGrowth};
  }
  static void Put(YMatrixCode& m, const Settings& s) {
    m.m_eContrast = static_cast<MXC_SYMBOL_CONTRAST>(s.contrast);
    m.m_eEccFamily = static_cast<MXC_ECC_FAMILY>(s.family);
    m.m_eLocationThresholdMode = static_cast<MXC_THRESHOLD_MODES>(s.locationMode);
    m.m_eReadingThresholdMode = static_cast<MXC_THRESHOLD_MODES>(s.readingMode);
    m.m_f32CellFilling = s.cellFilling;
    m.m_f32CellPitchY = s.pitchY;
    m.m_f32CellPitchX = s.pitchX;
    m.m_f32SkewBias = s.skewBias;
    m.m_f32SkewStep = s.skewStep;
    m.m_f32SkewTolerance = s.skewTolerance;
    m.m_un32LocationThreshold = s.locationThreshold;
    m.m_un32RefinementPasses = s.refinementPasses;
    m.m_un32ReadingThreshold = s.readingThreshold;
    m.m_un32MarginWidth = s.marginWidth;
    m.m_un32SkewCount = s.skewCount;
    m.m_f32ScaleBias = s.scaleBias;
    m.m_f32ScaleStep = s.scaleStep;
    m.m_f32ScaleTolerance = s.scaleTolerance;
    m.m_un32ScaleCount = s.scaleCount;
    m.m_n32ImproveConnexity = s.improveConnexity;
    m.m_n32CheckPrintQuality = s.checkPrintQuality;
    m.m_f32MinimumPrintGrowth = s.minGrowth;
    m.m_f32NominalPrintGrowth = s.nominalGrowth;
    m.m_f32MaximumPrintGrowth = s.maxGrowth;
    // The size goes through its setter, unlike the plain assignments above, and comes last.
    m.SetSymbolSize(static_cast<MXC_SYMBOL_SIZE>(s.size));
  }
};

// Writes the newest version, 4, whatever version was loaded before. A null path is reported like a
// file that can't be opened.
void YMatrixCode::Save(const char* path) {
  YOk();
  std::FILE* f = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) {
    YSetError(1102);
    YTraceError("YMatrixCode::Save");
    return;
  }
  // 4 header bytes and 100 of body; the check byte comes to 4D.
  unsigned char bytes[104] = {0x59, 0x10, 0x04, 0x59 ^ 0x10 ^ 0x04};
  ToLittle(MatrixCodeFile::Get(*this), bytes + 4);
  const bool written = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
  // Closed even after a short write. Buffered data may reach the disk only here, so the result
  // counts as well; a write error takes precedence.
  const bool closed = std::fclose(f) == 0;
  if (!written) YSetError(1104);
  else if (!closed) YSetError(1106);
  if (YFailure()) YTraceError("YMatrixCode::Save");
}

// No member is changed before Put on the last line, so each failure leaves the reader's settings
// as they were.
void YMatrixCode::Load(const char* path) {
  YOk();
  std::FILE* f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    YSetError(1102);
    YTraceError("YMatrixCode::Load");
    return;
  }
  // For failures while the file is still open: it closes the file, then reports.
  auto fail = [&](Y_ERRORS code) {
    std::fclose(f);
    YSetError(code);
    YTraceError("YMatrixCode::Load");
  };
  unsigned char head[4];
  if (std::fread(head, 1, 4, f) != 4) return fail(1103);
  // The check byte is tested before type and version, so a damaged header gives 1105 rather than a
  // misleading type or version error.
  if (head[0] != 0x59 || head[3] != (head[0] ^ head[1] ^ head[2])) return fail(1105);
  if (head[1] != 0x10) return fail(10015);
  // Also keeps the index into kBodyBytes, and with it the read into body, within bounds.
  if (head[2] > 4) return fail(10016);
  const long bodyBytes = kBodyBytes[head[2]];
  unsigned char body[100];
  if (static_cast<long>(std::fread(body, 1, static_cast<std::size_t>(bodyBytes), f)) != bodyBytes) return fail(1103);
  Settings s = MatrixCodeFile::Get(*this);
  FromLittle(body, bodyBytes, s);
  // These three steps build on each other: a version 1 file takes all of them, a version 3 file
  // only the last. Together with the body they set every field, so nothing of the current settings
  // survives.
  if (head[2] < 2) s.scaleBias = 1.0f, s.scaleStep = 0, s.scaleTolerance = 0, s.scaleCount = 1;
  if (head[2] < 3) s.improveConnexity = 1;
  if (head[2] < 4) s.checkPrintQuality = 0, s.minGrowth = 0, s.nominalGrowth = 1.0f, s.maxGrowth = 2.0f;
  // A size outside the table and the declared unknown values is not ours.
  if (s.size < -8 || s.size > 50 || s.size == -1) return fail(1105);
  if (s.size < 0) s.size = MXC_SIZE_UNKNOWN;
  // Reported without fail, which would close the file a second time.
  if (std::fclose(f) != 0) {
    YSetError(1106);
    YTraceError("YMatrixCode::Load");
    return;
  }
  MatrixCodeFile::Put(*this, s);
}
