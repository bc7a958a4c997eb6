// Plane geometry values: point, frame, line, rectangle, circle (or arc) and
// wedge (annular sector). Plain values copied by value; no virtual
// operations, no owned memory. Angles are stored in radians; every operation
// whose name mentions an angle takes or returns it in the process-wide angle
// unit (YToRadians / YFromRadians). YPoint::Rotate and Argument use radians.
#pragma once
#include <cstdint>

class YLine;
class YCircle;

class YPoint {
 public:
  float x, y;

  YPoint() {}  // left unset, like any plain value
  YPoint(float px, float py) : x(px), y(py) {}

  void Set(float px, float py) { x = px, y = py; }
  void SetCenter(YPoint p) { x = p.x, y = p.y; }
  void SetCenter(float px, float py) { Set(px, py); }
  float GetX() const { return x; }
  float GetY() const { return y; }
  YPoint GetCenter() const { return YPoint(x, y); }

  YPoint operator+(YPoint p) const { return YPoint(x + p.x, y + p.y); }
  YPoint operator-(YPoint p) const { return YPoint(x - p.x, y - p.y); }
  YPoint operator*(float f) const { return YPoint(x * f, y * f); }
  YPoint operator/(float f) const { return YPoint(x / f, y / f); }
  YPoint MidPoint(YPoint p) const { return YPoint((x + p.x) * 0.5f, (y + p.y) * 0.5f); }

  YPoint Rotate(float radians) const;
  float Dot(YPoint p) const { return x * p.x + y * p.y; }
  float Area(YPoint p) const { return x * p.y - y * p.x; }
  float Square() const { return x * x + y * y; }
  float Modulus() const;
  float Argument() const;  // radians, (-pi, pi]

  float Distance(YPoint p) const { return (*this - p).Modulus(); }
  float SquaredDistance(YPoint p) const { return (*this - p).Square(); }
  float Distance(const YLine& line, int segment) const;
  float Distance(const YCircle& circle, int arc) const;
  YPoint Project(const YLine& line) const;
  YPoint Project(const YCircle& circle) const;

  // Body: version byte 1, x, y. A short read or write sets 1103 / 1104 and
  // leaves the value as it was.
  void Serialize(void* file, int save, unsigned version);
};

// A local coordinate system: centre, angle, scale and a cached transform to
// the mother's ("global") coordinates, recomputed by Update only.
class YFrame : public YPoint {
 public:
  YFrame() : m_f32Angle(0), m_f32Scale(1.0f) {}
  YFrame(float cx, float cy, float angle, float scale);

  void Set(YPoint centre, float angle, float scale);
  void SetAngle(float angle);
  float GetAngle() const;
  void SetScale(float scale) { m_f32Scale = scale; }
  float GetScale() const { return m_f32Scale; }
  float GetCenterX() const { return x; }
  float GetCenterY() const { return y; }

  // Recomputes the cached transform, composed with the mother's cache when
  // mother is given. A singular matrix sets 1051 and keeps the old inverse.
  void Update(YFrame* mother);
  float GetPositive() const { return (m_a12 * m_a21 <= m_a11 * m_a22) ? 1.0f : 0.0f; }

  YPoint LocalToGlobal(YPoint p) const {
    return YPoint(m_a11 * p.x + m_a12 * p.y + m_tx, m_a21 * p.x + m_a22 * p.y + m_ty);
  }
  YPoint GlobalToLocal(YPoint p) const {
    const float dx = p.x - m_tx, dy = p.y - m_ty;
    return YPoint(m_b11 * dx + m_b12 * dy, m_b21 * dx + m_b22 * dy);
  }
  // Lines and arcs go through the whole transform: centre mapped, lengths
  // scaled by sqrt|det|, directions turned by the matrix; a mirroring
  // transform reverses an arc's direction.
  YLine LocalToGlobal(const YLine& line) const;
  YCircle LocalToGlobal(const YCircle& circle) const;
  YFrame LocalToGlobal(YFrame f) const;
  YFrame GlobalToLocal(YFrame f) const;

  // Body: version byte 2, point body, angle (radians), scale. A version-1
  // body carries one more float, read into m_f32Ratio.
  void Serialize(void* file, int save, unsigned version);

  // Least-squares affine fit of target = P source + q over point pairs.
  // Fit keeps the frame as it was when the normal system is singular (1050).
  static void ResetFit();
  static void AccumulateFit(YPoint target, YPoint source);
  void Fit(unsigned flags);
  enum : unsigned { FIT_SCALE = 0x4, FIT_ANGLE = 0x10 };

