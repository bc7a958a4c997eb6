// The image view: draws its document's grey or colour image at one of nine
// zooms (1:16 to 16:1), through a lookup table when a threshold or
// segmentation display is on, with the region overlays on top; scrolling,
// the zoom tool, the grid, printing and the Roi Management dialog. It draws
// through our device context into the raster the adapter shows, so what a
// test reads is what the user sees.
#pragma once
#include <array>
#include <memory>

#include "Orva.h"
#include "Ui.h"

namespace lumarix::frontend {

class YAccImgDoc;
class YAccRoiManagementDlg;
class YAccImgViewTools;

class YAccImgView : public ui::View {
 public:
  static constexpr int kMinZoomIndex = -4, kMaxZoomIndex = 4;
  enum Pen {
    kPenBlack2,
    kPenYellow,
    kPenMagenta,
    kPenCyan,
    kPenRed,
    kPenRed2,
    kPenGreen,
    kPenGreen2,
    kPenBlue,
    kPenOlive,
    kPenPurple,
    kPenTeal,
    kPenDarkRed,
    kPenDarkGreen,
    kPenDarkBlue,
    kPenRedDotted,
    kPenBlueDotted,
    kPenGreenDotted,
    kPenPurpleDotted,
    kPenOliveDotted,
    kPenRedDashed,
    kPenWhite,
    kPenBlack,
    kPenGrey,
    kPenCount
  };

  // Registers itself with the document (and unregisters when destroyed).
  explicit YAccImgView(YAccImgDoc& doc);
  ~YAccImgView() override;

  YAccImgDoc& GetDocument() const { return *m_Doc; }

  // ---- ui::View
  void OnDraw(HDC dc) override;
  void OnSize(int width, int height) override;
  void OnMouse(const ui::MouseEvent& e) override;
  void OnScroll(int bar, int code, int pos) override;
  void OnActivate(bool active) override;

  // Draws what a printed page shows: the image alone, one image pixel per
  // 1/100 inch at the device's horizontal dots per inch. False (after the
  // "Error while printing Image" message) when the library fails.
  bool PrintTo(HDC dc, int dotsPerInch);

  // ---- zoom
  int GetZoomIndex() const { return m_ZoomIndex; }
  float GetZoom() const { return m_Zoom; }
  float GetHalfZoom() const { return m_HalfZoom; }
  // The status text of the zoom index ("" at 1:1).
  static const char* ZoomText(int index);
  void ZoomInStep();
  void ZoomOutStep();
  void ZoomInAt(int x, int y);
  void ZoomOutAt(int x, int y);
  void SetZoomIndex(int index);  // jumps there (scroll position kept)
  POINT ClientToImage(int x, int y) const;
  POINT GetScrollPosition() const { return m_Scroll; }
  void ScrollTo(int x, int y);
  void UpdateScrollSizes();
  // The frame size that shows width x height of the image (plus 5 pixels),
  // limited by the main frame's client area; stored as the view's wanted size.
  void SizeFrameToImage(int width, int height);
  SIZE WantedFrameSize() const { return m_WantedFrame; }

  // ---- tools and flags
  void SetZoomTool(int on);
  int GetZoomTool() const { return m_ZoomTool; }
  void OnZoomTool();  // command: this view and all the others
  void SetGrid(int on);
  int GetGrid() const { return m_Grid; }
  int GetCursorMode() const { return m_CursorMode; }
  void SetCursorMode(int mode);
  float GetPanX() const { return m_PanX; }
  float GetPanY() const { return m_PanY; }
  void ShowGreyPreview(int on);
  void ShowColourPreview(int on);
  int Get3DHistogram() const { return m_3DHistogram; }
  void Set3DHistogram(int on) { m_3DHistogram = on; }
  void OnToggleShowFullPath();
  void OnClearImage();

  // ---- regions
  YAccRoiManagementDlg* GetRoiManagementDlg() const { return m_RoiDlg.get(); }
  YAccRoiManagementDlg& EnsureRoiManagementDlg();
  void OnRoiManagement();  // create when needed, refresh and show
  HPEN GetPen(Pen pen) const { return m_Pens[pen]; }
  HPEN GetCyclePen(int i) const;
  static COLORREF CyclePenColour(int i);
  void DrawRoiTree(YGenericROI* parent, HDC dc, int& counter);
  void DrawSelectedRoi(HDC dc);

  // ---- image drawing (mode 0 grey, 1 threshold styles, 2 black/white)
  void DrawGreyImage(YImageBW8* image, HDC dc, int mode, int value);
  void DrawColourImage(YImageC24* image, HDC dc);

  // ---- tool overlays and the mouse routed to the tools
  YAccImgViewTools& Tools() { return *m_Tools; }

 private:
  YAccImgDoc* m_Doc;
  POINT m_Scroll{0, 0};
  SIZE m_Client{0, 0};
  SIZE m_WantedFrame{0, 0};
  int m_ZoomIndex = 0;
  int m_CursorMode = 0;
  int m_ZoomTool = 0;
  int m_Grid = 0;
  int m_ShiftDown = 0;
  float m_PanX = 0, m_PanY = 0;
  float m_Zoom = 1, m_HalfZoom = 0.5f;
  int m_3DHistogram = 0;
  std::array<HPEN, kPenCount> m_Pens{};
  std::array<HBRUSH, 3> m_Brushes{};
  std::unique_ptr<YAccRoiManagementDlg> m_RoiDlg;
  std::unique_ptr<YAccImgViewTools> m_Tools;

  void StepZoom(int delta, const POINT* at);
  // The mouse editing the Roi Management dialog's region; true when taken.
  bool OnRoiMouse(const ui::MouseEvent& e);
  bool m_RoiDragging = false;
  int m_RoiHandle = 0;
  // The region of the image the client area shows (scroll / zoom, client /
  // zoom + 1, clipped), drawn by `draw` at the device origin; sets the pan.
  template <class T, class Draw>
  void DrawVisiblePart(YImage<T>* image, HDC dc, Draw draw);
};

}  // namespace lumarix::frontend
