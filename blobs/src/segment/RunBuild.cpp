// Run building: every row of a region classified into class codes, each
// maximal stretch of one non-zero class stored as a run.
#include <algorithm>
#include <climits>
#include <vector>

#include "YObject.h"
#include "core/Frame.h"
#include "core/Simd.h"
#include "lists/Shared.h"
#include "blobs/BuildStart.h"
#include "blobs/RunBits.h"
#include "blobs/RunRows.h"

namespace lumarix::blobs {
namespace {

// Turns a region's pixels into a list of runs. A build checks its images, lets StartBuild empty
// the coded image or carry open runs over, then classifies row after row and passes each stretch
// to a RunSink, so runs are appended top to bottom and left to right. One grey threshold with two
// distinct classes goes through a bit mask; grey threshold images, two thresholds, colour and
// labelled input go through class codes. A region or threshold image that fails its checks is
// refused before StartBuild, so the earlier runs are still there.
constexpr Y_ERRORS kPlanes = 1022;
constexpr Y_ERRORS kListMemory = 1303;

// Appends runs to the run list, each row shifted by the Y origin offset.
class RunSink {
 public:
  RunSink(YItemList& list, int rowOffset) : list_(list), offset_(rowOffset) {}
  // Returns false when the list yields no item; the callers turn that into kListMemory and stop,
  // leaving the runs already added. Object number and chain pointer are not set here.
  bool Add(int start, int row, int length, int cls) {
    YListItem* it = list_.AppendItem();
    if (!it) return false;
    YRunData* r = Run(it);
    r->m_n32Start = start;
    // With an offset of 3, region row 0 is stored as row 3, just below carried-over rows 0 to 2.
    r->m_n32Row = row + offset_;
    r->m_n32Length = length;
    r->m_n32Class = cls;
    return true;
  }

 private:
  YItemList& list_;
  int offset_;
};

// Runs of equal non-zero class along one row of class codes.
template <class C>
bool EmitClassRow(const C* cls, int n, int row, RunSink& sink) {
  // Codes 0 0 3 3 1 give a run at 2 of length 2 and class 3, then one at 4 of length 1 and class
  // 1. Since j starts past i, each turn moves on by at least one pixel.
  int i = 0;
  while (i < n) {
    const C c = cls[i];
    int j = i + 1;
    while (j < n && cls[j] == c) ++j;
    if (c != 0 && !sink.Add(i, row, j - i, static_cast<int>(c))) return false;
    i = j;
  }
  return true;
}

// Runs of one row from its above-threshold bits: white stretches get class
// `white`, the others `black` (0: not stored). The two classes differ.
bool EmitMaskRow(const std::uint64_t* bits, int n, int row, int white, int black, RunSink& sink) {
  int pos = 0;
  if (black == 0) {
    while ((pos = NextSet(bits, pos, n)) < n) {
      const int end = NextClear(bits, pos, n);
      if (!sink.Add(pos, row, end - pos, white)) return false;
      pos = end;
    }
  } else if (white == 0) {
    while ((pos = NextClear(bits, pos, n)) < n) {
      const int end = NextSet(bits, pos, n);
      if (!sink.Add(pos, row, end - pos, black)) return false;
      pos = end;
    }
  } else {
    // Both classes are stored, so the stretches cover the row without gaps and each starts where
    // the last ended. Pixel 70 is bit 6 of word 1.
    while (pos < n) {
      const bool isWhite = (bits[pos >> 6] >> (pos & 63)) & 1u;
      const int end = isWhite ? NextClear(bits, pos, n) : NextSet(bits, pos, n);
      if (!sink.Add(pos, row, end - pos, isWhite ? white : black)) return false;
      pos = end;
    }
  }
  return true;
}

// Continuous mode: keep only the runs that no object chain leads to, moved
// to the top rows, and set the Y origin offset below them.
void CarryOver(YCodedImage* coded) {
  YItemList& runs = coded->GetRuns()->list;
  const int total = runs.GetNumItems();
  for (YListItem* obj = coded->GetFirstObjPtr(); obj; obj = obj->next) {
    YListItem* run = Obj(obj)->m_pFirstRun;
    // A chain never holds more runs than the list; stale items end it.
    for (int guard = 0; run && runs.Holds(run) && guard < total; ++guard) {
      // The link is read before RemoveItem, as the run is no longer ours to read afterwards.
      YListItem* next = Run(run)->m_pNextRun;
      runs.RemoveItem(run);
      run = next;
    }
  }
  // The objects can go only now: their first-run pointers were the way into the chains walked
  // above.
  ForgetObjects(coded);
  int minY = INT_MAX, maxY = INT_MIN;
  for (YListItem* it = runs.GetFirstItem(); it; it = it->next) {
    minY = std::min(minY, Run(it)->m_n32Row);
    maxY = std::max(maxY, Run(it)->m_n32Row);
  }
  for (YListItem* it = runs.GetFirstItem(); it; it = it->next) {
    // Kept rows 7 to 9 become 0 to 2. With no run left this loop does not run, so the INT_MAX
    // start value is never subtracted.
    Run(it)->m_n32Row -= minY;
    // The kept runs belong to no object and no chain until objects are built again.
    Run(it)->m_n32ObjNum = -1;
    Run(it)->m_pNextRun = nullptr;
  }
  const bool kept = runs.GetNumItems() > 0;
  // For kept rows 7 to 9 the offset is 3, the first free row. It is set only if the last build
  // counted cut objects, so that count must still be the old one here.
  coded->SetYOriginOffset(coded->GetCutObjects() > 0 && kept ? static_cast<int>(static_cast<long long>(maxY) - minY + 1)
                                                             : 0);
}

// A threshold image: `planes` planes, pixel memory, the region's size.
bool CheckImage(core::OpFrame& op, YGenericROI* image, YGenericROI* roi, int planes) {
  // No image is a valid case: the caller then uses its constant threshold. Otherwise the checks
  // stop at the first that fails.
  if (!image) return true;
  return op.Check(image->GetPlanesPerPixel() == planes, kPlanes) && op.HasMemory(image) && op.SizesMatch(roi, image);
}

const std::uint8_t* GreyRow(YGenericROI* r, int y) { return static_cast<const std::uint8_t*>(r->GetImagePtr(0, y)); }

template <class T>
void BuildLabeled(YROI<T>* roi, YCodedImage* coded, const char* trace) {
  core::OpFrame op(trace);
  if (!op.HasMemory(roi)) return;
  StartBuild(coded, roi, coded->GetContinuous() != 0);
  // The offset must be read after StartBuild, which sets it anew. Pixel values serve directly as
  // class codes here, so value 0 is stored nowhere.
  RunSink sink(coded->GetRuns()->list, coded->GetYOriginOffset());
  for (int y = 0; y < roi->GetHeight(); ++y)
    if (!EmitClassRow(roi->GetImagePtr(0, y), roi->GetWidth(), y, sink)) {
      op.Fail(kListMemory);
      return;
    }
}

}  // namespace

// Prepares the coded image for new runs and ties it to the region. CarryOver has to come before
// SetCutObjects(0), because it reads the cut count of the previous build to choose the offset.
void StartBuild(YCodedImage* coded, YGenericROI* roi, bool continuous) {
  if (continuous) {
    CarryOver(coded);
  } else {
    coded->RemoveAllRuns();  // and the objects that chained them
    coded->SetYOriginOffset(0);
  }
  coded->SetCutObjects(0);
  coded->SetOrgX(roi->GetTotalOrgX());
  coded->SetOrgY(roi->GetTotalOrgY());
  coded->SetSourceImage(roi);
  coded->SetNbSelectedObjects(0);
}

}  // namespace lumarix::blobs

