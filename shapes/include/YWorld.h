// Field-of-view calibration of one camera: converts points between sensor
// coordinates (image pixels, y down) and world coordinates (user units),
// fits its model to landmarks, and unwarps images into the world plane.
#pragma once
#include <cstdint>

#include "YGeometry.h"
#include "YROI.h"
#include "YVectorTemplate.h"

struct YListItem;

enum INS_CALIBRATION_MODES : std::uint32_t {
  INS_RAW = 0x1,
  INS_INVERSE = 0x2,
  INS_SCALED = 0x4,
  INS_ANISOTROPIC = 0x8,
  INS_SKEWED = 0x10,
  INS_TILTED = 0x20,
  INS_DISTORTED = 0x40,
  INS_USER_CALIBRATION = 0x1000,
};

// One calibration landmark (36 bytes in files): a sensor point, a world
// point, a placed flag and four words: the grid neighbours (directions 0
// right, 1 down, 2 left, 3 up of the sensor image; -1 none) or the caller's
// three floats and item. The item is held beside the record and never
// stored in files.
struct YLandmark {
  YPoint sensor{0, 0};
  YPoint world{0, 0};
  std::int32_t placed = 0;
  union {
    std::int32_t neighbour[4];
    struct {
      float value[3];
      std::int32_t reserved;
    } measure;
  } words{{-1, -1, -1, -1}};
  YListItem* item = nullptr;
};

// A sample of a gauge: point, one word the gauges write, valid flag (16 bytes in files).
struct YSampledPoint {
  YPoint point{0, 0};
  std::uint32_t word = 0;
  std::int32_t valid = 0;
};

template <>
struct YVectorElementFormat<YLandmark> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_LANDMARK;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 36;
  static void Encode(const YLandmark& e, unsigned char* out, unsigned);
  static void Decode(const unsigned char* in, YLandmark& e, unsigned);
};

template <>
struct YVectorElementFormat<YSampledPoint> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_SAMPLED_POINT;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 16;
  static void Encode(const YSampledPoint& e, unsigned char* out, unsigned);
  static void Decode(const unsigned char* in, YSampledPoint& e, unsigned);
};

using YLandmarksVector = YVectorTemplate<YLandmark>;
using YSampledPointsVector = YVectorTemplate<YSampledPoint>;

using YUserTransform = void (*)(float x, float y, float& outX, float& outY);
using YUserTransformWithDerivatives = void (*)(float x, float y, float& outX, float& outY, float& d1, float& d2,
                                               float& d3, float& d4);

class YWorld : public YFrame {
 public:
  // The model in double precision, rebuilt by Update: direct matrix,
  // translation, perspective terms, inverse, distortion, ratio, optical centre.
  struct Model {
    double a11 = 1, a12 = 0, a21 = 0, a22 = 1, tx = 0, ty = 0, p1 = 0, p2 = 0;
    double b11 = 1, b12 = 0, b21 = 0, b22 = 1, u1 = 0, u2 = 0, q1 = 0, q2 = 0;
    double k = 0, R = 1, ox = 0, oy = 0;
  };

  YWorld();
  YWorld(const YWorld& other);  // copies the landmarks
  YWorld& operator=(const YWorld& other);
  ~YWorld() = default;

  // Conversions through the current model.
  YPoint SensorToWorld(YPoint p);
  YPoint WorldToSensor(YPoint p);
  // Also the partial derivatives dX/dx, dX/dy, dY/dx, dY/dy.
  YPoint WorldToSensor(YPoint p, float& dXdx, float& dXdy, float& dYdx, float& dYdy);

  void SetSensor(int width, int height, float fieldWidth, float fieldHeight, float originX, float originY, float angle,
                 float tiltX, float tiltY, float perspectiveStrength, float distortion, float distortion2,
                 float opticalCenterX, float opticalCenterY, unsigned modes);
  void SetSensorSize(int width, int height) { m_n32SensorWidth = width, m_n32SensorHeight = height; }
  // Like every setter but SetSensorSize, runs Update (which also replaces
  // an installed user calibration by the model's routines).
  void SetCalibrationModes(unsigned modes) {
    m_un32Modes = modes;
    Update();
  }
  void SetOpticalCenter(float x, float y);
  void SetRatio(float ratio);
  void SetPerspective(float tiltX, float tiltY, float strength);
  void SetDistortion(float k, float k2);
  void SetAngle(float angle, int = 0) { YFrame::SetAngle(angle); }
  float GetAngle(int = 0) const { return YFrame::GetAngle(); }
  void SetUserCalibration(YUserTransform worldToSensor, YUserTransformWithDerivatives worldToSensorWithDerivatives,
                          YUserTransform sensorToWorld);