  // The trailing float of the last version-1 frame body read.
  static float m_f32Ratio;

  // Raw access to the cache (radians, matrix entries).
  float GetRadians() const { return m_f32Angle; }
  void SetRadians(float a) { m_f32Angle = a; }
  float A11() const { return m_a11; }
  float A12() const { return m_a12; }
  float A21() const { return m_a21; }
  float A22() const { return m_a22; }
  float Tx() const { return m_tx; }
  void SetCachedTranslation(YPoint t) { m_tx = t.x, m_ty = t.y; }
  float Ty() const { return m_ty; }

 protected:
  float m_f32Angle;  // radians
  float m_f32Scale;
  float m_a11 = 1, m_a12 = 0, m_a21 = 0, m_a22 = 1;
  float m_b11 = 1, m_b12 = 0, m_b21 = 0, m_b22 = 1;
  float m_tx = 0, m_ty = 0;
};

class YLine : public YFrame {
 public:
  YLine() : m_f32HalfLength(0) {}
  YLine(YPoint centre, float length, float angle) { Set(centre, length, angle); }
  YLine(YPoint org, YPoint end) : m_f32HalfLength(0) { Set(org, end); }

  void Set(YPoint centre, float length, float angle);
  void Set(YPoint org, YPoint end);
  void SetLength(float length) { m_f32HalfLength = length / 2; }
  float GetLength() const { return 2 * m_f32HalfLength; }
  float GetHalfLength() const { return m_f32HalfLength; }
  YPoint GetPoint(float t) const;
  YPoint GetOrg() const { return GetPoint(-1); }
  YPoint GetEnd() const { return GetPoint(+1); }

  void Serialize(void* file, int save, unsigned version);

 protected:
  float m_f32HalfLength;
};

class YRectangle : public YFrame {
 public:
  YRectangle() : m_f32HalfSizeX(0), m_f32HalfSizeY(0) {}
  YRectangle(YPoint centre, float sizeX, float sizeY, float angle) { Set(centre, sizeX, sizeY, angle); }
  YRectangle(YPoint p1, YPoint p2) { Set(p1, p2); }
  YRectangle(YPoint p0, YPoint p1, YPoint p2) { Set(p0, p1, p2); }

  void Set(YPoint centre, float sizeX, float sizeY, float angle);
  void Set(YPoint p1, YPoint p2);
  void Set(YPoint p0, YPoint p1, YPoint p2);
  void SetSize(float sizeX, float sizeY) { m_f32HalfSizeX = sizeX / 2, m_f32HalfSizeY = sizeY / 2; }
  float GetSizeX() const { return 2 * m_f32HalfSizeX; }
  float GetSizeY() const { return 2 * m_f32HalfSizeY; }
  float GetHalfSizeX() const { return m_f32HalfSizeX; }
  float GetHalfSizeY() const { return m_f32HalfSizeY; }
  void SetHalfSizeX(float h) { m_f32HalfSizeX = h; }
  void SetHalfSizeY(float h) { m_f32HalfSizeY = h; }

