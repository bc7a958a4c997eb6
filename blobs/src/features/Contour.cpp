// Contour measures: a walk along the pixel edges around a closed chain of
// boundary pixels, summing exact moments of the enclosed pixels.
#include <cstdint>

#include "YObject.h"

namespace {

constexpr Y_ERRORS kNotAContour = 1505;
constexpr Y_ERRORS kNoElements = 1613;

// The eight neighbour steps, clockwise on screen from up-left.
constexpr int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

int StateOf(int dx, int dy) {
  for (int k = 0; k < 8; ++k)
    if (kDx[k] == dx && kDy[k] == dy) return k;
  return -1;
}

// Horizontal pixel edges feed A, SY2, SY3 and SXY, vertical ones SX2 and SX3. They are taken at
// grid corners, where pixel x lies between x and x + 1.
struct Sums {
  long long A = 0, SX2 = 0, SY2 = 0;
  double SX3 = 0, SY3 = 0, SXY = 0;
};

// The crack walk; false for a chain with a step that is not a neighbour
// step (a repeated point included).
bool Walk(const YPath* p, int n, Sums& s) {
  // Needs n of at least 2. The step into the last pixel tells at which of its corners the walk
  // begins.
  const int ddx = p[n - 1].x - p[n - 2].x, ddy = p[n - 1].y - p[n - 2].y;
  long long X = p[n - 1].x, Y = p[n - 1].y;
  if (ddx < 0) {
    X += 1;
    if (ddy <= 0) Y += 1;
  } else if (ddx == 0) {
    if (ddy < 0) Y += 1;
    else if (ddy > 0) X += 1;
    else return false;
  } else if (ddy < 0) {
    Y += 1;
  }
  int prev = StateOf(ddx, ddy);
  if (prev < 0) return false;
  for (int i = 0; i < n; ++i) {
    const YPath& from = p[i == 0 ? n - 1 : i - 1];
    // prev led into the pixel from, and e leads out of it. At i 0 that is the step closing the
    // chain, so the first point must not be repeated at the end.
    const int e = StateOf(p[i].x - from.x, p[i].y - from.y);
    if (e < 0) return false;
    const int back = (e + 4) % 8;  // the step reversed
    int state = prev;
    // Turns clockwise from the arriving direction to the reverse of the leaving one, adding the
    // pixel's edges passed on the way. The test comes last because a chain that goes straight back
    // needs the full turn, as both pixels of the chain (0, 0), (1, 0) do.
    do {
      const int next = (state + 1) % 8;
      if (next != back) {
        if (state == 0) {  // (-1,-1) -> (0,-1)
          const long long before = X;
          X -= 1;
          // Leftward edges lie below their pixels and add, rightward ones lie above and subtract;
          // for a clockwise chain the difference is the pixel count.
          s.A += Y;
          s.SY2 += Y * Y;
          s.SY3 += static_cast<double>(Y * Y * Y);
          s.SXY += static_cast<double>((before + X) * Y * Y);
        } else if (state == 6) {  // (-1,1) -> (-1,0)
          Y += 1;
          s.SX2 += X * X;
          s.SX3 += static_cast<double>(X * X * X);
        } else if (state == 2) {  // (1,-1) -> (1,0)
          Y -= 1;
          s.SX2 -= X * X;
          s.SX3 -= static_cast<double>(X * X * X);
        } else if (state == 4) {  // (1,1) -> (0,1)
          const long long before = X;
          X += 1;
          s.A -= Y;
          s.SY2 -= Y * Y;
          s.SY3 -= static_cast<double>(Y * Y * Y);
          s.SXY -= static_cast<double>((before + X) * Y * Y);
        }
      }
      state = next;
    } while (state != back);
    prev = e;
  }
  return true;
}

}  // namespace

