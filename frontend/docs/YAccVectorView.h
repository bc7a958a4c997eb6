// The vector document's view: the graph of a value vector (codes 1 to 5)
// beside a list of its elements (YAccVectorDataList), either of which may be
// hidden. Everything, list included, is drawn into the view's raster.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Ui.h"
#include "docs/ChildGeometry.h"

namespace lumarix::frontend {

class YAccVectorDoc;

enum : int { kVectorDataListId = 292 };

// Virtual-key codes the list answers.
enum : int { kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28 };
// Scroll-bar codes.
enum : int {
  kSbLineUp = 0,
  kSbLineDown = 1,
  kSbPageUp = 2,
  kSbPageDown = 3,
  kSbThumbPosition = 4,
  kSbThumbTrack = 5,
};

// A window onto the vector: only the rows of one page (and two more) exist.
class YAccVectorDataList {
 public:
  struct Column {
    std::string title;
    int width;
  };

  // Binds the list to the document's vector of its type code; the columns
  // follow the type.
  void Bind(YAccVectorDoc& doc);
  int TypeCode() const { return m_Type; }
  // Sum of the column widths plus the vertical scroll bar.
  int TotalWidth() const { return m_TotalWidth; }
  int ValueColumns() const;

  // Window placement (view client coordinates) and visibility.
  void Place(const RECT& r);
  const RECT& Rect() const { return m_Rect; }
  void Show(bool on) { m_Visible = on; }
  bool IsVisible() const { return m_Visible; }
  // Rows that fit wholly under the header.
  int CountPerPage() const;
  static int RowHeight();
  static int HeaderHeight();

  void FillPage();
  void OnVScroll(int code, int pos);
  void OnKeyDown(int key);
  void OnSize();
  void OnSetFocus();
  // After a layout: widths reset once the window is wide enough; a taller
  // page is refilled.
  void FitColumns();
  void RenameColumn(int index, const std::string& title);

  unsigned FirstIndex() const { return m_First; }
  const std::vector<Column>& Columns() const { return m_Columns; }
  const std::vector<std::vector<std::string>>& Rows() const { return m_Rows; }
  const ui::ScrollInfo& Scroll() const { return m_Scroll; }
  void Draw(HDC dc) const;

 private:
  void MoveTo(long index);
  unsigned Limit() const;
  std::vector<std::string> RowOf(unsigned index) const;

  YAccVectorDoc* m_Doc = nullptr;
  int m_Type = 0;
  unsigned m_First = 0;
  unsigned m_Count = 0;
  int m_TotalWidth = 0;
  bool m_Fitted = false;
  int m_RowsPerPage = 0;
  bool m_Filling = false;
  RECT m_Rect{0, 0, 0, 0};
  bool m_Visible = false;
  std::vector<Column> m_Columns;
  std::vector<std::vector<std::string>> m_Rows;
  ui::ScrollInfo m_Scroll;
};

class YAccVectorView : public ui::View {
 public:
  explicit YAccVectorView(YAccVectorDoc& doc);
  ~YAccVectorView() override;

  YAccVectorDoc& Document() { return m_Doc; }
  YAccVectorDataList& List() { return m_List; }
  ChildGeometry& Geometry() { return m_Geometry; }
  bool GraphShown() const { return m_GraphShown; }
  bool DataShown() const { return m_DataShown; }

  void OnInitialUpdate();
  void OnActivate(bool active) override;
  void OnDraw(HDC dc) override;
  void OnSize(int width, int height) override;
  bool OnKey(const ui::KeyEvent& e) override;
  void OnScroll(int bar, int code, int pos) override;
  void OnMouse(const ui::MouseEvent& e) override;
  // The context-menu message: (-1, -1) when it comes from the keyboard.
  void OnContextMenu(POINT at);
  // Where the last context menu opened (client coordinates), and its items.
  std::optional<POINT> ContextMenuAt() const { return m_ContextAt; }
  ui::Menu& ContextMenu() { return m_Menu; }

  void ToggleGraph();
  void ToggleData();
  // Printing draws the view as on screen into the printer's device context.
  void Print(HDC dc, int width, int height);
  ui::CommandTable commands;
  // Receives the print commands (the printing service of the shell).
  std::function<void(YAccVectorView&, int command)> onPrint;

 private:
  void Layout();
  void Draw(HDC dc, int width, int height);
  int ListWidth() const { return m_List.TotalWidth(); }

  YAccVectorDoc& m_Doc;
  HPEN m_FacePen, m_RedPen, m_GreenPen, m_BluePen;
  HBRUSH m_FaceBrush;
  YAccVectorDataList m_List;
  bool m_Initialized = false;
  bool m_GraphShown = false;
  bool m_DataShown = true;
  bool m_FirstPaint = true;
  RECT m_SavedFrame{0, 0, 0, 0};
  ChildGeometry m_Geometry;
  ui::Menu m_Menu;
  std::optional<POINT> m_ContextAt;
};

}  // namespace lumarix::frontend
