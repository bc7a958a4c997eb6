// The calibration model: parameters, Update, conversions and the record.
#include <cmath>
#include <limits>

#include "YUnits.h"
#include "YWorld.h"
#include "core/Frame.h"
#include "geometry/Solve.h"
#include "io/Body.h"
#include "world/WorldModel.h"

using namespace lumarix::shapes;

namespace {
// Marks an origin or optical centre coordinate as not given; SetSensor replaces it with a position
// worked out from the sensor size.
constexpr float kDefault = std::numeric_limits<float>::max();
}

YWorld::YWorld() {
  x = y = 0;
  ChooseRoutines();
}

YWorld::YWorld(const YWorld& other) : YFrame(other) { *this = other; }

YWorld& YWorld::operator=(const YWorld& o) {
  // Without this test, emptying m_Landmarks below would destroy the source's landmarks in a
  // self-assignment.
  if (this == &o) return *this;
  static_cast<YFrame&>(*this) = o;
  m_f32TiltX = o.m_f32TiltX, m_f32TiltY = o.m_f32TiltY;
  m_f32Perspective = o.m_f32Perspective;
  m_f32Distortion = o.m_f32Distortion, m_f32Distortion2 = o.m_f32Distortion2;
  m_un32Modes = o.m_un32Modes;
  m_n32Family = o.m_n32Family;
  m_un32Frozen = o.m_un32Frozen;
  m_pUserWorldToSensor = o.m_pUserWorldToSensor;
  m_pUserWorldToSensorD = o.m_pUserWorldToSensorD;
  m_pUserSensorToWorld = o.m_pUserSensorToWorld;
  m_n32SensorWidth = o.m_n32SensorWidth, m_n32SensorHeight = o.m_n32SensorHeight;
  m_f32OpticalX = o.m_f32OpticalX, m_f32OpticalY = o.m_f32OpticalY;
  m_f32RatioYX = o.m_f32RatioYX;
  m_u1 = o.m_u1, m_u2 = o.m_u2, m_p1 = o.m_p1, m_p2 = o.m_p2, m_q1 = o.m_q1, m_q2 = o.m_q2;
  m_n32SelectedLandmark = o.m_n32SelectedLandmark;
  m_n32NumPlaced = o.m_n32NumPlaced;
  m_f32PitchX = o.m_f32PitchX, m_f32PitchY = o.m_f32PitchY;
  // The computed model and the family are copied along with the parameters, so no Update is needed
  // afterwards.
  m_Model = o.m_Model;
  // The landmarks are copied element by element: each world owns its own.
  const unsigned n = o.m_Landmarks.GetNumElements();
  m_Landmarks.Empty();
  m_Landmarks.SetMaxElements(n);
  for (unsigned i = 0; i < n; ++i) m_Landmarks.AddElement(o.m_Landmarks.GetDataPtr()[i]);
  return *this;
}

// --- setters and getters -----------------------------------------------------

