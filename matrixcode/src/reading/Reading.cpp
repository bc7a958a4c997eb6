// The reading operations: a symbol of known size roughly centred in the
// image (rough location on blobs of a morphological gradient, then the
// fine location), and a symbol found anywhere (candidate quadrilaterals
// from blobs of an edge pyramid, tried best first).
#include "YMatrixCode.h"
#include "model/Model.h"

#ifdef LUMARIX_MXC_WITH_BLOBS
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "ImgLookup.h"
#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "YObject.h"
#include "blobs/Feret.h"
#include "core/Alias.h"
#include "YUnits.h"
#include "ImgArith.h"
#include "ImgFilter.h"
#include "ImgGeometry.h"
#include "ImgMorphology.h"
#include "location/Finder.h"
#include "location/Projective.h"
#include "location/Quads.h"
#include "model/Model.h"
#include "reading/BlobScreen.h"
#include "reading/LogMap.h"
#include "reading/RingSampling.h"

using namespace lumarix::mxc;

namespace {

void Empty(char* text, unsigned size) {
  if (text != nullptr && size > 0) text[0] = 0;
}

// Widens the 8-bit text in place, last character first.
void Widen(unsigned short* text, unsigned size) {
  if (text == nullptr || size == 0) return;
  const char* bytes = reinterpret_cast<const char*>(text);
  std::size_t n = 0;
  while (n + 1 < size && bytes[n] != 0) ++n;
  for (std::size_t i = n; i-- > 0;) text[i] = static_cast<unsigned char>(bytes[i]);
  text[n] = 0;
}

bool Void(YROIBW8* roi) { return roi == nullptr || roi->GetWidth() <= 0 || roi->GetHeight() <= 0; }

}  // namespace

struct MatrixCodeReading {
  // One pass of the rough location's blob selection; 0 or the error.
  static Y_ERRORS RoughPass(YMatrixCode& m, YCodedImage& coded, int areaLo, int areaHi, float sizeLo, float sizeHi) {
    coded.BuildObjects(&m.m_WorkImage);
    if (YFailure()) return YGetError();
    if (coded.GetNumSelectedObjects() == 0) return 10012;
    coded.AnalyseObjects(OBJ_AREA, OBJ_LIMIT_WIDTH, OBJ_LIMIT_HEIGHT);
    if (YFailure()) return YGetError();
    coded.SelectObjectsUsingFeature(OBJ_AREA, areaLo, areaHi, OBJ_REMOVE_OUT_OF_RANGE);
    if (coded.GetNumSelectedObjects() == 0) return 10017;
    auto keep = [&](OBJECT_FEATURES f) {
      coded.SelectObjectsUsingFeature(f, sizeLo, sizeHi, OBJ_REMOVE_OUT_OF_RANGE);
      return coded.GetNumSelectedObjects() > 0;
    };
    if (!keep(OBJ_LIMIT_WIDTH)) return 10018;
    coded.AnalyseObjects(OBJ_LIMIT45_WIDTH, OBJ_LIMIT45_HEIGHT);
    if (!keep(OBJ_LIMIT45_WIDTH) || !keep(OBJ_LIMIT45_HEIGHT)) return 10018;
    coded.AnalyseObjects(OBJ_LIMIT22_WIDTH, OBJ_LIMIT22_HEIGHT, OBJ_LIMIT68_WIDTH, OBJ_LIMIT68_HEIGHT);
    if (!keep(OBJ_LIMIT22_WIDTH) || !keep(OBJ_LIMIT22_HEIGHT) || !keep(OBJ_LIMIT68_WIDTH) || !keep(OBJ_LIMIT68_HEIGHT))
      return 10018;
    return 0;
  }

