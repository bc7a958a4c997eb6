// The tools' overlays on the image view and the mouse routed to them:
// measurement probes (drawn, hovered and dragged), the pixel readout of the
// colour bar, the threshold pick, the character-verification selection
// rubber band, the matrix-code corners and the BGA inspection display.
//
// The tool windows are reached through ImageViewToolWindows, which the
// shell installs in YAccApp::links.viewTools; a tool whose window is not
// there has its overlay skipped. Every coordinate given to a library is in
// client pixels with the view's zoom and pan.
//
// Whether a tool's overlay is shown, and with which options, is the image
// document's per-document state of that tool (docs/ImageOverlays.h), read
// through the document's display getters.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ui.h"
#include "YTypes.h"
#include "shell/ToolWindows.h"

class YMeasure;
class YMatrixCode;
class YShape;
class YPathVector;
class YBW8PathVector;
class YMatch;
class YFind;
class YWedgeShape;
class YOCR;
class YCodedImage;

namespace lumarix::frontend {

class YAccImgView;
class YAccImgDoc;

// A point, line or circle measurement tool window (slot i of the kind's list
// is tool index i; its probe is drawn and driven while the image document
// has that tool attached).
class MeasureToolWindow {
 public:
  virtual ~MeasureToolWindow() = default;
  virtual YMeasure* Probe() = 0;  // null: no probe attached
  // After a drag moved the probe: measure again and show the position.
  virtual void ProbeDragged() = 0;
  virtual bool ShowsSampledTolerances() { return false; }
  virtual bool ShowsSamplePoints() { return false; }
  virtual bool ShowsMeasured() { return true; }
};

// Where a picked pixel goes.
class ThresholdPickTargets {
 public:
  virtual ~ThresholdPickTargets() = default;
  virtual bool ColourPickerOpen() = 0;
  virtual void PickColourToPicker(YC24 colour) = 0;
  virtual void PickColourToDialog(YC24 colour) = 0;
  virtual bool GreyToolFrameOpen() = 0;
  virtual void PickGreyToToolFrame(int value) = 0;
  virtual void PickGreyToPicker(int value) = 0;
};

// The pens the verification tool's model is drawn with: selected items
// green, unselected red; objects and texts solid, characters dotted.
struct OcvPens {
  HPEN selected, unselected, selectedDotted, unselectedDotted;
};

// The character-verification tool frame.
class OcvToolFrame {
 public:
  virtual ~OcvToolFrame() = default;
  // Draws the model as the tool's state shows it (view zoom and pan).
  virtual void DrawModel(HDC dc, float zoom, float panX, float panY, const OcvPens& pens) {
    (void)dc, (void)zoom, (void)panX, (void)panY, (void)pens;
  }
  virtual int SelectionState() = 0;  // 2 to 7
  // Deselects whatever lies in the image rectangle (the view passes
  // 0, 0 to 10000, 10000 to deselect everything).
  virtual void Deselect(const RECT& image) = 0;
  // Selects what the state selects inside the image rectangle: objects (3),
  // objects and characters (4), characters and texts (5), texts and
  // characters (6, 7, after recording the selection parameters).
  virtual void SelectInside(int state, const RECT& image) = 0;
  // The result, position and quality dialogs.
  virtual void RefreshResults() = 0;
  // Learning step two: a line dragged from `a` to `b` (image coordinates).
  virtual void DrawEditLine(POINT a, POINT b) { (void)a, (void)b; }
  // The context-menu entries (kCmdOcv*): run and look.
  virtual void ViewCommand(int id) { (void)id; }
  virtual void UpdateViewCommand(ui::CmdUI& u) { u.Enable(false); }
};

// The matrix-code tool frame.
class MatrixCodeToolFrame {
 public:
  virtual ~MatrixCodeToolFrame() = default;
  virtual YMatrixCode* Code() = 0;
  virtual bool Found() = 0;
  virtual bool LearningCorners() = 0;
  virtual int& CornerCount() = 0;
  virtual bool RecordsScripts() = 0;
  virtual std::string CodeName() = 0;   // the code object's variable name
  virtual std::string ImageName() = 0;  // the image's variable name
  virtual void DetectAgain() = 0;       // the learning page's detection
};

// The BGA tool.
class BgaToolWindow {
 public:
  virtual ~BgaToolWindow() = default;
  virtual YShape* PackageModel() = 0;
  virtual bool Inspected() = 0;
  virtual POINT SourceOrigin() { return {0, 0}; }  // of the source region
  // The tool's blob container (ball blobs, calibration dots); null: none.
  virtual YCodedImage* Blobs() { return nullptr; }
};

// The profile dialog: its two end points (image coordinates).
class ProfileToolDialog {
 public:
  virtual ~ProfileToolDialog() = default;
  virtual POINT StartPoint() = 0;
  virtual POINT EndPoint() = 0;
  virtual void SetStartPoint(POINT image) = 0;
  virtual void SetEndPoint(POINT image) = 0;
};

// A don't-care area of the matching or finding tool: kind 1 and 2
// rectangle, 3 and 4 ellipse, 5 and 6 outside a rectangle, 7 and 8 outside
// an ellipse, 9 and 11 polygon, 10 and 12 outside a polygon (image
// coordinates; "outside" is the image less the shape).
struct DontCareArea {
  int kind = 1;
  RECT rect{0, 0, 0, 0};
  std::vector<POINT> points;
};

// Whether an area covers the image point (x, y): what the views paint black
// and what a tool's mask leaves out.
bool DontCareCovers(const DontCareArea& a, float x, float y);

// The active matching or finding frame's don't-care areas.
class DontCareToolFrame {
 public:
  virtual ~DontCareToolFrame() = default;
  virtual int DrawingState() = 0;  // the kind of a new area, 3 to 12
  virtual std::vector<DontCareArea>& Areas() = 0;
};

// The contour dialog.
class ContourToolDialog {
 public:
  virtual ~ContourToolDialog() = default;
  virtual bool HasDestination() = 0;
  virtual void SetStartPoint(POINT image) = 0;
  virtual void ExtractContour() = 0;
  virtual YBW8PathVector* DestinationPath() = 0;   // null: none
  virtual POINT SourceOrigin() { return {0, 0}; }  // of a source region
};

// The pattern-matching frame.
class MatchToolFrame {
 public:
  virtual ~MatchToolFrame() = default;
  virtual YMatch* Matcher() = 0;
  // The position chosen in the results page while that page is active, else -1.
  virtual int SelectedPosition() = 0;
};

// The geometric finder frame.
class FindToolFrame {
 public:
  virtual ~FindToolFrame() = default;
  virtual YFind* Finder() = 0;
  virtual int DrawBox() = 0;           // the frame's "draw" box state
  virtual int SelectedInstance() = 0;  // -1: none
};

// The Register dialog: the pivots the views draw and drag (source X0, Y0,
// X1, Y1, X2, Y2, then the same for the destination).
class RegisterToolDialog {
 public:
  virtual ~RegisterToolDialog() = default;
  virtual YAccImgDoc* PivotSource() = 0;
  virtual YAccImgDoc* PivotDestination() = 0;
  virtual float* Pivots(bool destination) = 0;  // six values
  virtual int PivotCount() = 0;                 // 2 or 3
  // After a drag step: the preview recomputed and the edits rewritten.
  virtual void PivotsDragged() = 0;
};

// The Ring Warp dialog: its ring in the ring world, drawn and dragged in
// the views whose document shows the ring.
class RingWarpToolDialog {
 public:
  virtual ~RingWarpToolDialog() = default;
  virtual YShape* RingWorld() = 0;
  virtual YWedgeShape* Ring() = 0;
  // After a drag step: the dialog's edits follow the ring.
  virtual void RingDragged() = 0;
};

// A character-recognition tool (slot i of the view's list is tool index i):
// its characters are drawn while the document shows that tool's boxes, its
// character-size box while it shows that tool's segmentation, and a left
// press goes to its learning while the document is in its learn mode.
class OcrToolFrame {
 public:
  virtual ~OcrToolFrame() = default;
  virtual YOCR* Ocr() = 0;
  // Window position, zoom and pan of the press.
  virtual void LearnCharAt(int x, int y, float zoom, float panX, float panY) = 0;
  virtual POINT CharBox() = 0;  // whole-image pixels
  virtual void SetCharBox(POINT image) = 0;
};

// The tool windows the image views reach (null members: not open).
struct ImageViewToolWindows {
  std::array<std::vector<MeasureToolWindow*>, kMeasureKindCount> measure;  // by KindIndex, then tool index
  ThresholdPickTargets* pick = nullptr;
  OcvToolFrame* ocv = nullptr;
  MatrixCodeToolFrame* matrix = nullptr;
  BgaToolWindow* bga = nullptr;
  ProfileToolDialog* profile = nullptr;
  DontCareToolFrame* matchDontCare = nullptr;
  DontCareToolFrame* findDontCare = nullptr;
  ContourToolDialog* contour = nullptr;
  MatchToolFrame* match = nullptr;
  FindToolFrame* find = nullptr;
  // The image-warp dialogs (register, ring warp).
  RegisterToolDialog* registerDialog = nullptr;
  RingWarpToolDialog* ringWarp = nullptr;
  std::vector<OcrToolFrame*> ocr;  // by tool index
};

// One per image view.
class YAccImgViewTools {
 public:
  // The document's drag kind of each measure kind (by KindIndex).
  static constexpr int kDragKinds[kMeasureKindCount] = {6, 7, 8};

