// Speed of the blob library against OpenCV (single-threaded) and the
// standard library: labelling with area, box and centre features, convex
// hulls of every object (discs, whose runs come in row order, and rings,
// whose runs do not: each ring is two arcs merged at its bottom), and
// sorting the objects by area.
// Before the timings, each pair's results are compared once (stderr).
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "YObject.h"
#include "bench_common.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace bench;

constexpr int kW = 4096, kH = 4096;
// PaintShapes gives noise of 0 to 109 and shapes of 150 to 249, so no pixel equals the threshold.
// It therefore makes no difference that cv::threshold keeps only values strictly above it.
constexpr unsigned kThreshold = 128;
const std::string kLabelCase = "BW8_4096x4096_discs";
const std::string kRingCase = "BW8_4096x4096_rings";

// Background noise below the threshold and, above it, discs of radii from
// `radius` on (`radii` of them), or rings `width` pixels deep (0: discs).
void PaintShapes(YImageBW8& img, int shapes, unsigned seed, int radius, int radii, int width = 0) {
  // The generator's sequence is fixed by the standard and is reduced with % instead of a library
  // distribution, so a seed gives the same image on every platform. Adding or removing a draw
  // changes everything painted after it.
  std::mt19937 rng(seed);
  for (int y = 0; y < img.GetHeight(); ++y) {
    unsigned char* row = img.GetImagePtr(0, y);
    for (int x = 0; x < img.GetWidth(); ++x) row[x] = static_cast<unsigned char>(rng() % 110);
  }
  for (int i = 0; i < shapes; ++i) {
    // Radii run from radius to radius + radii - 1. A pixel is painted when inner < d <= r * r,
    // with d its squared distance from the centre: r = 5 and width = 2 give inner = 9, so d from
    // 10 to 25 is kept. For discs inner is -1, which lets the centre pixel with d = 0 pass.
    const int r = radius + static_cast<int>(rng() % radii), inner = width ? (r - width) * (r - width) : -1;
    const int cx = static_cast<int>(rng() % img.GetWidth()), cy = static_cast<int>(rng() % img.GetHeight());
    // Centres may fall anywhere in the image, so the loops are clamped to it and shapes at the
    // border are cut. Shapes may also overlap and merge, which leaves fewer objects than shapes
    // painted.
    for (int y = std::max(0, cy - r); y <= std::min(img.GetHeight() - 1, cy + r); ++y)
      for (int x = std::max(0, cx - r); x <= std::min(img.GetWidth() - 1, cx + r); ++x) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r && d > inner) img.GetImagePtr(0, y)[x] = static_cast<unsigned char>(150 + rng() % 100);
      }
  }
}

using Box = std::tuple<int, int, int, int, int>;  // area, x, y, width, height

// Needs the area and limit features to have been analysed already. Its one caller is the OpenCV
// comparison, hence the attribute for builds without OpenCV.
[[maybe_unused]] std::vector<Box> OurBoxes(YCodedImage& c) {
  std::vector<Box> out;
  for (YListItem* it = c.GetFirstObjPtr(); it; it = c.GetNextObjPtr(it)) {
    const int n = c.GetObjDataPtr(it)->m_n32ObjNum;
    int area = 0;
    float cx = 0, cy = 0, w = 0, h = 0;
    c.GetObjectFeature(OBJ_AREA, n, area);
    c.GetObjectFeature(OBJ_LIMIT_CENTER_X, n, cx);
    c.GetObjectFeature(OBJ_LIMIT_CENTER_Y, n, cy);
    c.GetObjectFeature(OBJ_LIMIT_WIDTH, n, w);
    c.GetObjectFeature(OBJ_LIMIT_HEIGHT, n, h);
    // Turns the box centre into the left and top pixel that OpenCV reports. Columns 10 to 13 have
    // width 4 and centre 11.5, and 11.5 - 1.5 = 10.
    out.emplace_back(area, static_cast<int>(cx - (w - 1) / 2), static_cast<int>(cy - (h - 1) / 2), static_cast<int>(w),
                     static_cast<int>(h));
  }
  // The two labellers may number objects differently, so both lists are sorted before they are
  // compared.
  std::sort(out.begin(), out.end());
  return out;
}