using namespace lumarix;
using namespace lumarix::blobs;

void YCodedImage::BuildRuns(YROI<unsigned char>* roi) {
  core::OpFrame op("YCodedImage::BuildRuns (YImageBW8)");
  if (!op.HasMemory(roi)) return;
  m_pSourceImage = roi;
  const int w = roi->GetWidth(), h = roi->GetHeight();
  const int white = m_n16WhiteClass, neutral = m_n16NeutralClass, black = m_n16BlackClass;
  unsigned int threshold = m_un32HighThreshold;
  YGenericROI* lowImage = nullptr;
  YGenericROI* highImage = nullptr;
  if (m_ThresholdMode == OBJ_SINGLE_THRESHOLD) {
    highImage = m_pHighImage;
    if (highImage) {
      // No grey level lies above 255, so such a value asks for a computed threshold: the region's
      // histogram goes to ImgHistogramThreshold along with it. The result is kept in
      // m_un32TrueThreshold and the local variable; m_un32HighThreshold is not assigned, so it can
      // ask again on the next build.
      if (!CheckImage(op, highImage, roi, 1)) return;
    } else if (threshold > 255) {
      YBW8HistogramVector& histogram = SharedHistogram();
      ImgHistogram(roi, &histogram);
      if (!op.Passed()) return;
      float average = 0.0f;
      ImgHistogramThreshold(&histogram, threshold, average, average, 0.5f, 0, 255);
      if (!op.Passed()) return;
      m_un32TrueThreshold = threshold;
    }
  } else if (m_ThresholdMode == OBJ_DOUBLE_THRESHOLD) {
    lowImage = m_pLowImage;
    highImage = m_pHighImage;
    if (!CheckImage(op, lowImage, roi, 1) || !CheckImage(op, highImage, roi, 1)) return;
  } else {
    op.Fail(3017);
    return;
  }

  // This build does not continue an earlier one, whatever the continuous setting: the list starts
  // empty and the offset is 0, which is why the sink below gets 0.
  StartBuild(this, roi, false);
  const bool twoValues = m_ThresholdMode == OBJ_DOUBLE_THRESHOLD && !lowImage && !highImage;
  // Two constant thresholds must satisfy low < high. The check follows StartBuild, so on this
  // error the coded image is left without runs. It is not made when either side is an image.
  if (twoValues && m_un32LowThreshold >= m_un32HighThreshold) {
    YSetError(3016);
    return;
  }
  RunSink sink(m_pRuns->list, 0);

  // The mask ends a run wherever the threshold is crossed. With equal classes those neighbours
  // must merge into one run, so that case takes the class codes below.
  if (m_ThresholdMode == OBJ_SINGLE_THRESHOLD && !highImage && white != black) {
    if (white == 0 && black == 0) return;
    // One word per 64 pixels, rounded up, plus one: a row of 100 pixels gets 3.
    std::vector<std::uint64_t> bits(static_cast<std::size_t>((w + 63) / 64) + 1);
    const core::simd::Level level = core::simd::Active();
    for (int y = 0; y < h; ++y) {
      AboveMaskRow(level, GreyRow(roi, y), w, static_cast<std::uint8_t>(threshold), bits.data());
      if (!EmitMaskRow(bits.data(), w, y, white, black, sink)) {
        op.Fail(kListMemory);
        return;
      }
    }
    return;
  }

  // Per-pixel classes: a threshold image, two thresholds, or equal classes.
  std::vector<int> cls(static_cast<std::size_t>(w));
  // The wide signed type holds a full unsigned 32-bit threshold, so comparing it with a pixel
  // cannot wrap. Single mode takes the local threshold, which may be the computed one.
  const long long lowValue = m_un32LowThreshold,
                  highValue = m_ThresholdMode == OBJ_SINGLE_THRESHOLD ? threshold : m_un32HighThreshold;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = GreyRow(roi, y);
    const std::uint8_t* lo = lowImage ? GreyRow(lowImage, y) : nullptr;
    const std::uint8_t* hi = highImage ? GreyRow(highImage, y) : nullptr;
    if (m_ThresholdMode == OBJ_SINGLE_THRESHOLD) {
      // Only a pixel strictly above the threshold is white; an equal one is black.
      for (int x = 0; x < w; ++x) cls[x] = p[x] > (hi ? hi[x] : highValue) ? white : black;
    } else {
      for (int x = 0; x < w; ++x) {
        const long long l = lo ? lo[x] : lowValue, u = hi ? hi[x] : highValue;
        // With thresholds 50 and 200, 49 is black, 50 to 200 neutral and 201 white. White is
        // tested first, so where images give an upper value below the lower one, a pixel that
        // meets both tests is white.
        cls[x] = p[x] > u ? white : p[x] < l ? black : neutral;
      }
    }
    if (!EmitClassRow(cls.data(), w, y, sink)) {
      op.Fail(kListMemory);
      return;
    }
  }
}