  static void Rough(YMatrixCode& m, YROIBW8* image) {
    if (Void(image)) {
      YSetError(1400);
      return;
    }
    if (m.m_eSymbolSize == MXC_SIZE_UNKNOWN || m.m_un32SymbolWidth == 0) {
      YSetError(10008);
      return;
    }
    YCodedImage& coded = *m.m_pCodedImage;
    m.m_MappedImage.SetSize(image->GetWidth(), image->GetHeight());
    ImgLut(image, &m.m_MappedImage, const_cast<unsigned char*>(LogTable()));
    if (YFailure()) return;
    const float p = std::sqrt(m.m_f32CellPitchX * m.m_f32CellPitchY);
    const int sw = static_cast<int>(std::floor(3.0f * static_cast<float>(image->GetWidth()) / p + 0.5f));
    const int sh = static_cast<int>(std::floor(3.0f * static_cast<float>(image->GetHeight()) / p + 0.5f));
    if (sw <= 0 || sh <= 0) {
      YSetError(1400);
      return;
    }
    YImage<unsigned char> shrunk(sw, sh);
    if (ImgShrink(&m.m_MappedImage, &shrunk) != 0) return;
    m.m_WorkImage.SetSize(sw, sh);
    if (m.m_n32ImproveConnexity != 0) ImgMorphoGradientDisk(&shrunk, &m.m_WorkImage, 2);
    else ImgMorphoGradientBox(&shrunk, &m.m_WorkImage, 1, 1);
    if (YFailure()) return;
    switch (m.m_eLocationThresholdMode) {
      case MXC_ABSOLUTE: coded.SetThreshold(LogOf(m.m_un32LocationThreshold)); break;
      case MXC_MIN_RESIDUE: coded.SetThreshold(static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD)); break;
      case MXC_READ_TIME: coded.SetThreshold(LogOf(m.m_un32ReadingThreshold)); break;
      default: break;
    }
    coded.SetWhiteClass(1);
    coded.SetBlackClass(0);
    const float a = m.m_f32ScaleBias, t = m.m_f32ScaleTolerance;
    const float W = static_cast<float>(m.m_un32SymbolWidth), H = static_cast<float>(m.m_un32SymbolHeight);
    const float A9 = 9 * W * H;
    const int areaLo = static_cast<int>((a - t) * (a - t) * 0.4f * A9);
    const int areaHi = static_cast<int>((a + t) * (a + t) * 1.2f * A9);
    const float sizeLo = std::min(W, H) * 3 * 0.7f * (a - t);
    const float sizeHi = std::sqrt(W * W + H * H) * 3 * 1.5f * (a + t);
    Y_ERRORS result = 0;
    for (int pass = 0; pass < 2; ++pass) {
      YOk();
      if (pass == 1) {
        YBW8HistogramVector histogram;
        ImgHistogram(&m.m_WorkImage, &histogram);
        unsigned th = static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD);
        float below = 0, above = 0;
        const unsigned top = std::min(255u, std::max(1u, coded.GetTrueThreshold()));
        ImgHistogramThreshold(&histogram, th, below, above, 0.5f, 0, top);
        if (YFailure()) return;
        coded.SetThreshold(th);
      }
      result = RoughPass(m, coded, areaLo, areaHi, sizeLo, sizeHi);
      if (result == 0) break;
    }
    if (result != 0) {
      YSetError(result);
      return;
    }
    coded.SortObjectsUsingFeature(OBJ_AREA, OBJ_SORT_DESCENDING);
    coded.AnalyseObjects(OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y);
    YListItem* first = coded.GetFirstObjPtr();
    const struct {
      OBJECT_FEATURES f;
      float skew;
    } extents[8] = {{OBJ_LIMIT_WIDTH, 0},           {OBJ_LIMIT_HEIGHT, 0},         {OBJ_LIMIT22_WIDTH, 3 * M_PI / 8},
                    {OBJ_LIMIT45_WIDTH, M_PI / 4},  {OBJ_LIMIT68_WIDTH, M_PI / 8}, {OBJ_LIMIT22_HEIGHT, 3 * M_PI / 8},
                    {OBJ_LIMIT45_HEIGHT, M_PI / 4}, {OBJ_LIMIT68_HEIGHT, M_PI / 8}};
    float smallest = 0;
    for (int i = 0; i < 8; ++i) {
      float v = 0;
      coded.GetObjectFeature(extents[i].f, first, v);
      if (i == 0 || v < smallest) smallest = v, m.m_f32Skew = extents[i].skew;
    }
    float gx = 0, gy = 0;
    coded.GetObjectFeature(OBJ_GRAVITY_CENTER_X, first, gx);
    coded.GetObjectFeature(OBJ_GRAVITY_CENTER_Y, first, gy);
    YOk();
    m.m_f32CenterX = gx * p / 3;
    m.m_f32CenterY = gy * p / 3;
  }

  // Appends a candidate, keeping at most 32: when full, the new one takes
  // the place of the weakest if it scores better.
  static int Append(YMatrixCode& m) {
    if (m.m_un32NumCandidates < 32) return static_cast<int>(m.m_un32NumCandidates++);
    return 32;
  }

  // The candidate search on level p; s is the share of the blob's size
  // taken off its sides and the reach of the edge fit (2^(5 - p) on the
  // coarse levels).
  // The edge image of level p, sized to the level: allocated once for a
  // size, then overwritten whole by every filter that writes it.
  static YImage<unsigned char>& WorkOf(YMatrixCode& m, int p) {
    YImage<unsigned char>& work = p == 0 ? m.m_WorkImage : m.m_LevelWork[p - 1];
    work.SetSize(m.m_Pyramid[p].GetWidth(), m.m_Pyramid[p].GetHeight());
    return work;
  }

  // Points the pyramid levels (each half the one before, as ImgHalve makes
  // them, while the one before is at least 2 x 2) and their edge images
  // (m_WorkImage for the full level) at slices of the reader's level block,
  // grown when a larger image comes: no zero-filled allocation per reading,
  // as each is overwritten whole by the lookup, the halving or the edge
  // filter before it is read.
  static void LayOutLevels(YMatrixCode& m, int w, int h) {
    constexpr std::size_t kAlign = 32;
    const auto bytesOf = [](int lw, int lh) {
      const std::size_t pitch = (static_cast<std::size_t>(lw) + 3) / 4 * 4;  // the default row length
      return (pitch * static_cast<std::size_t>(lh) + kAlign - 1) / kAlign * kAlign;
    };
    int lw[6], lh[6], n = 1;
    lw[0] = w, lh[0] = h;
    while (n < 6 && lw[n - 1] >= 2 && lh[n - 1] >= 2) lw[n] = lw[n - 1] >> 1, lh[n] = lh[n - 1] >> 1, ++n;
    std::size_t total = kAlign;
    for (int k = 0; k < n; ++k) total += bytesOf(lw[k], lh[k]) * 2;
    if (!m.m_LevelBlock || m.m_LevelBlockBytes < total) {
      for (auto& level : m.m_Pyramid) level.SetSize(0, 0);
      for (auto& work : m.m_LevelWork) work.SetSize(0, 0);
      m.m_WorkImage.SetSize(0, 0);
      m.m_LevelBlock.reset(new (std::nothrow) unsigned char[total]);
      m.m_LevelBlockBytes = m.m_LevelBlock ? total : 0;
      if (!m.m_LevelBlock) {
        // No block: each level allocates its own as the reading sizes it.
        m.m_Pyramid[0].SetSize(w, h);
        return;
      }
    }
    const auto base = reinterpret_cast<std::uintptr_t>(m.m_LevelBlock.get());
    unsigned char* at = m.m_LevelBlock.get() + ((base + kAlign - 1) / kAlign * kAlign - base);
    for (int k = 0; k < 6; ++k) {
      if (k >= n) {
        m.m_Pyramid[k].SetSize(0, 0);
        if (k > 0) m.m_LevelWork[k - 1].SetSize(0, 0);
        continue;
      }
      m.m_Pyramid[k].SetImagePtr(lw[k], lh[k], at, 0);
      at += bytesOf(lw[k], lh[k]);
      (k > 0 ? m.m_LevelWork[k - 1] : m.m_WorkImage).SetImagePtr(lw[k], lh[k], at, 0);
      at += bytesOf(lw[k], lh[k]);
    }
  }

  // A candidate of level p fitted to the edges of I from the blob's box
  // (the description's centre, size and skew) or from the given corners,
  // built in the spare slot past the list.
  static YMatrixCodeCandidate Fitted(YMatrixCode& m, YImage<unsigned char>& I, int p, int s,
                                     const YMatrixCodeCandidate* corners) {
    YMatrixCodeCandidate fresh = corners != nullptr ? *corners : YMatrixCodeCandidate{};
    fresh.level = p;
    const unsigned keepCount = m.m_un32NumCandidates;
    const unsigned slot = keepCount < 32 ? keepCount : 31;
    const YMatrixCodeCandidate displaced = m.m_Candidates[slot];
    m.m_Candidates[slot] = fresh;
    m.m_un32NumCandidates = slot + 1;
    m.m_un32CurrentCandidate = slot;
    if (corners == nullptr) m.UpdatePosition();
    m.m_Candidates[slot].score = m.Improve(&I, s);
    YMatrixCodeCandidate made = m.m_Candidates[slot];
    m.m_Candidates[slot] = displaced;
    m.m_un32NumCandidates = keepCount;
    return made;
  }

  // Keeps a fitted candidate with square corners: merged into the same
  // quadrilateral when listed (taking its place if it scores better and
  // `better` allows), else appended, or in place of the weakest of a full
  // list if it scores better.
  static void Place(YMatrixCode& m, const YMatrixCodeCandidate& made, bool better) {
    if (!CornersSquare(made)) return;
    for (unsigned e = 0; e < m.m_un32NumCandidates; ++e) {
      if (!SameQuad(m.m_Candidates[e], made)) continue;
      if (better && made.score > m.m_Candidates[e].score) m.m_Candidates[e] = made;
      return;
    }
    if (m.m_un32NumCandidates < 32) {
      m.m_Candidates[m.m_un32NumCandidates++] = made;
      return;
    }
    unsigned weakest = 0;
    for (unsigned e = 1; e < 32; ++e)
      if (m.m_Candidates[e].score < m.m_Candidates[weakest].score) weakest = e;
    if (made.score > m.m_Candidates[weakest].score) m.m_Candidates[weakest] = made;
  }

  // What a search splits: the level's edges, or the blobs of dark or of
  // light ink themselves.
  enum class Split { kEdges, kDarkInk, kLightInk };

  // The thresholds of a level's ink blobs: the level's histogram is the
  // same for dark and light ink, so they are worked out once per level of
  // a reading (the pyramid no longer changes once it is searched for ink).
  //
  // When both inks are searched (no contrast given), a large level's look
  // ahead at a threshold takes both sides of it in one pass over the
  // level: the light ink's search, which comes later, finds its look here.
  struct InkCuts {
    bool first = false, second = false, secondFound = false;
    unsigned t1 = 0, t2 = 0;
    bool bothSides = false;
    bool looked = false, lookedBorder = false;
    unsigned lookedAt = 0;
    int lookedFloor = 0;
    SideLook dark, light;
  };

  // What the look ahead of a large level's blob building found: nothing
  // kept (no blob is worth building), the runs of the blobs kept, or no
  // answer (the whole level is built).
  enum class Look { kNone, kKept, kBuild };

  // The look ahead of the blob building of a large level at the threshold
  // (the ink's side for dark ink, else above it), for the blobs the search
  // keeps: larger than the area floor and, with `dropBorder`, clear of the
  // level's border. Where the blob list joins corners too (as the look
  // does) and stores that side only, the runs of the blobs kept are found
  // here, so that the blobs a busy level holds by the thousand (and the
  // runs they take) need not be made: the kept blobs are the same, in the
  // same order, with the same runs, as building all and selecting would
  // leave them.
  static Look LookAhead(YCodedImage& coded, YImage<unsigned char>& work, unsigned threshold, Split split, int floor,
                        bool dropBorder, std::vector<BlobRun>& kept, const std::vector<BlobRun>*& keptRuns,
                        InkCuts& cut) {
    const int w = work.GetWidth(), h = work.GetHeight();
    if (floor < 0 || threshold > 255 || static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) < kBlobScreenFrom)
      return Look::kBuild;
    const unsigned char* base = work.GetImagePtr(0, 0);
    const std::ptrdiff_t pitch = h > 1 ? work.GetImagePtr(0, 1) - base : 0;
    const bool above = split != Split::kDarkInk;
    const auto t = static_cast<std::uint8_t>(threshold);
    const auto area = static_cast<std::uint64_t>(floor);
    const short stored = above ? coded.GetWhiteClass() : coded.GetBlackClass();
    const short other = above ? coded.GetBlackClass() : coded.GetWhiteClass();
    const bool keptOnly = coded.GetConnexity() == OBJ_CONNEXITY_8 && stored != 0 && other == 0;
    if (split != Split::kEdges && cut.bothSides) {
      if (!cut.looked || cut.lookedAt != threshold || cut.lookedFloor != floor || cut.lookedBorder != dropBorder) {
        LookAtBothSides(base, pitch, w, h, t, area, dropBorder, cut.dark, cut.light);
        cut.looked = true, cut.lookedAt = threshold, cut.lookedFloor = floor, cut.lookedBorder = dropBorder;
      }
      const SideLook& side = above ? cut.light : cut.dark;
      if (!side.larger) return Look::kNone;
      if (!keptOnly || side.started > coded.GetMaxObjects()) return Look::kBuild;
      keptRuns = &side.kept;
      return side.kept.empty() ? Look::kNone : Look::kKept;
    }
    if (!AnyBlobLarger(base, pitch, w, h, t, above, area)) return Look::kNone;
    if (!keptOnly) return Look::kBuild;
    // A list that would stop at its most objects is built as it stands.
    if (KeptBlobRuns(base, pitch, w, h, t, above, area, dropBorder, kept) > coded.GetMaxObjects()) return Look::kBuild;
    keptRuns = &kept;
    return kept.empty() ? Look::kNone : Look::kKept;
  }

  static void Search(YMatrixCode& m, YImage<unsigned char>& I, int p, int s, Split split = Split::kEdges,
                     InkCuts* cuts = nullptr) {
    const bool ink = split != Split::kEdges;
    YCodedImage& coded = *m.m_pCodedImage;
    // The blobs of ink are split from the level itself, at the level's
    // threshold; the edges from the level's edge image.
    YImage<unsigned char>& work = ink ? I : WorkOf(m, p);
    const bool meanThreshold = !ink && m.m_n32EdgeOperator < 0;
    if (!ink) switch (m.m_n32EdgeOperator) {
        case 0:
        case 1: ImgConvolSobel(&I, &work); break;
        case 2: ImgMorphoGradientDisk(&I, &work, 2); break;
        case 3: ImgMorphoGradientBox(&I, &work, 1, 1); break;
        default:
          if (meanThreshold) {
            ImgConvolUniform(&I, &work, static_cast<unsigned>(-m.m_n32EdgeOperator));
            coded.SetThresholdImage(&work);
            coded.SetWhiteClass(1);
            coded.SetBlackClass(2);
          } else {
            ImgConvolSobel(&I, &work);
          }
          break;
      }
    unsigned threshold = 0;
    // The histogram of what is split, counted once: the passes split the
    // same image.
    YBW8HistogramVector histogram;
    bool counted = false;
    const auto count = [&] {
      if (!counted) ImgHistogram(&work, &histogram);
      counted = true;
    };
    InkCuts none;
    InkCuts& cut = ink && cuts != nullptr ? *cuts : none;
    if (!meanThreshold) {
      const bool lightInk = split == Split::kLightInk;
      coded.SetThresholdImage(nullptr);
      coded.SetWhiteClass(ink && !lightInk ? 0 : 1);
      coded.SetBlackClass(ink && !lightInk ? 1 : 0);
      if (!cut.first) {
        count();
        cut.t1 = static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD);
        float below = 0, above = 0;
        ImgHistogramThreshold(&histogram, cut.t1, below, above, 0.5f, 0, 255);
        if (YFailure()) return;
        cut.first = true;
      }
      coded.SetThreshold(threshold = cut.t1);
    }
    const unsigned passes = std::max(1u, m.m_un32ThresholdPasses);
    std::vector<BlobRun> kept;
    for (unsigned pass = 0; pass < passes; ++pass) {
      if (pass == 1 && !meanThreshold && threshold > 0) {
        if (!cut.second) {
          count();
          cut.t2 = static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD);
          float below = 0, above = 0;
          YOk();
          ImgHistogramThreshold(&histogram, cut.t2, below, above, 0.0f, 0, threshold);
          cut.secondFound = YSuccess();
          cut.second = true;
        }
        if (cut.secondFound) coded.SetThreshold(threshold = cut.t2);
      }
      YOk();
      const int limit =
          static_cast<int>(std::floor(static_cast<double>(I.GetWidth()) * I.GetHeight() * m.m_f32AreaFraction));
      const std::vector<BlobRun>* keptRuns = nullptr;
      const Look look = meanThreshold ? Look::kBuild
                                      : LookAhead(coded, work, threshold, split, limit,
                                                  m.m_un32RemoveBorderObjects == 1, kept, keptRuns, cut);
      if (look == Look::kNone) continue;
      if (look == Look::kKept)
        BuildKeptObjects(coded, &work, *keptRuns,
                         split == Split::kDarkInk ? coded.GetBlackClass() : coded.GetWhiteClass());
      else if (meanThreshold) coded.BuildObjects(&I);
      else coded.BuildObjects(&work);
      if (YFailure()) return;
      if (coded.GetNumSelectedObjects() == 0) continue;
      // The small blobs go first: they are nearly all of a busy level's
      // blobs, and their area is cheaper to test than their position (both
      // tests only drop blobs, so their order leaves the same ones).
      coded.AnalyseObjects(OBJ_AREA);
      coded.SelectObjectsUsingFeature(OBJ_AREA, 0, limit, OBJ_REMOVE_LESSER_OR_EQUAL);
      if (coded.GetNumSelectedObjects() == 0) {
        YOk();
        continue;
      }
      if (m.m_un32RemoveBorderObjects == 1) coded.SelectObjectsUsingPosition(&work, OBJ_REMOVE_BORDER);
      const int n = coded.GetNumSelectedObjects();
      if (n == 0) {
        YOk();
        continue;
      }
      // Each blob's Feret box is the caliper box of its convex hull, and
      // the hull gives the corners of the second quadrilateral too: one
      // hull per blob serves both (the feature analysis would build it
      // once more for the box).
      YPathVector hull;
      YListItem* item = coded.GetFirstObjPtr();
      for (int k = 0; k < n && item != nullptr; ++k, item = coded.GetNextObjPtr(item)) {
        coded.ObjectConvexHull(item, &hull);
        if (YFailure() || hull.GetNumElements() == 0) {
          YOk();
          continue;
        }
        int area = 0;
        float w = 0, h = 0, cx = 0, cy = 0, radians = 0;
        coded.GetObjectFeature(OBJ_AREA, item, area);
        lumarix::blobs::FeretBox(&hull, w, h, cx, cy, radians);
        // The angle as the feature stores it, in the current unit.
        const float angle = YFromRadians(radians);
        if (!(w * m.m_f32MaxElongation >= h && h * m.m_f32MaxElongation >= w &&
              w * h * m.m_f32MinFilling <= static_cast<float>(area)))
          continue;
        m.m_f32CandidateWidth = w - static_cast<float>(s / 2);
        m.m_f32CandidateHeight = h - static_cast<float>(s / 2);
        m.m_f32CenterX = cx;
        m.m_f32CenterY = cy;
        m.m_f32Skew = -YToRadians(angle);
        // The quadrilateral from the blob's box, and the one through the
        // points of its hull farthest towards the box's four corners: on a
        // tilted plane the symbol is no rectangle, and the box's corners
        // can lie far from its own.
        const YMatrixCodeCandidate boxed = Fitted(m, I, p, s, nullptr);
        Place(m, boxed, true);
        YOk();
        if (hull.GetNumElements() < 4) continue;
        const float c = std::cos(m.m_f32Skew), sn = std::sin(m.m_f32Skew);
        const float dirs[4][2] = {{c - sn, sn + c}, {-c - sn, -sn + c}, {-c + sn, -sn - c}, {c + sn, sn - c}};
        YMatrixCodeCandidate corners{};
        for (int i = 0; i < 4; ++i) {
          float far = -1e30f;
          for (unsigned e = 0; e < hull.GetNumElements(); ++e) {
            const YPath& pt = hull[e];
            const float d = dirs[i][0] * pt.x + dirs[i][1] * pt.y;
            if (d > far) far = d, corners.x[i] = pt.x, corners.y[i] = pt.y;
          }
        }
        const YMatrixCodeCandidate hulled = Fitted(m, I, p, s, &corners);
        // Only where the box found nothing alike: the box's own fit stays.
        Place(m, hulled, false);
      }
    }
  }

  // Pearson correlation of the ring points, sampled between the corners on
  // the full-size level, with the finder pattern (dark positive).
  static float BorderScore(YMatrixCode& m, const RingPoints& ring, const float (*c)[2]) {
    YImage<unsigned char>& img = m.m_Pyramid[0];
    const int w = img.GetWidth(), h = img.GetHeight();
    const unsigned char* base = img.GetImagePtr(0, 0);
    const std::ptrdiff_t pitch = h > 1 ? img.GetImagePtr(0, 1) - base : 0;
    const Projective map(c);
    double k[8];
    map.Coefficients(k);
    const bool projective = !map.Parallelogram() && map.Valid();
    const RingSums sums = SampleRing(ring, c, projective ? k : nullptr, RingImage{base, pitch, w, h});
    const std::int64_t S = sums.values, Q = sums.squares, D = sums.ink;
    const std::int64_t N = ring.count, Nd = ring.darkCount;
    const double spread = static_cast<double>(N * Q - S * S), model = static_cast<double>(N * Nd - Nd * Nd);
    if (spread <= 0 || model <= 0) return 0;
    const float corr = static_cast<float>((static_cast<double>(N * D - S * Nd)) / std::sqrt(spread * model));
    return m.m_eContrast == MXC_BLACK_ON_WHITE ? -corr : corr;
  }

  // The border scores one refinement has computed, by the exact bits of
  // the eight corner coordinates: the climb comes back to corners it has
  // scored (about one trial in six), and the score of the same corners is
  // the same.
  class ScoreMemo {
   public:
    void Clear() {
      if (++generation_ == 0) {
        for (Entry& e : table_) e.generation = 0;
        generation_ = 1;
      }
    }
    template <class Score>
    float Get(const float (*c)[2], Score&& score) {
      Key key;
      std::memcpy(key.data(), c, sizeof key);
      std::uint64_t h = 0x9E3779B97F4A7C15ull;
      for (const std::uint32_t k : key) h = (h ^ k) * 0xFF51AFD7ED558CCDull;
      for (std::size_t i = (h >> 32) & (kSize - 1), probes = 0; probes < kSize; i = (i + 1) & (kSize - 1), ++probes) {
        Entry& e = table_[i];
        if (e.generation != generation_) {
          e = Entry{key, score(), generation_};
          return e.score;
        }
        if (e.key == key) return e.score;
      }
      return score();  // full: scored again, as without the memo
    }

   private:
    using Key = std::array<std::uint32_t, 8>;
    struct Entry {
      Key key{};
      float score = 0;
      std::uint32_t generation = 0;
    };
    static constexpr std::size_t kSize = 1024;
    std::array<Entry, kSize> table_{};
    std::uint32_t generation_ = 0;
  };

  // The border correlation below which corners are taken for no symbol's:
  // before the refinement, the corners of a symbol that refined corners
  // read start at about 0.45 and up, most false candidates below 0.3; after
  // it, those of a symbol that reads end at 0.9 and up, most false ones
  // below 0.8. On the way, corners climb no further when they stand
  // - below 0.5 after the first sweep of the first (longest) step over the
  //   eight coordinates: a symbol that reads stands at 0.58 and up there,
  //   a sixth of the false ones below;
  // - below 0.65 after the first step: a symbol that reads at 0.72 and up
  //   (nearly all at 0.8 and up), half of the false ones below;
  // - below 0.75 after the second: a symbol that reads at 0.84 and up
  //   (nearly all at 0.92 and up), two fifths of the false ones below.
  // Each floor leaves a margin below the symbols' least.
  static constexpr float kRefineFloor = 0.3f, kFirstSweepFloor = 0.5f, kFirstStepFloor = 0.65f,
                         kSecondStepFloor = 0.75f, kReadFloor = 0.8f;
  // The correlation of the clock tracks alone (RingOf's timingOnly ring)
  // with their alternation. The solid sides and the quiet ring are most of
  // the border, and they score high whatever module count the size search
  // took; a wrong count breaks the alternation. Corners climb no further
  // when their clock tracks stand
  // - below 0.6 after the second step: those of a symbol that reads stand
  //   at 0.75 and up there (nearly all at 0.9 and up), three quarters of the
  //   false ones that pass kSecondStepFloor below;
  // and they are not read under 0.7 at the end, though past kReadFloor:
  // a symbol that reads scores 0.81 and up (nearly all at 0.9 and up),
  // three quarters of the refined corners that do not read below; each of
  // those costs a digitizing and a failing decode. (After the first step
  // the light corner between the clock tracks may still be cut: a symbol
  // that reads stands as low as 0.16 there.) Each floor leaves a margin
  // below the symbols' least.
  static constexpr float kSecondStepClockFloor = 0.6f, kClockFloor = 0.7f;
  // The border correlation of the size search (AutoFind's best score)
  // below which the corners as found are not digitized: those of a symbol
  // that reads as found score 0.54 and up, two thirds of the fits that do
  // not read below 0.5, and a large symbol's failed digitizing and
  // decoding costs about as much as a refinement. The floor leaves a
  // margin below the symbols' least; the refined corners are still read
  // (the floors above decide).
  static constexpr float kFoundFloor = 0.45f;
  // The clock tracks' correlation (kClockFloor) at the corners as found
  // below which they are not digitized either: those of a symbol that
  // reads as found score 0.21 and up (nearly all at 0.85 and up), two fifths
  // of the fits that do not read below 0.1.
  static constexpr float kFoundClockFloor = 0.1f;

  // The refinements of one reading's full level, by what a refinement
  // hangs on bit for bit: the size, the contrast, the first step and the
  // corners. The searches of the other family or plane, and the candidates
  // fitted to the same corners, often come to the same refinement again.
  // Emptied when the pyramid's pixels change.
  using RefineKey = std::array<std::uint32_t, 12>;
  struct Refined {
    float corners[4][2];
    bool moved, read;  // refined (else too low to start), high enough to read
  };
  using RefineMemo = std::map<RefineKey, Refined>;
  static std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

  // Moves the corners found on a coarse level by whole pixels of the full
  // level while the border correlation grows. False when the corners are
  // taken for no symbol's (see the floors above): they start too low to be
  // refined (and stay as they are), stand too low on the way, or end too
  // low to be read, border or clock tracks.
  static bool RefineCorners(YMatrixCode& m, RefineMemo& refined) {
    if (m.m_un32NumCorners != 4 || m.m_un32SymbolWidth < 2 || m.m_un32SymbolHeight < 2) return true;
    float c[4][2];
    for (int i = 0; i < 4; ++i) c[i][0] = m.m_Corners[i].x, c[i][1] = m.m_Corners[i].y;
    const int W = static_cast<int>(m.m_un32SymbolWidth), H = static_cast<int>(m.m_un32SymbolHeight);
    const float reach = std::max(2.0f, 0.5f * std::min(m.m_f32CellPitchX, m.m_f32CellPitchY));
    RefineKey key{m.m_un32SymbolWidth, m.m_un32SymbolHeight, m.m_eContrast == MXC_BLACK_ON_WHITE ? 1u : 0u,
                  Bits(reach)};
    for (int i = 0; i < 4; ++i) key[4 + 2 * i] = Bits(c[i][0]), key[5 + 2 * i] = Bits(c[i][1]);
    const auto known = refined.find(key);
    if (known != refined.end()) {
      if (!known->second.moved) return false;
      for (int i = 0; i < 4; ++i)
        m.m_Corners[i].x = known->second.corners[i][0], m.m_Corners[i].y = known->second.corners[i][1];
      if (m.m_un32CurrentCandidate < m.m_un32NumCandidates) m.m_Candidates[m.m_un32CurrentCandidate].findLevel = 0;
      return known->second.read;
    }
    Refined& result = refined[key];
    const RingPoints& ring = RingOf(W, H);
    // The thread's memo by an address taken once: left to itself, the
    // compiler works it out again (a call in a shared library) at every
    // score of the climb.
    thread_local ScoreMemo memoKept;
    ScoreMemo* memoAt = &memoKept;
    __asm__("" : "+r"(memoAt));
    ScoreMemo& memo = *memoAt;
    memo.Clear();
    const auto score = [&] { return memo.Get(c, [&] { return BorderScore(m, ring, c); }); };
    float best = score();
    result.moved = best >= kRefineFloor;
    if (!result.moved) return false;
    const RingPoints& clock = RingOf(W, H, true);
    bool clockLow = false;
    int taken = 0;
    for (float step = reach; step >= 0.49f; step /= 2) {
      for (int sweep = 0; sweep < 4; ++sweep) {
        bool moved = false;
        for (int k = 0; k < 8; ++k) {
          float& v = c[k / 2][k % 2];
          const float origin = v;
          for (float d : {-step, step}) {
            v = origin + d;
            const float s = score();
            if (s > best) {
              best = s;
              moved = true;
              break;
            }
            v = origin;
          }
        }
        // (Too low after the first sweep: the first step's floor then ends
        // the climb.)
        if (!moved || (taken == 0 && best < kFirstSweepFloor)) break;
      }
      ++taken;
      if ((taken == 1 && best < kFirstStepFloor) || (taken == 2 && best < kSecondStepFloor)) break;
      clockLow = taken == 2 && BorderScore(m, clock, c) < kSecondStepClockFloor;
      if (clockLow) break;
    }
    for (int i = 0; i < 4; ++i) m.m_Corners[i].x = c[i][0], m.m_Corners[i].y = c[i][1];
    if (m.m_un32CurrentCandidate < m.m_un32NumCandidates) m.m_Candidates[m.m_un32CurrentCandidate].findLevel = 0;
    std::memcpy(result.corners, c, sizeof c);
    result.read = !clockLow && best >= kReadFloor && BorderScore(m, clock, c) >= kClockFloor;
    return result.read;
  }

  // The corners of the quadrilaterals a reading has tried, in their order:
  // what one of them finds and samples hangs on its corners alone, so one
  // that did not read will not read again (the finer searches and the
  // completed and pushed corners often come back to the same corners).
  //
  // While `deferring`, a candidate whose size search over both families
  // found an ECC 200 size that did not read has its ECC 000-140 pass put
  // off (kept in `later`, see TryLater) until every list has been tried as
  // found: that pass reads an ECC 200 symbol never, and costs a false
  // candidate a third of its try. The ECC 200 pass of a fit that found an
  // ECC 000-140 size stays at once (a size a module off reads so).
  using Corners = std::array<std::int32_t, 8>;
  // What a reading of found corners (ReadFound) hangs on, bit for bit: the
  // size, contrast and flipping, the reading threshold, the level the
  // corners were found on, the module pitch and the corners. A search of
  // another family, of the same quadrilateral on the other plane, or of
  // one with its corners in another order often finds all of it again.
  using Found = std::array<std::uint32_t, 16>;
  struct Tried {
    std::set<Corners> corners;
    bool deferring = true;
    std::vector<YMatrixCodeCandidate> later;
    // The readings that did not read, and how many of ReadFound's two
    // steps they took.
    std::map<Found, int> failed;
    RefineMemo refined;
  };
  // A quadrilateral is tried once whichever of its corners comes first:
  // the level-1 and full-level searches often fit the one a coarser level
  // tried ahead with its corners numbered from another one, and the size
  // search and everything after it finds the same symbol from any of the
  // four (it tries every orientation of the finder). The corners are kept
  // from the least one on, in their cyclic order.
  static bool FirstTry(const YMatrixCodeCandidate& q, Tried& tried) {
    int first = 0;
    for (int i = 1; i < 4; ++i)
      if (q.x[i] < q.x[first] || (q.x[i] == q.x[first] && q.y[i] < q.y[first])) first = i;
    Corners key{};
    for (int i = 0; i < 4; ++i) key[2 * i] = q.x[(first + i) % 4], key[2 * i + 1] = q.y[(first + i) % 4];
    return tried.corners.insert(key).second;
  }

  // The ECC 000-140 passes put off, 32 candidates at a time in the list in
  // the order they were tried, each lot best first; the putting off ends.
  // True when one reads (the list then holds its lot, sorted).
  static bool TryLater(YMatrixCode& m, MXC_SYMBOL_CONTRAST givenContrast, char* text, unsigned size, Tried& tried) {
    tried.deferring = false;
    std::vector<YMatrixCodeCandidate> later;
    later.swap(tried.later);
    for (std::size_t from = 0; from < later.size(); from += 32) {
      const unsigned n = static_cast<unsigned>(std::min<std::size_t>(32, later.size() - from));
      std::copy(later.begin() + static_cast<std::ptrdiff_t>(from),
                later.begin() + static_cast<std::ptrdiff_t>(from + n), m.m_Candidates);
      m.m_un32NumCandidates = n;
      SortByScore(m);
      YMatrixCodeCandidate lot[32];
      std::copy(m.m_Candidates, m.m_Candidates + n, lot);
      for (unsigned c = 0; c < n; ++c) {
        m.m_un32CurrentCandidate = c;
        if (TryFamily(m, MXC_SIZE_ECC000_UNKNOWN, givenContrast, text, size, tried)) return true;
        m.m_Candidates[c] = lot[c];
      }
    }
    return false;
  }

  static Found FoundOf(const YMatrixCode& m) {
    const unsigned c = m.m_un32CurrentCandidate;
    const int level = c < m.m_un32NumCandidates && c < 32 ? m.m_Candidates[c].findLevel : -1;
    Found f{static_cast<std::uint32_t>(m.m_eSymbolSize),
            static_cast<std::uint32_t>(m.m_eContrast),
            static_cast<std::uint32_t>(m.m_eFlipping),
            m.m_un32ReadingThreshold,
            static_cast<std::uint32_t>(level),
            m.m_un32NumCorners,
            Bits(m.m_f32CellPitchX),
            Bits(m.m_f32CellPitchY)};
    for (int i = 0; i < 4; ++i) f[8 + 2 * i] = Bits(m.m_Corners[i].x), f[9 + 2 * i] = Bits(m.m_Corners[i].y);
    return f;
  }

  // ReadFound's steps up to `to` on what AutoFind found, less those a
  // reading of the very same has taken without reading.
  static bool ReadOnce(YMatrixCode& m, char* text, unsigned size, Tried& tried, int to = 2) {
    const Found found = FoundOf(m);
    const auto known = tried.failed.find(found);
    const int from = known != tried.failed.end() ? known->second : 0;
    if (from >= to) return false;
    if (ReadFound(m, text, size, from, to, tried.refined)) return true;
    tried.failed[found] = to;
    return false;
  }

  // AutoFind, then the direct and (unless excluded) mirrored readings.
  static bool TryCandidate(YMatrixCode& m, MXC_SYMBOL_SIZE givenSize, MXC_SYMBOL_CONTRAST givenContrast, char* text,
                           unsigned size, Tried& tried) {
    if (!FirstTry(m.m_Candidates[m.m_un32CurrentCandidate], tried)) return false;
    if (TryFamily(m, givenSize, givenContrast, text, size, tried)) return true;
    // With the size unknown, the best border fit may have come from the
    // other family: try the family it did not come from on its own.
    if (givenSize != MXC_SIZE_UNKNOWN || m.m_un32NumCorners != 4) return false;
    const bool wasEven = m.m_un32SymbolWidth % 2 == 0;
    if (wasEven && tried.deferring) {
      tried.later.push_back(m.m_Candidates[m.m_un32CurrentCandidate]);
      return false;
    }
    return TryFamily(m, wasEven ? MXC_SIZE_ECC000_UNKNOWN : MXC_SIZE_ECC200_UNKNOWN, givenContrast, text, size, tried);
  }

  // A quadrilateral whose corners miss a parallelogram's by this many
  // pixels or fewer (both coordinates summed) maps its border as the blend
  // of its corners does, to a fraction of a module: it is not tried again
  // on a tilted plane.
  static constexpr int kFlatSlack = 2;
  // One that misses it by more than this share of its half perimeter is
  // mostly a symbol on a tilted plane that its blended border does not
  // read: it is tried on the tilted plane first, then blended.
  static constexpr float kTiltedFirst = 0.03f;
  // One that misses it by more than this share is tried on the tilted
  // plane alone: the blend of its corners strays from the plane's rows and
  // columns by a good part of a module, and a blended reading after the
  // tilted one failed comes from quadrilaterals below 0.08 (of some five
  // thousand blended tries above 0.1, none read).
  static constexpr float kTiltedOnly = 0.1f;
  static bool TryFamily(YMatrixCode& m, MXC_SYMBOL_SIZE givenSize, MXC_SYMBOL_CONTRAST givenContrast, char* text,
                        unsigned size, Tried& tried) {
    // The border as the corners blend it first; when that does not read
    // and the candidate is no parallelogram (beyond kFlatSlack), the border
    // of a symbol on a tilted plane. Both are tried whatever the order,
    // but for a quadrilateral far off a parallelogram (kTiltedOnly).
    const YMatrixCodeCandidate& q = m.m_Candidates[m.m_un32CurrentCandidate];
    const int rx = q.x[0] - q.x[1] + q.x[2] - q.x[3], ry = q.y[0] - q.y[1] + q.y[2] - q.y[3];
    const int residual = std::abs(rx) + std::abs(ry);
    const bool flat = residual <= kFlatSlack;
    float half = 0;
    for (int i = 0; i < 4; ++i)
      half += std::hypot(static_cast<float>(q.x[(i + 1) % 4] - q.x[i]), static_cast<float>(q.y[(i + 1) % 4] - q.y[i]));
    half /= 2;
    const bool tiltedFirst = !flat && static_cast<float>(residual) > kTiltedFirst * half;
    const bool tiltedOnly = tiltedFirst && static_cast<float>(residual) > kTiltedOnly * half;
    float first[4][2] = {};
    for (int pass = 0; pass < 2; ++pass) {
      const int perspective = tiltedFirst ? 1 - pass : pass;
      m.m_eSymbolSize = givenSize;
      m.m_eContrast = givenContrast;
      if (perspective == 1 && flat) return false;
      if (perspective == 0 && tiltedOnly) return false;
      YOk();
      m.AutoFindOn(perspective == 1);
      if (YFailure()) continue;
      if (pass == 1 && !tiltedFirst) {
        // The same size and corners as before read no better.
        bool same = true;
        for (int i = 0; i < 4; ++i)
          same = same && std::fabs(first[i][0] - m.m_Corners[i].x) < 0.5f &&
                 std::fabs(first[i][1] - m.m_Corners[i].y) < 0.5f;
        if (same) return false;
      } else if (pass == 0) {
        for (int i = 0; i < 4; ++i) first[i][0] = m.m_Corners[i].x, first[i][1] = m.m_Corners[i].y;
      }
      if (ReadOnce(m, text, size, tried)) return true;
    }
    return false;
  }

  // The clock tracks' score at the corners as found, sampled the way the
  // digitizing samples them (`flipped`: corners 0 and 2 exchanged).
  static float FoundClock(YMatrixCode& m, int flipped) {
    if (m.m_un32NumCorners != 4 || m.m_un32SymbolWidth < 2 || m.m_un32SymbolHeight < 2) return 1;
    float c[4][2];
    for (int i = 0; i < 4; ++i) c[i][0] = m.m_Corners[i].x, c[i][1] = m.m_Corners[i].y;
    if (flipped != 0) std::swap(c[0], c[2]);
    return BorderScore(m, RingOf(static_cast<int>(m.m_un32SymbolWidth), static_cast<int>(m.m_un32SymbolHeight), true),
                       c);
  }

  // The digitizing and decoding of what AutoFind found: the corners as
  // found first (unless their border scored below kFoundFloor), refined on
  // the full-size level when they do not read (steps `from` to `to` - 1 of
  // the two).
  static bool ReadFound(YMatrixCode& m, char* text, unsigned size, int from, int to, RefineMemo& memo) {
    for (int refined = from; refined < to; ++refined) {
      if (refined == 0 && m.m_f32BestScore < kFoundFloor) continue;
      if (refined == 1 && !RefineCorners(m, memo)) break;
      for (int flipped = 0; flipped < 2; ++flipped) {
        if (flipped == 0 && m.m_eFlipping == MXC_FLIPPED) continue;
        if (flipped == 1 && m.m_eFlipping == MXC_NOT_FLIPPED) continue;
        if (refined == 0 && FoundClock(m, flipped) < kFoundClockFloor) continue;
        YOk();
        m.AutoDigitize(flipped);
        if (YFailure()) continue;
        YOk();
        m.DecodeSymbol(text, size);
        if (YSuccess()) {
          m.m_eFlipping = flipped ? MXC_FLIPPED : MXC_NOT_FLIPPED;
          return true;
        }
        Empty(text, size);
      }
    }
    return false;
  }

  // Candidate c, fitted on the level above `level`, at twice its size and
  // fitted again (range 1) to `level`'s edges.
  static void Finer(YMatrixCode& m, unsigned c, YImage<unsigned char>& level) {
    YMatrixCodeCandidate& q = m.m_Candidates[c];
    for (int i = 0; i < 4; ++i) q.x[i] *= 2, q.y[i] *= 2;
    m.m_un32CurrentCandidate = c;
    q.score = m.Improve(&level, 1);
  }

  // Candidate c, fitted on level `from`, refined down to the full level.
  static void RefineDown(YMatrixCode& m, unsigned c, int from) {
    for (int k = from; k > 0; --k) Finer(m, c, m.m_Pyramid[k - 1]);
  }

  static void SortByScore(YMatrixCode& m) {
    std::stable_sort(m.m_Candidates, m.m_Candidates + m.m_un32NumCandidates,
                     [](const YMatrixCodeCandidate& a, const YMatrixCodeCandidate& b) { return a.score > b.score; });
  }

  // The candidates, best first, until one reads: every candidate as found
  // (sorted by score first), or (`moved`) every candidate's moved
  // variants, one kind of move after the other, so that a candidate
  // further down the list reads before the variants of the ones above it
  // are tried. Each quadrilateral is tried once whatever the order, so the
  // order only decides which reads first.
  static bool TryCandidates(YMatrixCode& m, MXC_SYMBOL_SIZE givenSize, MXC_SYMBOL_CONTRAST givenContrast, char* text,
                            unsigned size, Tried& tried, bool moved) {
    if (!moved) SortByScore(m);
    const unsigned n = m.m_un32NumCandidates;
    YMatrixCodeCandidate found[32];
    std::copy(m.m_Candidates, m.m_Candidates + n, found);
    auto attempt = [&](unsigned c) {
      m.m_un32CurrentCandidate = c;
      if (TryCandidate(m, givenSize, givenContrast, text, size, tried)) return true;
      m.m_Candidates[c] = found[c];
      return false;
    };
    if (!moved) {
      for (unsigned c = 0; c < n; ++c)
        if (attempt(c)) return true;
      return false;
    }
    // Each side fitted on its own edge of the full level, within an eighth
    // of the mean side: clutter a module outside the symbol, or a light
    // corner between the clock tracks, pulls the corners of the joint fit
    // off the outline.
    for (unsigned c = 0; c < n; ++c) {
      YMatrixCodeCandidate& q = m.m_Candidates[c];
      const double sides = std::hypot(q.x[1] - q.x[0], q.y[1] - q.y[0]) + std::hypot(q.x[2] - q.x[1], q.y[2] - q.y[1]);
      if (SettleSides(m.m_Pyramid[0], q, std::max(3, static_cast<int>(sides / 16))) && attempt(c)) return true;
      q = found[c];
    }
    // The corner of an ECC 200 symbol between its clock tracks is light, so
    // the fitted quadrilateral may cut it: when the four corners are no
    // parallelogram, complete each corner from the other three in turn.
    for (unsigned c = 0; c < n; ++c) {
      const YMatrixCodeCandidate& before = found[c];
      const long rx = before.x[0] - before.x[1] + before.x[2] - before.x[3];
      const long ry = before.y[0] - before.y[1] + before.y[2] - before.y[3];
      if (rx * rx + ry * ry <= 4) continue;
      for (int i = 0; i < 4; ++i) {
        YMatrixCodeCandidate& q = m.m_Candidates[c];
        const int a = (i + 1) % 4, b = (i + 2) % 4, d = (i + 3) % 4;
        q.x[i] = before.x[a] + before.x[d] - before.x[b];
        q.y[i] = before.y[a] + before.y[d] - before.y[b];
        if (attempt(c)) return true;
      }
    }
    // The clock tracks alternate, so their outer edges are weak and the fit
    // may stop a module inside both of them: push the two sides meeting at
    // each corner out by a share of the opposite sides, from about one
    // module of a large symbol to one of a small one.
    for (unsigned c = 0; c < n; ++c) {
      const YMatrixCodeCandidate& before = found[c];
      for (const int share : {64, 32, 16, 8}) {
        for (int i = 0; i < 4; ++i) {
          YMatrixCodeCandidate& q = m.m_Candidates[c];
          const int next = (i + 1) % 4, prev = (i + 3) % 4;
          const long ax = (before.x[i] - before.x[prev]) / share, ay = (before.y[i] - before.y[prev]) / share;
          const long bx = (before.x[i] - before.x[next]) / share, by = (before.y[i] - before.y[next]) / share;
          q.x[i] += static_cast<std::int32_t>(ax + bx), q.y[i] += static_cast<std::int32_t>(ay + by);
          q.x[next] += static_cast<std::int32_t>(ax), q.y[next] += static_cast<std::int32_t>(ay);
          q.x[prev] += static_cast<std::int32_t>(bx), q.y[prev] += static_cast<std::int32_t>(by);
          if (attempt(c)) return true;
        }
      }
    }
    return false;
  }

  // The best candidate found so far, refined down to the full level the way
  // every candidate is and tried as found, before the finer levels are
  // searched: a clear symbol is usually the best candidate of a coarse
  // level and reads at once. When it does not read, the candidate goes back
  // as it was and the search goes on; its corners stay among the tried ones.
  //
  // Above level 2 the try is a quick one: the border as the corners blend
  // it, read as found, neither refined nor mapped nor of the other family,
  // and the corners are not counted as tried. A symbol that reads only so
  // is mostly found again, better fitted, on level 2; a false candidate
  // costs little.
  static bool TryAhead(YMatrixCode& m, int p, MXC_SYMBOL_SIZE givenSize, MXC_SYMBOL_CONTRAST givenContrast, char* text,
                       unsigned size, Tried& tried) {
    unsigned best = 0;
    for (unsigned c = 1; c < m.m_un32NumCandidates; ++c)
      if (m.m_Candidates[c].score > m.m_Candidates[best].score) best = c;
    // A best candidate whose border is a bar of clutter merged with the
    // symbol (looked at on level 1) is not tried ahead: it reads neither as
    // found nor refined, and the finer levels part bar and symbol. It stays
    // in the list and is tried with it.
    if (BarredBorder(m.m_Pyramid[1], m.m_Candidates[best], std::ldexp(1.0f, p - 1))) return false;
    const YMatrixCodeCandidate original = m.m_Candidates[best];
    m.m_un32CurrentCandidate = best;
    RefineDown(m, best, p);
    const auto quick = [&] {
      m.m_eSymbolSize = givenSize;
      m.m_eContrast = givenContrast;
      YOk();
      m.AutoFindOn(false);
      return YSuccess() && ReadOnce(m, text, size, tried, 1);
    };
    if (p > 2 ? quick() : TryCandidate(m, givenSize, givenContrast, text, size, tried)) {
      // The others as found on level p, at the scale of the full level.
      for (unsigned c = 0; c < m.m_un32NumCandidates; ++c) {
        if (c == best) continue;
        for (int i = 0; i < 4; ++i) m.m_Candidates[c].x[i] *= 1 << p, m.m_Candidates[c].y[i] *= 1 << p;
      }
      m.m_un32CurrentCandidate = best;
      return true;
    }
    m.m_Candidates[best] = original;
    return false;
  }

  // The full level through the log table and, when the level has one, its
  // half (level 1), a band of rows at a time: the halving reads the rows
  // the table has just written while they are still in the cache. The
  // half's pixels are those of halving the whole level (pairs of rows and
  // columns, an odd last one dropped). Returns the levels halved (0 or 1).
  static int MapAndHalve(YROIBW8* roi, YImage<unsigned char>* levels) {
    const int w = roi->GetWidth(), h = roi->GetHeight();
    auto* table = const_cast<unsigned char*>(LogTable());
    bool halve = w >= 2 && h >= 2;
    if (halve) {
      YOk();
      levels[1].SetSize(w >> 1, h >> 1);
      halve = YSuccess() && levels[1].GetImagePtr(0, 0) != nullptr;
    }
    if (!halve) {
      ImgLut(roi, &levels[0], table);
      return 0;
    }
    constexpr int kBand = 32;  // rows of the full level per step (even)
    // The rows mapped one by one by the vector body (LogMap.h) when the
    // image and the level share no byte, else through ImgLut.
    const unsigned char* src0 = roi->GetImagePtr(0, 0);
    unsigned char* dst0 = levels[0].GetImagePtr(0, 0);
    const std::ptrdiff_t srcPitch = h > 1 ? roi->GetImagePtr(0, 1) - src0 : 0;
    const std::ptrdiff_t dstPitch = h > 1 ? levels[0].GetImagePtr(0, 1) - dst0 : 0;
    const bool vector = src0 != nullptr && dst0 != nullptr && !lumarix::core::SharePixels(roi, &levels[0]) &&
                        MapsLogRow(src0, dst0, static_cast<std::size_t>(w));
    const LogLines& lines = LogTableLines();
    YROIBW8 from, to, pairs, half;
    from.Attach(roi);
    to.Attach(&levels[0]);
    pairs.Attach(&levels[0]);
    half.Attach(&levels[1]);
    bool done = true;
    for (int y = 0; y < h && done; y += kBand) {
      const int count = std::min(kBand, h - y);
      if (vector) {
        for (int r = y; r < y + count; ++r)
          simd_avx2::MapLogRow(lines, src0 + r * srcPitch, dst0 + r * dstPitch, static_cast<std::size_t>(w));
      } else {
        from.SetPlacement(0, y, w, count);
        to.SetPlacement(0, y, w, count);
        ImgLut(&from, &to, table);
      }
      if (YFailure()) done = false;
      else if (count >= 2) {
        pairs.SetPlacement(0, y, w & ~1, count & ~1);
        half.SetPlacement(0, y / 2, w >> 1, count >> 1);
        ImgHalve(&pairs, &half);
        done = YSuccess() != 0;
      }
    }
    return done ? 1 : 0;
  }

  static void AutoRead(YMatrixCode& m, YROIBW8* roi, char* text, unsigned size) {
    Empty(text, size);
    if (Void(roi)) {
      YSetError(1400);
      return;
    }
    m.m_n32OrgX = roi->GetTotalOrgX();
    m.m_n32OrgY = roi->GetTotalOrgY();
    YCodedImage& coded = *m.m_pCodedImage;
    if (m.m_un32Connexity == 4) coded.SetConnexity(OBJ_CONNEXITY_4);
    else if (m.m_un32Connexity == 8) coded.SetConnexity(OBJ_CONNEXITY_8);
    YImage<unsigned char>* levels = m.m_Pyramid;
    PyramidChanged();
    LayOutLevels(m, roi->GetWidth(), roi->GetHeight());
    int halved = 0;
    if (m.m_un32UseLogTable == 1) {
      halved = MapAndHalve(roi, levels);
    } else {
      for (int y = 0; y < roi->GetHeight(); ++y)
        std::memcpy(levels[0].GetImagePtr(0, y), roi->GetImagePtr(0, y), static_cast<std::size_t>(roi->GetWidth()));
    }
    if (YFailure()) return;
    m.m_un32PyramidLevels = static_cast<unsigned>(1 + halved);
    for (int k = 1 + halved; k < 6 && levels[k - 1].GetWidth() >= 2 && levels[k - 1].GetHeight() >= 2; ++k) {
      ImgHalve(&levels[k - 1], &levels[k], 1);
      if (YFailure()) return;
      m.m_un32PyramidLevels = static_cast<unsigned>(k + 1);
    }
    m.m_un32NumCandidates = 0;
    // Each candidate starts from the description the caller gave: a false
    // candidate must not narrow the size or contrast tried on the next ones.
    const MXC_SYMBOL_SIZE givenSize = m.m_eSymbolSize;
    const MXC_SYMBOL_CONTRAST givenContrast = m.m_eContrast;
    Tried tried;
    // Trying ahead reads the levels below as they are now: not when the
    // levels are filtered after their search.
    const bool ahead = m.m_n32BackgroundFilter == 0 && m.m_un32Smoothing != 3;
    bool readAhead = false;
    // Below level 2 the loop only refines the coarse candidates; unless the
    // levels are filtered after their search, that waits until the coarse
    // list is tried (often it is not: level 1's own candidates read first).
    // Each candidate's refinement is its own, so when it comes is no matter.
    int coarseLevel = 0;
    for (int p = static_cast<int>(m.m_un32PyramidLevels) - 1; p >= 0; --p) {
      YImage<unsigned char>& I = levels[p];
      if (ahead && p < 2 && coarseLevel == 0) coarseLevel = p + 1;
      if (coarseLevel == 0)
        for (unsigned c = 0; c < m.m_un32NumCandidates; ++c) Finer(m, c, I);
      YImage<unsigned char>& work = WorkOf(m, p);
      if (p >= 2 && p <= 5) {
        YOk();
        Search(m, I, p, 1 << (5 - p));
        if (YFailure()) return;
        if (ahead && p <= 3 && m.m_un32NumCandidates > 0) {
          YOk();
          if (TryAhead(m, p, givenSize, givenContrast, text, size, tried)) {
            readAhead = true;
            break;
          }
        }
      }
      // Background correction: each pixel against the mean of its
      // neighbourhood (half size |v|), kept as a two-level mask where it is
      // at least the mean (v < 0) or as the scaled difference (v > 0).
      if (m.m_n32BackgroundFilter != 0) {
        const long long v = m.m_n32BackgroundFilter;
        const unsigned half = static_cast<unsigned>(v < 0 ? -v : v);
        YOk();
        ImgConvolUniform(&I, &work, half, half);
        if (YFailure()) return;
        ImgOper(v < 0 ? IMG_GREATER_OR_EQUAL : IMG_SCALED_SUBTRACT, &I, &work, &I);
        PyramidChanged();
        tried.refined.clear();
        if (YFailure()) return;
      }
      if (m.m_un32Smoothing == 3) {
        // The level's edge image is free here: it takes the smoothed level.
        ImgConvolUniform(&I, &work, 1);
        for (int y = 0; y < I.GetHeight(); ++y)
          std::memcpy(I.GetImagePtr(0, y), work.GetImagePtr(0, y), static_cast<std::size_t>(I.GetWidth()));
        PyramidChanged();
        tried.refined.clear();
      }
    }
    if (readAhead) {
      m.m_WorkImage.SetSize(levels[0].GetWidth(), levels[0].GetHeight());
      YOk();
      if (m.m_n32CheckPrintQuality != 0) m.CheckPrintQuality(roi, 1);
      return;
    }
    bool found = m.m_un32NumCandidates > 0;
    auto tryList = [&](bool moved) {
      return m.m_un32NumCandidates > 0 && TryCandidates(m, givenSize, givenContrast, text, size, tried, moved);
    };
    // A quiet zone of about one module merges the symbol with clutter close
    // by on the coarse levels: when nothing read, the search runs again on
    // level p (1, then the full level), where that gap still parts them.
    // The gap of one module also parts the symbol's ink from the clutter's
    // where the edges of both, a pixel wide each, close it (a level this
    // search cannot split leaves the edge candidates alone): the ink of the
    // contrast the caller gave, dark when none (light ink is searched last
    // then, edges apart).
    const Split ink = givenContrast == MXC_WHITE_ON_BLACK ? Split::kLightInk : Split::kDarkInk;
    InkCuts inkCuts[6];
    for (InkCuts& c : inkCuts) c.bothSides = givenContrast == MXC_CONTRAST_UNKNOWN;
    auto searchAgain = [&](int p, bool edges, Split split) {
      m.m_un32NumCandidates = 0;
      YOk();
      if (edges) Search(m, levels[p], p, 2);
      if (YFailure()) return false;
      Search(m, levels[p], p, 2, split, &inkCuts[p]);
      YOk();
      for (unsigned c = 0; c < m.m_un32NumCandidates; ++c) RefineDown(m, c, p);
      found = found || m.m_un32NumCandidates > 0;
      return true;
    };
    struct List {
      YMatrixCodeCandidate q[32];
      unsigned n = 0;
    };
    auto keep = [&](List& l) {
      l.n = m.m_un32NumCandidates;
      std::copy(m.m_Candidates, m.m_Candidates + l.n, l.q);
    };
    auto bringBack = [&](const List& l) {
      m.m_un32NumCandidates = l.n;
      std::copy(l.q, l.q + l.n, m.m_Candidates);
    };
    // When the best coarse candidates tried ahead did not read, the symbol
    // is usually merged with clutter on the coarse levels: level 1, where a
    // gap of a module still parts them, is searched and its candidates tried
    // as found before the other coarse ones, then the full level's as found,
    // then the ECC 000-140 passes put off on the way (see Tried), and only
    // then the moved variants of each list in the same order (some
    // twenty tries per candidate: a symbol found as it is on a finer level
    // reads far sooner). Each quadrilateral is tried once whatever the order.
    List coarse, level1, level0;
    keep(coarse);
    // The coarse list, refined down to the full level and sorted the first
    // time it is brought back.
    auto bringBackCoarse = [&] {
      bringBack(coarse);
      if (coarseLevel == -1) return;
      for (unsigned c = 0; c < m.m_un32NumCandidates; ++c) RefineDown(m, c, coarseLevel);
      SortByScore(m);
      keep(coarse);
      coarseLevel = -1;
    };
    bool read = false, searched1 = false, searched0 = false, failed = false;
    if (static_cast<int>(m.m_un32PyramidLevels) > 1) {
      searched1 = searchAgain(1, true, ink);
      failed = !searched1;
      if (searched1) {
        keep(level1);
        read = tryList(false);
      }
    }
    if (!read) {
      bringBackCoarse();
      read = tryList(false);
    }
    if (!read && !failed) {
      searched0 = searchAgain(0, true, ink);
      if (searched0) {
        keep(level0);
        read = tryList(false);
      }
    }
    // The ECC 000-140 passes put off while the lists were tried as found.
    if (!read) read = TryLater(m, givenContrast, text, size, tried);
    if (!read) {
      bringBackCoarse();
      read = tryList(true);
    }
    if (!read && searched1) {
      bringBack(level1);
      read = tryList(true);
    }
    if (!read && searched0) {
      bringBack(level0);
      read = tryList(true);
    }
    for (int p = 1; p >= 0 && !read && !failed && givenContrast == MXC_CONTRAST_UNKNOWN; --p)
      if (p < static_cast<int>(m.m_un32PyramidLevels) && searchAgain(p, false, Split::kLightInk))
        read = tryList(false) || tryList(true);
    m.m_WorkImage.SetSize(levels[0].GetWidth(), levels[0].GetHeight());
    if (!found) {
      m.m_un32NumCorners = 0;
      YSetError(10012);
      return;
    }
    if (!read) {
      YSetError(10019);
      return;
    }
    if (m.m_n32CheckPrintQuality != 0) m.CheckPrintQuality(roi, 1);
  }
};