// The objects of one image, for hulls: ours from the runs, the peer's from
// the same run end points.
struct Hulls {
  YImageBW8 image{kW, kH};
  YCodedImage coded;
  YPathVector hull;
  std::size_t ourVertices = 0;
#if LUMARIX_HAVE_OPENCV
  std::vector<std::vector<cv::Point>> points;
  std::vector<cv::Point> peerHull;
  std::size_t peerVertices = 0;
#endif
  // Call it once, after the image is painted: points is appended to and not cleared, so a second
  // call would break its match with the object list.
  void Build() {
    coded.SetThreshold(kThreshold);
    ObjBuildObjects(&image, &coded);
#if LUMARIX_HAVE_OPENCV
    for (YListItem* it = coded.GetFirstObjPtr(); it; it = coded.GetNextObjPtr(it)) {
      std::vector<cv::Point> p;
      YListItem* run = coded.GetObjFirstRunPtr(it);
      for (int k = 0; k < coded.GetNumObjectRuns(it); ++k, run = coded.GetNextRunPtr(run)) {
        const YRunData* r = coded.GetRunDataPtr(run);
        // Both ends of a run are enough for the hull, since the pixels between them lie on the
        // segment joining them. Start 5 and length 3 give x = 5 and x = 7; a run of one pixel
        // gives the same point twice.
        p.emplace_back(r->m_n32Start, r->m_n32Row);
        p.emplace_back(r->m_n32Start + r->m_n32Length - 1, r->m_n32Row);
      }
      // Entry i belongs to the i-th object of the list. HullEntry pairs them by that position, so
      // coded must not be sorted or rebuilt later.
      points.push_back(std::move(p));
    }
#endif
  }
};

struct Data {
  // Kept apart from discs.coded, so that the labelling entry can rebuild it on each call without
  // disturbing the objects that discs.points was taken from.
  YCodedImage labelled;
  Hulls discs, rings;
  // Sorting: 50,000 objects with analysed areas, and their keys.
  YImageBW8 grid{1792, 1792};
  YCodedImage sorted;
  // Pairs of area and object number; the peer sorts keysCopy so that keys stays in its first
  // order.
  std::vector<std::pair<int, int>> keys, keysCopy;
  bool descending = false;
#if LUMARIX_HAVE_OPENCV
  cv::Mat binary, labels, stats, centroids;
#endif
  Data() {
    // Discs with radii from 2 to 8; the rings below have radii from 5 to 20 and are 2 pixels deep.
    PaintShapes(discs.image, 30000, 1, 2, 7);
    labelled.SetThreshold(kThreshold);
    discs.Build();
    PaintShapes(rings.image, 12000, 3, 5, 16, 2);
    rings.Build();
    // One small rectangle of random size in each 8 x 8 cell.
    std::mt19937 rng(2);
    // 224 cells of 8 pixels fill the 1792 of the grid's side. A rectangle is at most 6 x 6 and
    // starts at its cell's corner, so at least 2 pixels separate neighbours and none merge: 224 *
    // 224 = 50176 objects.
    for (int cy = 0; cy < 224; ++cy)
      for (int cx = 0; cx < 224; ++cx) {
        const int w = 1 + static_cast<int>(rng() % 6), h = 1 + static_cast<int>(rng() % 6);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) grid.GetImagePtr(0, cy * 8 + y)[cx * 8 + x] = 255;
      }
    sorted.SetThreshold(kThreshold);
    ObjBuildObjects(&grid, &sorted);
    // The areas have to be analysed before the loop below can read them into keys.
    ObjAnalyseObjects(&sorted, OBJ_AREA);
    for (YListItem* it = sorted.GetFirstObjPtr(); it; it = sorted.GetNextObjPtr(it)) {
      int area = 0;
      sorted.GetObjectFeature(OBJ_AREA, it, area);
      keys.emplace_back(area, sorted.GetObjDataPtr(it)->m_n32ObjNum);
    }
    std::fprintf(stderr, "labelling image: %d objects; rings: %d objects; sorting: %d objects\n",
                 discs.coded.GetNumObjects(), rings.coded.GetNumObjects(), sorted.GetNumObjects());
  }
};

// Built on the first call and kept until the program ends, so the references that the entries
// capture stay valid while the benchmarks run.
Data& D() {
  static Data data;
  return data;
}