void ObjBuildRuns(YROI<unsigned char>* roi, YCodedImage* coded) { coded->BuildRuns(roi); }

void ObjBuildRuns(YROI<YC24>* roi, YCodedImage* coded) {
  core::OpFrame op("ObjBuildRuns");
  if (!op.HasMemory(roi)) return;
  YGenericROI* lowImage = coded->GetLowImage();
  YGenericROI* highImage = coded->GetHighImage();
  // Either bound may be an image while the other stays a constant colour; both images are checked
  // before old runs are touched.
  if (!CheckImage(op, lowImage, roi, 3) || !CheckImage(op, highImage, roi, 3)) return;
  StartBuild(coded, roi, coded->GetContinuous() != 0);
  RunSink sink(coded->GetRuns()->list, coded->GetYOriginOffset());
  const int w = roi->GetWidth(), white = coded->GetWhiteClass(), black = coded->GetBlackClass();
  const YC24 lowValue = coded->GetLowColorThreshold(), highValue = coded->GetHighColorThreshold();
  std::vector<int> cls(static_cast<std::size_t>(w));
  for (int y = 0; y < roi->GetHeight(); ++y) {
    const YC24* p = roi->GetImagePtr(0, y);
    const YC24* lo = lowImage ? static_cast<const YC24*>(lowImage->GetImagePtr(0, y)) : nullptr;
    const YC24* hi = highImage ? static_cast<const YC24*>(highImage->GetImagePtr(0, y)) : nullptr;
    for (int x = 0; x < w; ++x) {
      const YC24& l = lo ? lo[x] : lowValue;
      const YC24& u = hi ? hi[x] : highValue;
      bool inside = true;
      // Both bounds belong to the box and all three channels must fit: for 10,10,10 to 50,50,50
      // the pixel 10,30,51 is outside. A channel whose low bound exceeds its high one lets no
      // pixel in.
      for (int k = 0; k < 3; ++k) inside = inside && l.b[k] <= p[x].b[k] && p[x].b[k] <= u.b[k];
      cls[x] = inside ? white : black;
    }
    if (!EmitClassRow(cls.data(), w, y, sink)) {
      op.Fail(kListMemory);
      return;
    }
  }
}

void ObjBuildLabeledRuns(YROI<unsigned char>* roi, YCodedImage* coded) {
  BuildLabeled(roi, coded, "ObjBuildLabeledRuns (BW8)");
}

void ObjBuildLabeledRuns(YROI<unsigned short>* roi, YCodedImage* coded) {
  BuildLabeled(roi, coded, "ObjBuildLabeledRuns (BW16)");
}