  explicit YAccImgViewTools(YAccImgView& view);

  // The overlays, after the image and the regions.
  void Draw(HDC dc);
  // The mouse chain; true when a tool consumed the event. `regionEdit` is
  // the view's own region editing, run at its place in the chain.
  bool OnMouse(const ui::MouseEvent& e, const std::function<bool(const ui::MouseEvent&)>& regionEdit = {});

  // The measure drag, kept by the image document: 0 or 6, 7, 8.
  int MeasureDragKind() const;
  int DraggedProbe(MeasureKind kind) const;
  // The OCR tool whose segmentation the document shows binarised: its
  // threshold, or -1.
  int OcrSegmentationThreshold() const;
  bool OcvBandActive() const { return m_Band.Tracking(); }
  // The context menu a right click opens while the document shows the
  // verification tool (its entries run through the image window's
  // commands), and where that click was.
  ui::Menu& ContextMenu() { return m_Context; }
  std::optional<POINT> ContextMenuAt() const { return m_ContextAt; }
  int ProfileDrag() const { return m_ProfileDrag; }
  int ProfileEnd() const { return m_ProfileEnd; }
  const std::vector<POINT>& PolygonPoints() const { return m_Polygon; }

 private:
  ImageViewToolWindows* Windows() const;
  bool ImageEmpty() const;
  float PanX() const;
  float PanY() const;

