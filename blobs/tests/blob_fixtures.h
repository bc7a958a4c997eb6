// Blob test fixtures: binary images drawn from text, the runs of a coded
// image as plain values, and a flood-fill reference labelling.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TraceCapture.h"
#include "YObject.h"

namespace blobtest {

// Rows of text, '#' (or any digit, its value) for foreground, '.' background.
inline void Paint(YImageBW8& img, const std::vector<std::string>& rows, unsigned char on = 255) {
  img.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      const char ch = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      img.SetPixel(ch == '#' ? on : (ch >= '0' && ch <= '9') ? static_cast<unsigned char>(ch - '0') : 0, x, y);
    }
}

struct RunValue {
  int start, row, length, cls, object;
  bool operator==(const RunValue&) const = default;
};

inline std::vector<RunValue> Runs(YCodedImage& c) {
  std::vector<RunValue> out;
  for (YListItem* it = c.GetFirstRunPtr(); it; it = c.GetNextRunPtr(it)) {
    const YRunData* r = c.GetRunDataPtr(it);
    out.push_back({r->m_n32Start, r->m_n32Row, r->m_n32Length, r->m_n32Class, r->m_n32ObjNum});
  }
  return out;
}

// Object numbers in list order.
inline std::vector<int> Order(YCodedImage& c) {
  std::vector<int> out;
  for (YListItem* it = c.GetFirstObjPtr(); it; it = c.GetNextObjPtr(it))
    out.push_back(c.GetObjDataPtr(it)->m_n32ObjNum);
  return out;
}

// Area, box (x0, y0, x1, y1) and the sums of x and y of one connected set.
struct Blob {
  long long area = 0, sx = 0, sy = 0;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  auto Key() const { return std::make_tuple(area, x0, y0, x1, y1, sx, sy); }
};

// Independent reference: flood fill of the non-zero pixels (with
// `byValue`, of the pixels of one value).
inline std::multiset<std::tuple<long long, int, int, int, int, long long, long long>> FloodFill(YImageBW8& img,
                                                                                                bool eight,
                                                                                                bool byValue = false) {
  const int w = img.GetWidth(), h = img.GetHeight();
  std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
  std::multiset<std::tuple<long long, int, int, int, int, long long, long long>> out;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!img.GetPixel(x, y) || seen[static_cast<std::size_t>(y) * w + x]) continue;
      Blob b;
      stack.push_back({x, y});
      seen[static_cast<std::size_t>(y) * w + x] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++b.area;
        b.sx += px;
        b.sy += py;
        b.x0 = std::min(b.x0, px);
        b.y0 = std::min(b.y0, py);
        b.x1 = std::max(b.x1, px);
        b.y1 = std::max(b.y1, py);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0)) continue;
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            char& s = seen[static_cast<std::size_t>(ny) * w + nx];
            if (s || !img.GetPixel(nx, ny)) continue;
            if (byValue && img.GetPixel(nx, ny) != img.GetPixel(px, py)) continue;
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      out.insert(b.Key());
    }
  return out;
}

inline float FloatFeature(YCodedImage& c, int id, int number) {
  float v = -12345.0f;
  EXPECT_EQ(c.GetObjectFeature(id, number, v), 0) << "feature " << id;
  return v;
}
inline int IntFeature(YCodedImage& c, int id, int number) {
  int v = -12345;
  EXPECT_EQ(c.GetObjectFeature(id, number, v), 0) << "feature " << id;
  return v;
}

// Silent traces for the whole test.
struct Quiet {
  TraceCapture trace{Y_TRACE_SILENT};
};

}  // namespace blobtest