void YWorld::SetSensor(int width, int height, float fieldWidth, float fieldHeight, float originX, float originY,
                       float angle, float tiltX, float tiltY, float perspectiveStrength, float distortion,
                       float distortion2, float opticalCenterX, float opticalCenterY, unsigned modes) {
  // The caller's mode bits are the starting point; the lines below only add the bits that the
  // given values call for.
  m_un32Modes = modes;
  m_n32SensorWidth = width, m_n32SensorHeight = height;
  // wx and wy are world units per pixel. A zero field width means one unit per pixel, and a zero
  // field height means square pixels. A field 320 wide on 640 pixels gives wx = 0.5 and a scale of
  // 2 pixels per unit.
  const float wx = fieldWidth != 0 ? fieldWidth / width : 1.0f;
  const float wy = fieldHeight != 0 ? fieldHeight / height : wx;
  if (fieldWidth != 0 && (wx != 1.0f || wy != 1.0f)) m_un32Modes |= INS_SCALED;
  if (fieldHeight != 0 && wx != wy) m_un32Modes |= INS_ANISOTROPIC;
  m_f32Scale = 1 / wx;
  // The sign carries the direction of y: negative when world y runs against the sensor rows,
  // positive with INS_INVERSE. For wx = 0.5 and wy = 1 the ratio is -0.5, so y has 1 pixel per
  // unit.
  m_f32RatioYX = (modes & INS_INVERSE) ? wx / wy : -(wx / wy);
  // Angles come in the caller's unit and are kept in radians, which is what Update feeds to sin
  // and cos.
  m_f32Angle = YToRadians(angle);
  if (m_f32Angle != 0) m_un32Modes |= INS_SKEWED;
  const bool raw = (m_un32Modes & INS_RAW) != 0;
  // By default the origin is the middle of the sensor, 319.5 for a width of 640. In raw mode it is
  // a corner: the first row with INS_INVERSE, the last row otherwise.
  x = originX != kDefault ? originX : (raw ? 0.0f : (width - 1) * 0.5f);
  y = originY != kDefault ? originY
                          : (raw ? ((m_un32Modes & INS_INVERSE) ? 0.0f : ToFloat(height - 1)) : (height - 1) * 0.5f);
  m_f32TiltX = YToRadians(tiltX), m_f32TiltY = YToRadians(tiltY);
  m_f32Perspective = perspectiveStrength;
  if (m_f32TiltX != 0 || m_f32TiltY != 0) m_un32Modes |= INS_TILTED;
  m_f32OpticalX = opticalCenterX != kDefault ? opticalCenterX : (width - 1) * 0.5f;
  m_f32OpticalY = opticalCenterY != kDefault ? opticalCenterY : (height - 1) * 0.5f;
  m_f32Distortion = distortion, m_f32Distortion2 = distortion2;
  if (distortion != 0 || distortion2 != 0) m_un32Modes |= INS_DISTORTED;
  // Must come last: the matrices, their inverse and the family are all derived from the values set
  // above.
  Update();
}

void YWorld::SetOpticalCenter(float ox, float oy) {
  m_f32OpticalX = ox, m_f32OpticalY = oy;
  Update();
}
void YWorld::SetRatio(float ratio) {
  m_f32RatioYX = ratio;
  Update();
}
// Two zero tilts clear INS_TILTED, which takes the world back to the simpler family its other bits
// allow. The strength alone does not set the bit, as it has no effect without a tilt.
void YWorld::SetPerspective(float tiltX, float tiltY, float strength) {
  m_f32TiltX = YToRadians(tiltX), m_f32TiltY = YToRadians(tiltY);
  m_f32Perspective = strength;
  if (m_f32TiltX != 0 || m_f32TiltY != 0) m_un32Modes |= INS_TILTED;
  else m_un32Modes &= ~static_cast<std::uint32_t>(INS_TILTED);
  Update();
}
// As with the tilts, the bit follows the coefficients, so zeroes return the world to an
// undistorted family.
void YWorld::SetDistortion(float k, float k2) {
  m_f32Distortion = k, m_f32Distortion2 = k2;
  if (k != 0 || k2 != 0) m_un32Modes |= INS_DISTORTED;
  else m_un32Modes &= ~static_cast<std::uint32_t>(INS_DISTORTED);
  Update();
}

void YWorld::SetUserCalibration(YUserTransform w2s, YUserTransformWithDerivatives w2sd, YUserTransform s2w) {
  lumarix::core::OpFrame op("YWorld::SetUserCalibration");
  // All three routines are required; if one is null the error is raised and the present
  // calibration stays as it was.
  if (!op.Check(s2w != nullptr, 1011) || !op.Check(w2s != nullptr, 1012) || !op.Check(w2sd != nullptr, 1013)) return;
  m_pUserWorldToSensor = w2s, m_pUserWorldToSensorD = w2sd, m_pUserSensorToWorld = s2w;
  m_un32Modes = INS_USER_CALIBRATION;
  // The family is set directly because Update ends in ChooseRoutines, which has no case for a user
  // calibration and would replace kUser.
  m_n32Family = kUser;
}

float YWorld::GetTiltXAngle() const { return YFromRadians(m_f32TiltX); }
float YWorld::GetTiltYAngle() const { return YFromRadians(m_f32TiltY); }
// The sign of the ratio is only a direction, so it is removed here. A scale of 2 with a ratio of
// -0.5 gives 1 pixel per unit.
float YWorld::GetYResolution() const { return std::fabs(m_f32RatioYX) * m_f32Scale; }
// Pixels divided by pixels per unit: 640 / 2 gives back a field of 320.
float YWorld::GetFieldWidth() const { return m_n32SensorWidth / m_f32Scale; }
float YWorld::GetFieldHeight() const { return m_n32SensorHeight / std::fabs(m_f32Scale * m_f32RatioYX); }