  bool MeasureMove(MeasureKind kind, POINT pt);
  bool MeasurePress(MeasureKind kind, POINT pt);
  void DrawMeasures(HDC dc);
  bool PixelReadout(POINT pt);
  void PixelPick(POINT pt);
  bool OcvPress(const ui::MouseEvent& e);
  bool OcvMove(POINT pt);
  bool OcvRelease(POINT pt);
  bool OcvContextMenu(POINT pt);
  bool MatrixMove(const ui::MouseEvent& e);
  bool MatrixPress(POINT pt);
  void DrawMatrix(HDC dc);
  void DrawBga(HDC dc);
  void DrawOcv(HDC dc);
  POINT ToImage(POINT client) const;
  OcrToolFrame* OcrTool() const;  // the document's OCR tool, or null
  void DrawOcr(HDC dc);
  bool OcrPress(POINT pt);
  bool OcrMove(POINT pt);  // ((x + scroll + half zoom) / zoom)
  void DrawObjects(HDC dc);
  void DrawMatchAndFind(HDC dc);
  void DrawContour(HDC dc);
  bool ContourPress(POINT pt);
  bool ContourMove();
  void DrawProfile(HDC dc);
  bool ProfilePress(POINT pt);
  bool ProfileMove(POINT pt);
  DontCareToolFrame* ActiveDontCare() const;
  void DrawDontCare(HDC dc);
  bool DontCarePress(const ui::MouseEvent& e);
  bool DontCareMove(const ui::MouseEvent& e);
  bool DontCareRelease(POINT pt);
  bool DontCareRightPress();
  // The register pivots and the ring of the image-warp dialogs.
  void DrawWarpTools(HDC dc);
  float* ShownPivots(RegisterToolDialog*& r);
  unsigned PivotsNear(RegisterToolDialog& r, const float* p, POINT pt) const;
  bool PivotPress(POINT pt);
  bool PivotMove(const ui::MouseEvent& e);
  bool RingPress(POINT pt);
  bool RingMove(const ui::MouseEvent& e);

  YAccImgView& m_View;
  std::array<int, kMeasureKindCount> m_Handle{0, 0, 0};  // by KindIndex
  int m_CornerHandle = 0;
  int m_CornerDrag = 0;
  bool m_BandAdds = false;
  ui::RectTracker m_Band;
  // The cut or repair line of learning step two, from its press point.
  bool m_OcvLine = false;
  POINT m_OcvLineStart{0, 0};
  ui::Menu m_Context;
  std::optional<POINT> m_ContextAt;
  int m_ProfileDrag = 0;
  int m_ProfileEnd = 0;  // 3 start, 5 end
  std::vector<POINT> m_Polygon;
  bool m_Freehand = false;
  ui::RectTracker m_AreaBand;
  POINT m_Cursor{0, 0};
  unsigned m_GrabbedPivots = 0;  // bit i: pivot i of this view's document
  bool m_RingHit = false, m_RingDrag = false;
  bool m_OcrBoxDrag = false;
};

}  // namespace lumarix::frontend
