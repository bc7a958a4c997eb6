// Rotating calipers over the hull's edges.
#include "blobs/Feret.h"

#include <cmath>

namespace lumarix::blobs {

// Finds the narrowest rectangle around a convex polygon that has a side along one of its edges.
// For each edge P to R, q walks to the vertex farthest by D, and the edge with the least distance
// wins, the first on a tie. Projecting the points on that edge gives the other extent. The points
// must run counterclockwise on screen, so that D is positive inside; a single point gives a box of
// size zero.
short FeretBox(YPathVector* polygon, float& width, float& height, float& centreX, float& centreY, float& angle) {
  const int n = static_cast<int>(polygon->GetNumElements());
  if (n == 0) {
    YSetError(32767);
    return 32767;
  }
  const YPath* p = polygon->GetDataPtr();
  auto D = [](const YPath& P, const YPath& R, const YPath& v) {
    return static_cast<long long>(v.x - P.x) * (R.y - P.y) - static_cast<long long>(v.y - P.y) * (R.x - P.x);
  };
  int q = 0;
  float best = 0.0f;
  int bestR = -1, bestQ = 0;
  for (int e = 0; e < n; ++e) {
    const YPath& P = p[(e + n - 1) % n];
    const YPath& R = p[e];
    // The farthest vertex only moves forward round a convex polygon, so q carries over from edge
    // to edge; guard ends the walk after n steps.
    for (int guard = 0; guard < n && D(P, R, p[(q + 1) % n]) > D(P, R, p[q]); ++guard) q = (q + 1) % n;
    if (R.x == P.x && R.y == P.y) {
      width = height = 0.0f;
      centreX = P.x;
      centreY = P.y;
      angle = 0.0f;
      return 0;
    }
    const float dx = static_cast<float>(R.x - P.x), dy = static_cast<float>(R.y - P.y);
    const float distance = static_cast<float>(D(P, R, p[q])) / std::sqrt(dx * dx + dy * dy);
    if (bestR < 0 || distance < best) {
      best = distance;
      bestR = e;
      bestQ = q;
    }
  }
  const YPath& R = p[bestR];
  const YPath& P = p[(bestR + n - 1) % n];
  int smallest = 0, largest = 0;
  long long lo = 0, hi = 0;
  for (int i = 0; i < n; ++i) {
    const long long proj =
        static_cast<long long>(p[i].x - P.x) * (R.x - P.x) + static_cast<long long>(p[i].y - P.y) * (R.y - P.y);
    if (i == 0 || proj < lo) {
      lo = proj;
      smallest = i;
    }
    if (i == 0 || proj > hi) {
      hi = proj;
      largest = i;
    }
  }
  // For (0,0), (0,2), (4,2), (4,0) the first edge wins with 8 / 4 = 2. Then phi is -pi/2, u is y
  // and w is -x: width 2, height 4, centre (2, 1).
  const float phi = 1.5707964f - std::atan2(static_cast<float>(R.y - P.y), static_cast<float>(R.x - P.x));
  const float c = std::cos(phi), s = std::sin(phi);
  auto u = [&](const YPath& v) { return c * static_cast<float>(v.x) - s * static_cast<float>(v.y); };
  auto w = [&](const YPath& v) { return s * static_cast<float>(v.x) + c * static_cast<float>(v.y); };
  width = u(p[bestQ]) - u(R);
  height = w(p[largest]) - w(p[smallest]);
  const float uc = (u(p[bestQ]) + u(R)) / 2.0f, wc = (w(p[smallest]) + w(p[largest])) / 2.0f;
  centreX = c * uc + s * wc;
  centreY = -s * uc + c * wc;
  angle = phi;
  return 0;
}

}  // namespace lumarix::blobs