// --- Update ------------------------------------------------------------------

void YWorld::Update() {
  // Derives everything the conversions need from the parameters. The work is done in double in
  // m_Model, which WorldToSensor and SensorToWorld read; the float members are rounded copies of
  // it.
  Model& M = m_Model;
  const std::uint32_t modes = m_un32Modes;
  const double c = std::cos(double{m_f32Angle}), s = std::sin(double{m_f32Angle});
  const double cX = std::cos(double{m_f32TiltX}), sX = std::sin(double{m_f32TiltX});
  const double cY = std::cos(double{m_f32TiltY}), sY = std::sin(double{m_f32TiltY});
  const double S = m_f32Scale, P = m_f32Perspective, R = m_f32RatioYX;
  const double ox = m_f32OpticalX, oy = m_f32OpticalY, Ox = x, Oy = y;
  // m and n are how much world x and y contribute to the perspective divisor, before the strength
  // P. Both are zero when there is no tilt.
  const double m = s * sX - c * cX * sY, n = c * sX + s * cX * sY;
  M.k = m_f32Distortion, M.R = R, M.ox = ox, M.oy = oy;
  // Only the tilted branches set these again, so values from an earlier tilt do not linger.
  M.p1 = M.p2 = 0;
  if (!(modes & INS_DISTORTED)) {
    M.tx = Ox, M.ty = Oy;
    if (modes & INS_TILTED) {
      // Since p1 = P * m, the added terms equal ox * p1 and ox * p2. They make the perspective
      // division shrink or stretch distances from the optical centre, while world (0, 0) still
      // lands on (Ox, Oy).
      M.a11 = S * cY * c + P * ox * m;
      M.a12 = -S * cY * s + P * ox * n;
      M.a21 = R * S * (s * cX + c * sX * sY) + P * oy * m;
      M.a22 = R * S * (c * cX - s * sX * sY) + P * oy * n;
      M.p1 = P * m, M.p2 = P * n;
    } else if (modes & INS_SKEWED) {
      // A rotation scaled by S, with the second row also scaled by R. At 90 degrees with S = 2 and
      // R = -1, world (1, 0) lands two rows above the origin.
      M.a11 = c * S, M.a12 = -s * S, M.a21 = s * R * S, M.a22 = c * R * S;
    } else if (modes & INS_SCALED) {
      M.a11 = S, M.a12 = M.a21 = 0, M.a22 = R * S;
    } else {
      // This is the same exact comparison as in ChooseRoutines, so the sign of a22 agrees with the
      // centred family chosen there.
      M.a11 = 1, M.a12 = M.a21 = 0, M.a22 = modes == INS_INVERSE ? 1 : -1;
    }
  } else {
    // The translation is the undistorted position of the origin relative to
    // the optical centre, so that the origin lands exactly on (Ox, Oy).
    Undistort(M.k, Ox - ox, (Oy - oy) / R, M.tx, M.ty);
    // With distortion the matrix yields undistorted coordinates relative to the optical centre. R
    // and the centre are therefore left out here; WorldToSensor applies them after the distortion.
    if (modes & INS_TILTED) {
      M.a11 = S * cY * c, M.a12 = -S * cY * s;
      M.a21 = S * (s * cX + c * sX * sY), M.a22 = S * (c * cX - s * sX * sY);
      M.p1 = P * m, M.p2 = P * n;
    } else if (modes & INS_SKEWED) {
      M.a11 = c * S, M.a12 = -s * S, M.a21 = s * S, M.a22 = c * S;
    } else if (modes & INS_SCALED) {
      M.a11 = M.a22 = S, M.a12 = M.a21 = 0;
    } else {
      M.a11 = M.a22 = 1, M.a12 = M.a21 = 0;
    }
  }
  m_a11 = ToFloat(M.a11), m_a12 = ToFloat(M.a12);
  m_a21 = ToFloat(M.a21), m_a22 = ToFloat(M.a22);
  m_tx = ToFloat(M.tx), m_ty = ToFloat(M.ty);
  m_p1 = ToFloat(M.p1), m_p2 = ToFloat(M.p2);
  // The inverse is computed from the forward matrix, so this must follow the branches above.
  InverseTransform();
  ChooseRoutines();
}