void YMatrixCode::RoughLocation(YROIBW8* image) { MatrixCodeReading::Rough(*this, image); }

void YMatrixCode::ReadSymbol(YROIBW8* roi, char* text, unsigned size) {
  Empty(text, size);
  m_n32OrgX = roi != nullptr ? roi->GetTotalOrgX() : 0;
  m_n32OrgY = roi != nullptr ? roi->GetTotalOrgY() : 0;
  auto step = [&](auto&& f) {
    YOk();
    f();
    if (YFailure()) {
      YTraceError("YMatrixCode::ReadSymbol (ASCII)");
      return false;
    }
    return true;
  };
  if (!step([&] { RoughLocation(roi); }) || !step([&] { FineLocation(); }) || !step([&] { Digitize(); }) ||
      !step([&] { DecodeSymbol(text, size); }))
    return;
  if (m_n32CheckPrintQuality != 0) {
    const Y_ERRORS warning = YGetError();
    CheckPrintQuality(roi, 0);
    if (YSuccess() && warning != 0) YSetError(warning);
  }
}

void YMatrixCode::ReadSymbol(YROIBW8* roi, unsigned short* text, unsigned size) {
  ReadSymbol(roi, reinterpret_cast<char*>(text), size);
  if (YFailure()) {
    YTraceError("YMatrixCode::ReadSymbol (Unicode)");
    return;
  }
  Widen(text, size);
}

void YMatrixCode::AutoReadSymbol(YROIBW8* roi, char* text, unsigned size) {
  YOk();
  MatrixCodeReading::AutoRead(*this, roi, text, size);
  if (YFailure()) YTraceError("YMatrixCode::AutoReadSymbol");
}

void YMatrixCode::AutoReadSymbol(YROIBW8* roi, unsigned short* text, unsigned size) {
  AutoReadSymbol(roi, reinterpret_cast<char*>(text), size);
  if (YFailure()) {
    YTraceError("YMatrixCode::AutoReadSymbol (Unicode)");
    return;
  }
  Widen(text, size);
}

// The blob lists start at one block each and grow as an image needs: the
// default reserve (thousands of runs and objects, zeroed and chained) cost
// a quarter of a typical automatic reading for every reader made.
YCodedImage* lumarix::mxc::NewCodedImage() { return new YCodedImage(1, 1); }
void lumarix::mxc::DeleteCodedImage(YCodedImage* c) { delete c; }

#else
YCodedImage* lumarix::mxc::NewCodedImage() { return nullptr; }
void lumarix::mxc::DeleteCodedImage(YCodedImage*) {}
#endif