// Every object's hull, against the peer's hull of its run end points.
Entry HullEntry(const char* op, const std::string& kase, Hulls& h, std::size_t bytes) {
  // The entry keeps a reference to h, which must outlive it. Without OpenCV both the peer and the
  // comparison are null.
  return {
    op, kase,
        [&h] {
          // Reset on each call, as the function is run repeatedly and the sum would otherwise grow
          // from run to run.
          h.ourVertices = 0;
          for (YListItem* it = h.coded.GetFirstObjPtr(); it; it = h.coded.GetNextObjPtr(it)) {
            h.coded.ObjectConvexHull(it, &h.hull);
            h.ourVertices += h.hull.GetNumElements();
          }
        },
#if LUMARIX_HAVE_OPENCV
        std::function<void()>([&h] {
          h.peerVertices = 0;
          for (const auto& p : h.points) {
            cv::convexHull(p, h.peerHull);
            h.peerVertices += h.peerHull.size();
          }
        }),
#else
        nullptr,
#endif
        bytes,
#if LUMARIX_HAVE_OPENCV
        [&h] {
          // The same vertex sets, object by object (single pixels aside:
          // ours lists the point twice).
          std::size_t i = 0, differ = 0;
          for (YListItem* it = h.coded.GetFirstObjPtr(); it; it = h.coded.GetNextObjPtr(it), ++i) {
            h.coded.ObjectConvexHull(it, &h.hull);
            // Compared as sorted sets, because the two libraries may start at different vertices
            // or go round in opposite directions. Removing duplicates makes a point listed twice
            // equal to one listed once.
            std::vector<std::pair<int, int>> a, b;
            for (unsigned k = 0; k < h.hull.GetNumElements(); ++k)
              a.emplace_back(h.hull.GetDataPtr()[k].x, h.hull.GetDataPtr()[k].y);
            cv::convexHull(h.points[i], h.peerHull);
            for (const cv::Point& p : h.peerHull) b.emplace_back(p.x, p.y);
            std::sort(a.begin(), a.end());
            a.erase(std::unique(a.begin(), a.end()), a.end());
            std::sort(b.begin(), b.end());
            b.erase(std::unique(b.begin(), b.end()), b.end());
            differ += a != b;
          }
          std::fprintf(stderr, "hulls: %zu of %zu objects with other vertex sets\n", differ, i);
          return differ == 0;
        }
#else
        nullptr
#endif
  };
}

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
  const std::size_t bytes = static_cast<std::size_t>(kW) * kH;

  e.push_back({
    "LabelWithFeatures", kLabelCase,
        [&s] {
          ObjBuildObjects(&s.discs.image, &s.labelled);
          // OBJ_LIMIT supplies the box centre, width and height that OurBoxes reads in the
          // comparison. The gravity centres stand against OpenCV's centroids as work done, but are
          // not compared.
          ObjAnalyseObjects(&s.labelled, OBJ_AREA, OBJ_LIMIT, OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y);
        },
        PEER({
          static cv::Mat src = Wrap(D().discs.image, CV_8UC1);
          cv::threshold(src, D().binary, kThreshold, 255, cv::THRESH_BINARY);
          cv::connectedComponentsWithStats(D().binary, D().labels, D().stats, D().centroids, 8, CV_32S);
        }),
        bytes,
#if LUMARIX_HAVE_OPENCV
        [&s] {
          // Reads what the last runs of both sides left in stats and labelled, so both must have
          // run before. Label 0 is OpenCV's background and is skipped. The field order has to be
          // that of Box.
          std::vector<Box> peer;
          for (int i = 1; i < s.stats.rows; ++i)
            peer.emplace_back(s.stats.at<int>(i, cv::CC_STAT_AREA), s.stats.at<int>(i, cv::CC_STAT_LEFT),
                              s.stats.at<int>(i, cv::CC_STAT_TOP), s.stats.at<int>(i, cv::CC_STAT_WIDTH),
                              s.stats.at<int>(i, cv::CC_STAT_HEIGHT));
          std::sort(peer.begin(), peer.end());
          const std::vector<Box> ours = OurBoxes(s.labelled);
          std::fprintf(stderr, "labelling: %zu objects (OpenCV %zu)\n", ours.size(), peer.size());
          return ours == peer;
        }
#else
        nullptr
#endif
  });

  e.push_back(HullEntry("ConvexHulls", kLabelCase, s.discs, bytes));
  e.push_back(HullEntry("ConvexHulls", kRingCase, s.rings, bytes));

  e.push_back({"SortByArea", "50000_objects",
               [&s] {
                 // Alternating directions, so that every call reorders the list.
                 s.descending = !s.descending;
                 ObjSortObjectsUsingFeature(&s.sorted, OBJ_AREA,
                                            s.descending ? OBJ_SORT_DESCENDING : OBJ_SORT_ASCENDING);
               },
               std::function<void()>([&s] {
                 // The copy is part of the timed work: without it, every call after the first
                 // would sort keys already in order.
                 s.keysCopy = s.keys;
                 std::stable_sort(s.keysCopy.begin(), s.keysCopy.end(),
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
               }),
               s.keys.size() * sizeof(s.keys[0]),
               [&s] {
                 // The timed runs may have ended in either direction, so the list is put in
                 // ascending order to match the peer. keysCopy must already hold a peer run's
                 // result. Only areas are compared, so the order among equal areas does not
                 // matter.
                 ObjSortObjectsUsingFeature(&s.sorted, OBJ_AREA, OBJ_SORT_ASCENDING);
                 std::size_t i = 0;
                 bool same = true;
                 for (YListItem* it = s.sorted.GetFirstObjPtr(); it; it = s.sorted.GetNextObjPtr(it), ++i) {
                   int area = 0;
                   s.sorted.GetObjectFeature(OBJ_AREA, it, area);
                   same = same && area == s.keysCopy[i].first;
                 }
                 return same;
               }});
  return e;
}

}  // namespace

// Entries is evaluated before bench::Run starts, so painting the images and building the objects
// stay outside the timings.
int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