// Takes its branch by the same bits as Update, whose matrix it inverts. When the matrix is
// singular, error 1051 is set and the previous inverse stays in both the double and the float
// members.
void YWorld::InverseTransform() {
  Model& M = m_Model;
  if (m_un32Modes & INS_TILTED) {
    // The tilted model is a full 3x3 matrix with 1 in its last place. Its adjugate is divided by
    // e, the last cofactor, rather than by the determinant, so the inverse also ends in 1 and
    // SensorToWorld can use the same "+ 1" divisor.
    const double e = M.a11 * M.a22 - M.a12 * M.a21;
    if (e == 0) {
      YSetError(1051);
      return;
    }
    M.b11 = (M.a22 - M.ty * M.p2) / e, M.b12 = (M.tx * M.p2 - M.a12) / e, M.u1 = (M.a12 * M.ty - M.tx * M.a22) / e;
    M.b21 = (M.ty * M.p1 - M.a21) / e, M.b22 = (M.a11 - M.tx * M.p1) / e, M.u2 = (M.tx * M.a21 - M.a11 * M.ty) / e;
    M.q1 = (M.a21 * M.p2 - M.a22 * M.p1) / e, M.q2 = (M.a12 * M.p1 - M.a11 * M.p2) / e;
  } else if (m_un32Modes & INS_SKEWED) {
    const double e = M.a11 * M.a22 - M.a12 * M.a21;
    if (e == 0) {
      YSetError(1051);
      return;
    }
    M.b11 = M.a22 / e, M.b12 = -M.a12 / e, M.b21 = -M.a21 / e, M.b22 = M.a11 / e;
    // Chosen so that the sensor point (tx, ty) maps back to world (0, 0).
    M.u1 = -(M.b11 * M.tx + M.b12 * M.ty), M.u2 = -(M.b21 * M.tx + M.b22 * M.ty);
    M.q1 = M.q2 = 0;
  } else {
    // The axes are independent here. With a11 = 2 and tx = 319.5, b11 is 0.5 and u1 is -159.75, so
    // sensor x 321.5 returns to world 1.
    M.b11 = 1 / M.a11, M.b22 = 1 / M.a22, M.b12 = M.b21 = 0;
    M.u1 = -M.tx / M.a11, M.u2 = -M.ty / M.a22;
    M.q1 = M.q2 = 0;
  }
  m_b11 = ToFloat(M.b11), m_b12 = ToFloat(M.b12);
  m_b21 = ToFloat(M.b21), m_b22 = ToFloat(M.b22);
  m_u1 = ToFloat(M.u1), m_u2 = ToFloat(M.u2);
  m_q1 = ToFloat(M.q1), m_q2 = ToFloat(M.q2);
}

void YWorld::ChooseRoutines() {
  const std::uint32_t m = m_un32Modes;
  // Bits can be combined, so the tests run from the most general model to the simplest: a tilted
  // world that is also skewed and scaled must end up in the perspective family, whose matrix
  // covers all three. INS_RAW counts only when none of the earlier bits is set.
  if (m & INS_DISTORTED) {
    // Without a linear model of its own, the distorted world is the scaled
    // one with the identity matrix (its inverse is then exact too).
    m_n32Family = (m & INS_TILTED) ? kRadialPerspective : (m & INS_SKEWED) ? kRadialAffine : kRadialScaled;
  } else if (m & INS_TILTED) {
    m_n32Family = kPerspective;
  } else if (m & INS_SKEWED) {
    m_n32Family = kAffine;
  } else if (m & INS_SCALED) {
    m_n32Family = kScaled;
  } else if (m & INS_RAW) {
    m_n32Family = kRaw;
  } else if (m == INS_INVERSE) {
    m_n32Family = kCenteredInverse;
  } else {
    m_n32Family = kCenteredDirect;
  }
}

// --- conversions -------------------------------------------------------------

