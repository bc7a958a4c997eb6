// The demo's inspection of the generated part, one step per library:
// grab through the acquisition library from the stand-in board, locate the
// fiducial with the finder and the matcher, measure the plate's edge and a
// hole with the gauges, count and measure the holes as blobs, read the lot
// number and verify its print, read the Data Matrix symbol. Every step
// gives a row of the results table; every result can be drawn over the
// image through the libraries' own drawing.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Lumarix.h"
#include "Scene.h"

namespace inspection {

struct Row {
  std::string step, value, tolerance;
  bool pass = false;
  double ms = 0;
};

// What the steps measured, in scene pixels (x to the right, y down; a
// pixel's centre at +0.5, where the gauges count it at +0: their positions
// are moved by half a pixel into this frame).
struct Results {
  std::vector<Row> rows;
  bool located = false;
  double finderX = 0, finderY = 0, finderScore = 0;  // the fiducial's centre
  double matcherX = 0, matcherY = 0, matcherScore = 0;
  bool edgeFound = false;
  double edgeX = 0;         // the plate's left edge where the gauge crosses it
  double edgeDistance = 0;  // from the fiducial to the edge, along x
  bool holeFound = false;
  double holeX = 0, holeY = 0, holeDiameter = 0;
  int blobCount = 0;
  std::vector<double> blobAreas;
  std::string lotText;  // as read, spaces kept
  unsigned ocvDiagnostics = 0;
  int badChar = -1;  // first character the verifier rejects (spaces not counted)
  std::string code;
  bool pass = false;
};

// Grabs frames of a scene from the stand-in board through the acquisition
// library: the board's camera draws the scene it is given.
class Camera {
 public:
  Camera();
  ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;
  bool Ok() const { return ok_; }
  // One frame of the scene, copied into `out`; false on a failure.
  bool Grab(const Scene& scene, YImageBW8& out);
  int FramesGrabbed() const { return frames_; }

 private:
  static void Draw(void* context, std::uint8_t* base, std::int64_t size, std::int64_t pitch, std::uint32_t frame);
  std::unique_ptr<OPCImageBW8> image_;
  Scene scene_;
  bool ok_ = false;
  int frames_ = 0;
};

class Inspector {
 public:
  // Learns every model from the unshifted good scene and the font card.
  Inspector();
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;
  bool Ok() const { return ok_; }
  double LearnMs() const { return learnMs_; }

  // Runs every step on one image (the grab's row, when given, first).
  Results Inspect(YImageBW8& image, const Row* grab = nullptr);
  // The image with every result drawn over it, and a verdict per step,
  // into a raster device context (the caller deletes it).
  HDC Annotate(YImageBW8& image, const Results& results);

 private:
  struct Models;
  std::unique_ptr<Models> m_;
  bool ok_ = false;
  double learnMs_ = 0;
};

// The results table as text.
std::string Table(const Results& results);
// A text without its spaces (the reader reports none).
std::string WithoutSpaces(const std::string& text);

}  // namespace inspection