void ObjContourArea(YPathVector* contour, int& area) {
  const int n = static_cast<int>(contour->GetNumElements());
  if (n == 0) {
    YSetError(kNoElements);
    YTraceError("ObjContourArea");
    return;
  }
  // Walk reads the last two points, so a single pixel is answered here.
  if (n == 1) {
    area = 1;
    return;
  }
  YOk();
  Sums s;
  if (!Walk(contour->GetDataPtr(), n, s)) {
    YSetError(kNotAContour);
    YTraceError("ObjContourArea");
    return;
  }
  area = static_cast<int>(s.A);
}

void ObjContourGravityCenter(YPathVector* contour, int& area, float& x, float& y) {
  const int n = static_cast<int>(contour->GetNumElements());
  if (n == 0) {
    YSetError(kNoElements);
    YTraceError("ObjContourGravityCenter");
    return;
  }
  const YPath* p = contour->GetDataPtr();
  if (n == 1) {
    area = 1;
    x = p[0].x;
    y = p[0].y;
    return;
  }
  YOk();
  Sums s;
  if (!Walk(p, n, s)) {
    YSetError(kNotAContour);
    YTraceError("ObjContourGravityCenter");
    return;
  }
  if (s.A == 0) {  // no enclosed pixel (a chain listed counterclockwise)
    area = -1;
    x = y = 0.0f;
    return;
  }
  area = static_cast<int>(s.A);
  // SX2 sums 2x + 1 over the pixels, the step from x * x to the next square, so (SX2 - A) / 2 is
  // the sum of x. Pixels (0, 0) and (1, 0) give (4 - 2) / 2 = 1 and the centre 0.5.
  x = static_cast<float>(static_cast<double>((s.SX2 - s.A) / 2) / static_cast<double>(s.A));
  y = static_cast<float>(static_cast<double>((s.SY2 - s.A) / 2) / static_cast<double>(s.A));
}

void ObjContourInertia(YPathVector* contour, int& area, float& x, float& y, float& rowVariance, float& columnVariance,
                       float& covariance) {
  YOk();
  const int n = static_cast<int>(contour->GetNumElements());
  if (n == 0) {
    YSetError(kNoElements);
    YTraceError("ObjContourInertia");
    return;
  }
  const YPath* p = contour->GetDataPtr();
  if (n == 1) {
    area = 1;
    x = p[0].x;
    y = p[0].y;
    rowVariance = columnVariance = covariance = 0.0f;
    return;
  }
  Sums s;
  if (!Walk(p, n, s)) {
    YSetError(kNotAContour);
    YTraceError("ObjContourInertia");
    return;
  }
  if (s.A == 0) {
    area = -1;
    x = y = rowVariance = columnVariance = covariance = 0.0f;
    return;
  }
  const double A = static_cast<double>(s.A);
  const double Sx = static_cast<double>((s.SX2 - s.A) / 2), Sy = static_cast<double>((s.SY2 - s.A) / 2);
  // Per pixel SX3 holds 3 * x * x + 3 * x + 1 and SXY holds (2x + 1) * (2y + 1). Taking out the
  // lower sums leaves the sums of x * x, y * y and x * y.
  const double Mxx = (2.0 * s.SX3 - 3.0 * static_cast<double>(s.SX2) + A) / 6.0;
  const double Myy = (2.0 * s.SY3 - 3.0 * static_cast<double>(s.SY2) + A) / 6.0;
  const double Mxy = (s.SXY - static_cast<double>(s.SX2) - static_cast<double>(s.SY2) + A) / 4.0;
  area = static_cast<int>(s.A);
  x = static_cast<float>(Sx / A);
  y = static_cast<float>(Sy / A);
  // The mean of the squares less the square of the mean, brought over the one denominator A * A.
  rowVariance = static_cast<float>((A * Myy - Sy * Sy) / (A * A));
  columnVariance = static_cast<float>((A * Mxx - Sx * Sx) / (A * A));
  covariance = static_cast<float>((A * Mxy - Sx * Sy) / (A * A));
}