namespace {

// The undistorted member: (U, V) and its Jacobian.
void Linear(const YWorld::Model& M, int family, double x, double y, double& U, double& V, double J[4]) {
  // J holds dU/dx, dU/dy, dV/dx and dV/dy in that order. WorldToSensor answers the raw, centred
  // and user families itself, so the default case is reached only by the two perspective ones.
  switch (family) {
    case kScaled:
    case kRadialScaled:
      U = M.a11 * x + M.tx, V = M.a22 * y + M.ty;
      J[0] = M.a11, J[1] = 0, J[2] = 0, J[3] = M.a22;
      return;
    case kAffine:
    case kRadialAffine:
      U = M.a11 * x + M.a12 * y + M.tx, V = M.a21 * x + M.a22 * y + M.ty;
      J[0] = M.a11, J[1] = M.a12, J[2] = M.a21, J[3] = M.a22;
      return;
    default: {  // perspective
      const double h = 1 / (M.p1 * x + M.p2 * y + 1);
      U = (M.a11 * x + M.a12 * y + M.tx) * h, V = (M.a21 * x + M.a22 * y + M.ty) * h;
      // The quotient rule, written with the already divided U and V: the derivative of N * h by x
      // is h * (a11 - p1 * U).
      J[0] = h * (M.a11 - M.p1 * U), J[1] = h * (M.a12 - M.p2 * U);
      J[2] = h * (M.a21 - M.p1 * V), J[3] = h * (M.a22 - M.p2 * V);
      return;
    }
  }
}

}  // namespace

YPoint YWorld::WorldToSensor(YPoint p) {
  // A user calibration has a plain routine of its own.
  if (m_n32Family == kUser) {
    float ox = 0, oy = 0;
    m_pUserWorldToSensor(p.x, p.y, ox, oy);
    return YPoint(ox, oy);
  }
  // The derivatives are computed and dropped, which keeps a single implementation of the model for
  // both overloads.
  float d[4];
  return WorldToSensor(p, d[0], d[1], d[2], d[3]);
}

// d1 to d4 are dX/dx, dX/dy, dY/dx and dY/dy. The simplest families return at once with constant
// derivatives; the others go through Linear, and the radial ones then apply the distortion to its
// result.
YPoint YWorld::WorldToSensor(YPoint p, float& d1, float& d2, float& d3, float& d4) {
  const Model& M = m_Model;
  const double x = p.x, y = p.y;
  double X, Y, J[4];
  switch (m_n32Family) {
    case kRaw: d1 = 1, d2 = 0, d3 = 0, d4 = 1; return p;
    case kCenteredInverse: d1 = 1, d2 = 0, d3 = 0, d4 = 1; return YPoint(ToFloat(x + M.tx), ToFloat(y + M.ty));
    case kCenteredDirect: d1 = 1, d2 = 0, d3 = 0, d4 = -1; return YPoint(ToFloat(x + M.tx), ToFloat(M.ty - y));
    case kUser: {
      float ox = 0, oy = 0;
      m_pUserWorldToSensorD(p.x, p.y, ox, oy, d1, d2, d3, d4);
      return YPoint(ox, oy);
    }
    case kScaled:
    case kAffine:
    case kPerspective: Linear(M, m_n32Family, x, y, X, Y, J); break;
    default: {
      double U, V;
      Linear(M, m_n32Family, x, y, U, V, J);
      // Distortion moves a point along its ray from the optical centre by the factor D = 1 + k r².
      // With k = 0.000001, U = 100 and V = 0, D is 1.01 and the point lands 101 pixels from the
      // centre; the slope F there is 1.03.
      const double k = M.k, D = 1 + k * (U * U + V * V);
      const double F = D + 2 * k * U * U, G = 2 * k * U * V, H = D + 2 * k * V * V;
      // Chain rule: the symmetric distortion Jacobian (F, G; G, H) times that of Linear. The
      // second row is multiplied by R because the ratio acts after the distortion.
      const double j0 = F * J[0] + G * J[2], j1 = F * J[1] + G * J[3];
      const double j2 = M.R * (G * J[0] + H * J[2]), j3 = M.R * (G * J[1] + H * J[3]);
      J[0] = j0, J[1] = j1, J[2] = j2, J[3] = j3;
      X = M.ox + U * D, Y = M.oy + M.R * V * D;
      break;
    }
  }
  d1 = ToFloat(J[0]), d2 = ToFloat(J[1]), d3 = ToFloat(J[2]), d4 = ToFloat(J[3]);
  return YPoint(ToFloat(X), ToFloat(Y));
}