  unsigned GetCalibrationModes() const { return m_un32Modes; }
  int GetSensorWidth() const { return m_n32SensorWidth; }
  int GetSensorHeight() const { return m_n32SensorHeight; }
  float GetOpticalCenterX() const { return m_f32OpticalX; }
  float GetOpticalCenterY() const { return m_f32OpticalY; }
  float GetRatio() const { return m_f32RatioYX; }
  float GetPerspectiveStrength() const { return m_f32Perspective; }
  float GetDistortionStrength() const { return m_f32Distortion; }
  float GetDistortionStrength2() const { return m_f32Distortion2; }
  float GetTiltXAngle() const;
  float GetTiltYAngle() const;
  float GetXResolution() const { return m_f32Scale; }
  float GetYResolution() const;
  float GetFieldWidth() const;
  float GetFieldHeight() const;
  int GetDirect() const { return m_a22 < 0; }

  // Rederives the matrices and routines from the parameters.
  void Update();

  // World record: version 2, frame body, modes, distortion, tilts,
  // perspective, sensor size, ratio, optical centre. Reading runs Update; a
  // failed read leaves the world as it was.
  void Serialize(void* file, int save, unsigned version);

  // Landmarks and the fit.
  void AddPoint(YPoint sensor);
  void AddLandmark(YPoint sensor, YPoint world);
  void AddLandmark(YPoint sensor, YPoint world, float v0, float v1, float v2, YListItem* item);
  void EmptyLandmarks();
  YLandmarksVector& GetLandmarks() { return m_Landmarks; }
  unsigned GetNumLandmarks() const { return m_Landmarks.GetNumElements(); }
  int GetSelectedLandmark() const { return m_n32SelectedLandmark; }
  int GetNumPlaced() const { return m_n32NumPlaced; }
  // Places the landmarks of a dot grid by walking it from `start` (-1:
  // the dot nearest the mean); returns the number placed.
  unsigned RebuildGrid(float pitchX, float pitchY, unsigned start, YPoint startWorld, int direct);
  // One step of the walk: links `from` to `to` in `direction` and walks on
  // from `to` when it was not placed yet.
  void Link(unsigned from, unsigned to, unsigned direction, int direct);
  YPoint SensorPointsGravityCenter();
  YPoint WorldPointsGravityCenter();
  YPoint SensorPointsMoments(float& xx, float& xy, float& yy);
  YPoint WorldPointsMoments(float& xx, float& xy, float& yy);
  // Fits the model of `modes` (0xFFFFFFFF keeps the current mode word) to
  // the placed landmarks. A singular system sets 1050 and keeps the
  // calibration as it was.
  void Calibrate(unsigned modes);

  // Unwarping into the world plane (nearest or bilinear sampling).
  void Unwarp(YROIBW8* source, YROIBW8* destination, int interpolate);
  void SetupUnwarp(YROISubPixel64* map, YROIBW8* source, int interpolate);
  void Unwarp(YROISubPixel64* map, YROIBW8* source, YROIBW8* destination, int interpolate);
  void Unwarp(YROIC24* source, YROIC24* destination, int interpolate);
  void SetupUnwarp(YROISubPixel64* map, YROIC24* source, int interpolate);
  void Unwarp(YROISubPixel64* map, YROIC24* source, YROIC24* destination, int interpolate);

 protected:
  float m_f32TiltX = 0, m_f32TiltY = 0;  // radians
  float m_f32Perspective = 0;
  float m_f32Distortion = 0;
  float m_f32Distortion2 = 0;
  std::uint32_t m_un32Modes = INS_RAW;
  YLandmarksVector m_Landmarks;
  int m_n32Family = 0;  // which routines the model uses
  std::uint32_t m_un32Frozen = 0;
  YUserTransform m_pUserWorldToSensor = nullptr;
  YUserTransformWithDerivatives m_pUserWorldToSensorD = nullptr;
  YUserTransform m_pUserSensorToWorld = nullptr;
  std::int32_t m_n32SensorWidth = 512, m_n32SensorHeight = 512;
  float m_f32OpticalX = 0, m_f32OpticalY = 0;
  float m_f32RatioYX = 1;
  float m_u1 = 0, m_u2 = 0;
  float m_p1 = 0, m_p2 = 0;
  float m_q1 = 0, m_q2 = 0;
  std::int32_t m_n32SelectedLandmark = -1;
  std::int32_t m_n32NumPlaced = 0;
  float m_f32PitchX = 0, m_f32PitchY = 0;

  Model m_Model;

  void InverseTransform();
  void ChooseRoutines();
};
