// Font files: the settings, the pattern size and every pattern. Five
// versions are read, each known by its magic word; the newest is written.
// A file that cannot be read whole leaves the object as it was.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "YOCR.h"
#include "YVectorTemplate.h"
#include "core/Frame.h"
#include "model/Limits.h"

using lumarix::core::OpFrame;

namespace {

// Reads and writes the font file: a magic word, the settings, the pattern count, then the patterns
// one after another. The position of a magic word in this table gives its version, from 3 to 7,
// and the version decides which settings are present and how the cells are laid out. Loading fills
// a scratch object through the pattern reader and hands its contents over at the end; saving
// writes the fields in the order the newest version is read. A field added to one side must be
// added to the other at the same place.
constexpr std::uint32_t kMagic[] = {0xABCDEF03u, 0x4F435204u, 0x4F435222u, 0x4F435294u, 0x4F435212u};
constexpr std::uint32_t kNewestMagic = 0x4F435212u;

bool ReadU32(std::FILE* f, std::uint32_t& v) {
  std::int32_t s;
  if (!YReadI32(f, s)) return false;
  v = static_cast<std::uint32_t>(s);
  return true;
}
// The four bytes are copied as a bit pattern, with no numeric conversion, so a value written by
// WriteF32 comes back bit for bit.
bool ReadF32(std::FILE* f, float& v) {
  std::uint32_t u;
  if (!ReadU32(f, u)) return false;
  std::memcpy(&v, &u, 4);
  return true;
}
bool WriteF32(std::FILE* f, float v) {
  std::int32_t u;
  std::memcpy(&u, &v, 4);
  return YWriteI32(f, u);
}

// Closes the file on every way out of Save and Load, the early error returns included.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

// The grid size must be set and the bitmap allocated beforehand, since the number of cells comes
// from m_un32Size and not from the file. The record is read completely into locals first, so a
// short file leaves the pattern unchanged.
bool YOCRPattern::Read(std::FILE* file, int hasActualSize, int columnMajor) {
  std::int32_t code, cls;
  if (!YReadI32(file, code) || !YReadI32(file, cls)) return false;
  std::vector<unsigned char> cells(m_un32Size);
  if (m_un32Size && std::fread(cells.data(), 1, m_un32Size, file) != m_un32Size) return false;
  // Records without an actual size get 0 x 0, which makes Distance skip its aspect ratio
  // correction.
  std::int32_t aw = 0, ah = 0;
  if (hasActualSize && (!YReadI32(file, aw) || !YReadI32(file, ah))) return false;
  m_n32Code = code;
  m_un32Class = static_cast<std::uint32_t>(cls);
  // Older files store the cells column by column, and memory holds them row by row. In a 5 x 9
  // grid, file cell 10 is column 1, row 1, and goes to index 1 + 1 * 5 = 6.
  if (columnMajor) {
    for (unsigned c = 0; c < m_un32Width; ++c)
      for (unsigned r = 0; r < m_un32Height; ++r) m_pBitmap[c + r * m_un32Width] = cells[r + c * m_un32Height];
  } else if (m_un32Size) {
    std::memcpy(m_pBitmap, cells.data(), m_un32Size);
  }
  m_n32ActualWidth = aw;
  m_n32ActualHeight = ah;
  return true;
}

// Writes the newest record layout: code, class, cells by rows, then the actual size. The chain
// stops at the first write that fails.
bool YOCRPattern::Write(std::FILE* file) {
  return YWriteI32(file, m_n32Code) && YWriteI32(file, static_cast<std::int32_t>(m_un32Class)) &&
         (m_un32Size == 0 || std::fwrite(m_pBitmap, 1, m_un32Size, file) == m_un32Size) &&
         YWriteI32(file, m_n32ActualWidth) && YWriteI32(file, m_n32ActualHeight);
}

short YOCR::Save(const char* path) {
  OpFrame op("YOCR::Save");
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return YShortCode(op.Return(1102));
  FileCloser closer{f};
  // The order of this list is the file format; Load reads the same fields back in sequence.
  const std::int32_t fields[] = {static_cast<std::int32_t>(m_un32PatternWidth),
                                 static_cast<std::int32_t>(m_un32PatternHeight),
                                 m_eSegmentationMode,
                                 m_bCutLargeChars,
                                 m_bCompareAspectRatio,
                                 m_n32MinCharWidth,
                                 m_n32MaxCharWidth,
                                 m_n32MinCharHeight,
                                 m_n32MaxCharHeight,
                                 m_n32CharSpacing,
                                 m_n32NoiseArea,
                                 m_bRemoveNarrowOrFlat,
                                 m_bRemoveBorder,
                                 m_bDeskew};
  bool ok = YWriteI32(f, static_cast<std::int32_t>(kNewestMagic));
  // Once a write has failed, the remaining fields are skipped.
  for (std::int32_t v : fields) ok = ok && YWriteI32(f, v);
  ok = ok && WriteF32(f, m_f32RelativeSpacing) && YWriteI32(f, m_MatchingMode) && YWriteI32(f, m_eShiftingMode) &&
       YWriteI32(f, static_cast<std::int32_t>(m_un32ShiftXTolerance)) &&
       YWriteI32(f, static_cast<std::int32_t>(m_un32ShiftYTolerance)) && YWriteI32(f, m_eTextColor) &&
       YWriteI32(f, m_n32NumPatterns);
  for (int i = 0; ok && i < m_n32NumPatterns; ++i) ok = m_pPatterns[i].Write(f);
  if (!ok) return YShortCode(op.Return(1104));
  return 0;
}

short YOCR::Load(const char* path) {
  OpFrame op("YOCR::Load");
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return YShortCode(op.Return(1102));
  FileCloser closer{f};
  std::uint32_t magic;
  if (!ReadU32(f, magic)) return YShortCode(op.Return(1103));
  int version = 0;
  // The table index plus 3 is the version: a match at index 2 means version 5. No match leaves 0,
  // which is refused.
  for (int v = 0; v < 5; ++v)
    if (magic == kMagic[v]) version = v + 3;
  if (!version) return YShortCode(op.Return(1105));

  // Everything lands in a scratch object first and is taken over whole.
  YOCR t;
  // Starting values for what older versions do not store. Loading such a file sets those settings
  // to these values and does not keep the object's current ones; a version 3 font, for example,
  // has 5 x 9 patterns.
  std::uint32_t pw = 5, ph = 9;
  std::int32_t seg = 1, cut = 0, aspect = 0, narrow = 0, border = 0, deskew = 0;
  std::int32_t matching = 0, shifting = 1, color = 0, count = 0;
  std::uint32_t tx = 0, ty = 0;
  float spacing = 0.0f;
  bool ok = true;
  if (version >= 4) {
    ok = ReadU32(f, pw) && ReadU32(f, ph) && YReadI32(f, seg) && YReadI32(f, cut) && YReadI32(f, aspect);
  }
  ok = ok && YReadI32(f, t.m_n32MinCharWidth) && YReadI32(f, t.m_n32MaxCharWidth) &&
       YReadI32(f, t.m_n32MinCharHeight) && YReadI32(f, t.m_n32MaxCharHeight) && YReadI32(f, t.m_n32CharSpacing) &&
       YReadI32(f, t.m_n32NoiseArea);
  if (ok && version >= 5) ok = YReadI32(f, narrow);
  if (ok && version >= 6) ok = YReadI32(f, border) && YReadI32(f, deskew) && ReadF32(f, spacing);
  if (ok && version >= 7) ok = YReadI32(f, matching) && YReadI32(f, shifting) && ReadU32(f, tx) && ReadU32(f, ty);
  ok = ok && YReadI32(f, color) && YReadI32(f, count);
  if (!ok) return YShortCode(op.Return(1103));
  // The size is checked before it is used to compute the record length and to allocate grids.
  if (!lumarix::ocr::ValidPatternSize(pw, ph) || count < 0) return YShortCode(op.Return(1105));
  // The patterns claimed must all be in the file before any is allocated.
  const std::int64_t record = 8 + std::int64_t{pw} * ph + (version > 3 ? 8 : 0);
  // One version 7 record of a 5 x 9 font takes 8 + 45 + 8 = 61 bytes, so ten patterns need 610.
  // The product is 64-bit, so a huge count cannot wrap. A negative result skips this test, and a
  // short file is then caught by the pattern reads.
  const std::int64_t remaining = YStreamBytesRemaining(f);
  if (remaining >= 0 && remaining < record * count) return YShortCode(op.Return(1103));

  // AppendPattern sizes each new grid from these two fields, so they must be set before the loop.
  t.m_un32PatternWidth = pw;
  t.m_un32PatternHeight = ph;
  for (int i = 0; i < count; ++i) {
    if (Y_ERRORS e = t.AppendPattern()) return YShortCode(op.Return(e));
    if (!t.m_pPatterns[i].Read(f, version > 3, version < 7)) return YShortCode(op.Return(1103));
  }

  // No step from here on returns an error, so the object does not end up with half of a font.
  m_un32PatternWidth = pw;
  m_un32PatternHeight = ph;
  m_eSegmentationMode = static_cast<OCRSegmentationMode>(seg);
  m_bCutLargeChars = cut;
  m_bCompareAspectRatio = aspect;
  m_n32MinCharWidth = t.m_n32MinCharWidth;
  m_n32MaxCharWidth = t.m_n32MaxCharWidth;
  m_n32MinCharHeight = t.m_n32MinCharHeight;
  m_n32MaxCharHeight = t.m_n32MaxCharHeight;
  m_n32CharSpacing = t.m_n32CharSpacing;
  m_n32NoiseArea = t.m_n32NoiseArea;
  m_bRemoveNarrowOrFlat = narrow;
  m_bRemoveBorder = border;
  m_bDeskew = deskew;
  m_f32RelativeSpacing = spacing;
  m_MatchingMode = static_cast<OCR_MATCHING_MODES>(matching);
  m_eShiftingMode = static_cast<OCR_SHIFTING_MODES>(shifting);
  // A stored -1 is read as 0xFFFFFFFF and held at 0x7FFFFFFF, the largest shift Read can count to.
  m_un32ShiftXTolerance = lumarix::ocr::SaturatedShiftTolerance(tx);
  m_un32ShiftYTolerance = lumarix::ocr::SaturatedShiftTolerance(ty);
  SetTextColor(static_cast<OCRColor>(color));
  // The scratch object receives the old patterns and frees them when it goes out of scope. Array,
  // count and capacity must change hands together, or AppendPattern would misjudge the free room.
  std::swap(m_pPatterns, t.m_pPatterns);
  std::swap(m_n32NumPatterns, t.m_n32NumPatterns);
  std::swap(m_n32MaxPatterns, t.m_n32MaxPatterns);
  return 0;
}