// Undoes WorldToSensor in reverse order: the first switch removes the optical centre, ratio and
// distortion, the second applies the inverse matrix from InverseTransform.
YPoint YWorld::SensorToWorld(YPoint p) {
  const Model& M = m_Model;
  double X = p.x, Y = p.y;
  switch (m_n32Family) {
    case kRaw: return p;
    case kCenteredInverse: return YPoint(ToFloat(X - M.tx), ToFloat(Y - M.ty));
    case kCenteredDirect: return YPoint(ToFloat(X - M.tx), ToFloat(-(Y - M.ty)));
    case kUser: {
      float ox = 0, oy = 0;
      m_pUserSensorToWorld(p.x, p.y, ox, oy);
      return YPoint(ox, oy);
    }
    case kRadialScaled:
    case kRadialAffine:
    // The input expressions are evaluated before the call, so X and Y can receive the undistorted
    // point. That point is relative to the optical centre, as are tx and ty in the distorted
    // models.
    case kRadialPerspective: Undistort(M.k, X - M.ox, (Y - M.oy) / M.R, X, Y); break;
    default: break;
  }
  double wx, wy;
  switch (m_n32Family) {
    case kScaled:
    case kRadialScaled: wx = M.b11 * X + M.u1, wy = M.b22 * Y + M.u2; break;
    case kAffine:
    case kRadialAffine: wx = M.b11 * X + M.b12 * Y + M.u1, wy = M.b21 * X + M.b22 * Y + M.u2; break;
    default: {
      // The divisor of the inverse perspective. q1 and q2 depend on the sensor point's coordinate
      // frame, which is why the radial case had to be undistorted first.
      const double e = M.q1 * X + M.q2 * Y + 1;
      wx = (M.b11 * X + M.b12 * Y + M.u1) / e, wy = (M.b21 * X + M.b22 * Y + M.u2) / e;
      break;
    }
  }
  return YPoint(ToFloat(wx), ToFloat(wy));
}

// --- the record --------------------------------------------------------------

void YWorld::Serialize(void* file, int save, unsigned version) {
  YOk();
  Body b(file, save);
  const unsigned v = b.Version(2, 2);
  if (!b.ok()) return;
  // Reading goes into this copy, so a record that fails part way returns before the calibration
  // members of this world are assigned.
  YWorld w(*this);
  if (!save) YFrame::m_f32Ratio = w.m_f32RatioYX;
  w.YFrame::Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  std::uint32_t modes = w.m_un32Modes;
  std::int32_t width = w.m_n32SensorWidth, height = w.m_n32SensorHeight;
  // The same chain writes when saving and fills the variables when loading, so its order is the
  // layout of the record. The tilts are stored in radians, as the members hold them.
  b.U32(modes).F32(w.m_f32Distortion).F32(w.m_f32TiltX).F32(w.m_f32TiltY).F32(w.m_f32Perspective);
  b.I32(width).I32(height);
  // A record older than version 2 has no ratio at this place; it is then taken from
  // YFrame::m_f32Ratio, which was set to this world's own ratio before the frame was read.
  if (save || v >= 2) b.F32(w.m_f32RatioYX);
  else w.m_f32RatioYX = YFrame::m_f32Ratio;
  b.F32(w.m_f32OpticalX).F32(w.m_f32OpticalY);
  if (!b.ok() || save) return;
  w.m_un32Modes = modes;
  w.m_n32SensorWidth = width, w.m_n32SensorHeight = height;
  w.Update();
  // The landmarks stay those of this world.
  static_cast<YFrame&>(*this) = w;
  m_f32Distortion = w.m_f32Distortion, m_f32TiltX = w.m_f32TiltX, m_f32TiltY = w.m_f32TiltY;
  m_f32Perspective = w.m_f32Perspective, m_un32Modes = w.m_un32Modes;
  m_n32SensorWidth = width, m_n32SensorHeight = height;
  m_f32RatioYX = w.m_f32RatioYX, m_f32OpticalX = w.m_f32OpticalX, m_f32OpticalY = w.m_f32OpticalY;
  // Neither m_Model nor the family was copied from w, so both are rebuilt here from the parameters
  // just read.
  Update();
}
