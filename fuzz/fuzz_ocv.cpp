// Verifier file fuzz target. The first byte picks the loader: 0 the
// template file (a model that loads is then inspected on a small sample
// when its search is small enough to stay fast, and saved again), 1 to 4
// the vector files of template objects, characters, texts and strings.
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFile.h"
#include "YOCV.h"

namespace {

// Inspection cost grows with the counts a file sets: only small searches
// are run here.
bool SmallSearch(YOCV& m) {
  if (m.m_un32LearnWidth > 256 || m.m_un32LearnHeight > 256 || m.GetNumTexts() > 4) return false;
  for (unsigned t = 0; t < m.GetNumTexts(); ++t) {
    const YOCVText& text = m.m_Texts[t];
    if (text.m_un32SkewCount < 1 || text.m_un32SkewCount > 3 || text.m_un32ShearCount > 3 ||
        text.m_un32ScaleXCount > 3 || text.m_un32ScaleYCount > 3 || text.m_Chars.GetNumElements() > 16)
      return false;
    unsigned points = 0;
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) points += text.m_Chars[c].m_Contour.GetNumElements();
    if (points > 512) return false;
  }
  return true;
}

template <class V>
void RoundTrip(const std::string& in, const std::string& out) {
  V v;
  v.Load(in.c_str());
  if (YGetError() == 0) v.Save(out.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string in = lumarix_fuzz::ScratchPath("ocv", ".in"), out = lumarix_fuzz::ScratchPath("ocv", ".out");
  if (!lumarix_fuzz::WriteScratch(in, data + 1, size - 1)) return 0;
  switch (data[0] % 5) {
    case 0: {
      YOCV model;
      YOk();
      model.Load(in.c_str());
      if (YGetError() == 0) {
        if (SmallSearch(model)) {
          YImageBW8 sample(64, 48);
          for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) *sample.GetImagePtr(x, y) = static_cast<unsigned char>((x * 11) ^ (y * 7));
          model.Inspect(&sample, 128);
          model.RateSample();
        }
        model.Save(out.c_str());
      }
      break;
    }
    case 1: RoundTrip<YObjectsVector>(in, out); break;
    case 2: RoundTrip<YOCVCharVector>(in, out); break;
    case 3: RoundTrip<YOCVTextVector>(in, out); break;
    default: RoundTrip<YVectorTemplate<char*>>(in, out); break;
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