  void GetMidEdges(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const;
  void GetCorners(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const;
  void GetEdges(YLine& a, YLine& b, YLine& c, YLine& d) const;
  YPoint GetPoint(float tx, float ty) const;

  void Serialize(void* file, int save, unsigned version);

 protected:
  float m_f32HalfSizeX, m_f32HalfSizeY;
};

class YCircle : public YFrame {
 public:
  YCircle() : m_f32Radius(0), m_f32Amplitude(0) {}
  YCircle(YPoint centre, float diameter, float orgAngle, int direct) { Set(centre, diameter, orgAngle, direct); }
  YCircle(YPoint centre, YPoint org, int direct) { Set(centre, org, direct); }
  YCircle(YPoint centre, float diameter, float orgAngle, float amplitude) {
    Set(centre, diameter, orgAngle, amplitude);
  }
  YCircle(YPoint p0, YPoint p1, YPoint p2, int full) { Set(p0, p1, p2, full); }

  void Set(YPoint centre, float diameter, float orgAngle, int direct);
  void Set(YPoint centre, YPoint org, int direct);
  void Set(YPoint centre, float diameter, float orgAngle, float amplitude);
  // Circle through three points, running from p0 through p1 to p2. Collinear
  // points (no finite centre) leave the circle as it was.
  void Set(YPoint p0, YPoint p1, YPoint p2, int full);

  void SetRadius(float r) { m_f32Radius = r; }
  void SetDiameter(float d) { m_f32Radius = d / 2; }
  float GetRadius() const { return m_f32Radius; }
  float GetDiameter() const { return 2 * m_f32Radius; }

  YPoint GetOrg() const { return GetPoint(0); }
  YPoint GetApex() const { return GetPoint(0.5f); }
  YPoint GetEnd() const { return GetPoint(1); }
  YPoint GetPoint(float t) const;

  int GetFull() const;
  int GetDirect() const { return m_f32Amplitude > 0; }
  float GetOrgAngle() const { return GetAngle(); }
  float GetApexAngle() const;
  float GetEndAngle() const;
  float GetAmplitude() const;
  float GetArcLength() const;
  float Distance(const YCircle& other) const;

  // Radians, signed.
  float GetRadAmplitude() const { return m_f32Amplitude; }
  void SetRadAmplitude(float a) { m_f32Amplitude = a; }

  void Serialize(void* file, int save, unsigned version);

 protected:
  float m_f32Radius;
  float m_f32Amplitude;  // radians
};

class YWedge : public YFrame {
 public:
  YWedge() : m_f32Radius1(0), m_f32Radius2(0), m_f32Amplitude(0) {}
  YWedge(YPoint centre, float diameter, float breadth, float orgAngle, int direct) {
    Set(centre, diameter, breadth, orgAngle, direct);
  }
  YWedge(YPoint centre, YPoint org, float breadth, int direct) { Set(centre, org, breadth, direct); }
  YWedge(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude) {
    Set(centre, diameter, breadth, orgAngle, amplitude);
  }
  YWedge(YPoint p0, YPoint p1, YPoint p2, float breadth, int full) { Set(p0, p1, p2, breadth, full); }

  void SetRadii(float r, float breadth);
  void SetDiameters(float d, float breadth) { SetRadii(d / 2, breadth); }
  void Set(YPoint centre, float diameter, float breadth, float orgAngle, int direct);
  void Set(YPoint centre, YPoint org, float breadth, int direct);
  void Set(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude);
  void Set(YPoint p0, YPoint p1, YPoint p2, float breadth, int full);

  float GetInnerRadius() const { return m_f32Radius1 < m_f32Radius2 ? m_f32Radius1 : m_f32Radius2; }
  float GetOuterRadius() const { return m_f32Radius1 < m_f32Radius2 ? m_f32Radius2 : m_f32Radius1; }
  float GetInnerDiameter() const { return 2 * GetInnerRadius(); }
  float GetOuterDiameter() const { return 2 * GetOuterRadius(); }

  YPoint GetInnerOrg() const { return GetInnerPoint(0); }
  YPoint GetOuterOrg() const { return GetOuterPoint(0); }
  YPoint GetInnerEnd() const { return GetInnerPoint(1); }
  YPoint GetOuterEnd() const { return GetOuterPoint(1); }
  YPoint GetInnerApex() const { return GetInnerPoint(0.5f); }
  YPoint GetOuterApex() const { return GetOuterPoint(0.5f); }
  YPoint GetInnerPoint(float t) const;
  YPoint GetOuterPoint(float t) const;
  YPoint GetPoint(float tr, float ta) const;

  int GetFullCircle() const;
  float GetBreadth() const;
  int GetFullBreadth() const { return m_f32Radius1 == 0; }
  int GetDirect() const { return m_f32Amplitude > 0; }
  float GetOrgAngle() const { return GetAngle(); }
  float GetApexAngle() const;
  float GetEndAngle() const;
  float GetAmplitude() const;
  float GetInnerArcLength() const;
  float GetOuterArcLength() const;

  void GetMidEdges(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const;
  void GetCorners(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const;
  void GetEdges(YLine& a, YLine& b, YCircle& outer, YCircle& inner) const;

  float GetRadAmplitude() const { return m_f32Amplitude; }
  void SetRadAmplitude(float a) { m_f32Amplitude = a; }
  // The radii as stored (the first is the inner one until a drag crosses them).
  float GetRadius1() const { return m_f32Radius1; }
  float GetRadius2() const { return m_f32Radius2; }
  void SetRadius1(float r) { m_f32Radius1 = r; }
  void SetRadius2(float r) { m_f32Radius2 = r; }

  void Serialize(void* file, int save, unsigned version);

 protected:
  float m_f32Radius1, m_f32Radius2;
  float m_f32Amplitude;  // radians
};
