/*
 * Lists the selected objects of a coded image in a grid and ties that list to the image the
 * objects came from. Rebuild does the main work and runs just while m_Rebuild is set, so code that
 * changes objects or features has to set the flag first. It derives the columns from the features
 * present and leaves m_ColumnMap as the link from grid column to feature code, which the cell
 * loops and OnColumnClick read. The source image belongs to another document, looked up afresh
 * through the app's codedImages links, which may be null. DropLostSource empties the list once
 * that document is gone.
 */
#include "docs/YAccCImgView.h"

#include <algorithm>
#include <cstdio>

#include "YError.h"
#include "docs/YAccCImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// The position is the feature code, so entries cannot be moved or dropped: "Feret Width" must stay
// at 45. The empty texts hold the places of codes 0, 39 to 42 and 48.
const char* const kHeaders[49] = {
    "",
    "Class",
    "Nb Runs",
    "  Area  ",
    "Largest Run",
    "Gravity Center X",
    "Gravity Center Y",
    "Limit Center X",
    "Limit Center Y",
    "Limit Width",
    "Limit Height",
    "Limit 45 Center X",
    "Limit 45 Center Y",
    "Limit 45 Width",
    "Limit 45 Height",
    "Contour X",
    "Contour Y",
    "Pixel Min",
    "Pixel Max",
    "Sigma X",
    "Sigma Y",
    "Sigma XY",
    "Sigma XX",
    "Sigma YY",
    "Ellipse Width",
    "Ellipse Height",
    "Ellipse Angle",
    "Centroid X",
    "Centroid Y",
    "Pixel Gray Average",
    "Pixel Gray Variance",
    "Limit 22 Center X",
    "Limit 22 Center Y",
    "Limit 22 Width",
    "Limit 22 Height",
    "Limit 68 Center X",
    "Limit 68 Center Y",
    "Limit 68 Width",
    "Limit 68 Height",
    "",
    "",
    "",
    "",
    "Feret Center X",
    "Feret Center Y",
    "Feret Width",
    "Feret Height",
    "Feret Angle",
    "",
};

// Text beyond 63 characters is cut, which a very large value under "%.2f" can reach; the result is
// terminated in any case.
std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

ui::DialogTemplate ListForm() {
  ui::DialogTemplate t{0, "", {0, 0, 0, 0}, {{kCImgListId, ui::Kind::Grid, "", {0, 0, 0, 0}}}};
  t.child = true;
  return t;
}

}  // namespace

const char* CodedImageFeatureHeader(int code) { return code >= 0 && code < 49 ? kHeaders[code] : ""; }

// Decides in Rebuild which GetObjectFeature overload reads a cell: Contour X (15) goes through an
// int, Sigma X (19) through a float printed with two decimals.
bool IsIntegerFeature(int code) { return code == 1 || code == 3 || code == 4 || (code >= 15 && code <= 18); }

// The handlers capture this, so the view has to stay at its address as long as its form can raise
// events.
YAccCImgView::YAccCImgView(YAccCImgDoc& doc) : m_Doc(doc), m_Form(ListForm()) {
  m_Form.On(kCImgListId, ui::Notice::ColumnClick, [this](ui::Event& e) { OnColumnClick(e.col); });
  for (ui::Notice n : {ui::Notice::SelChanged, ui::Notice::DoubleClicked, ui::Notice::RightClick, ui::Notice::KeyDown})
    m_Form.On(kCImgListId, n, [this](ui::Event&) { RefreshSource(); });
}

// These columns stand until the first Rebuild replaces them. The frame is kept 10 short of the
// client area: with a client height of 300 it becomes 290 high instead of 400.
void YAccCImgView::OnCreate() {
  m_Form.Create();
  ui::GridModel& g = List().Grid();
  g.columns.clear();
  int sum = 0;
  for (const char* h : {"Num", "Class", "Nb Runs"}) {
    g.columns.push_back({h, TextWidth(h) + 15, true});
    sum += TextWidth(h) + 15;
  }
  List().GridChanged();
  const SIZE main = m_Doc.App().layout.clientSize;
  const RECT f = m_Geometry.Frame();
  const int width = std::min<int>(sum + 60 + kFrameBorderX, main.cx - 10);
  const int height = std::min<int>(400, main.cy - 10);
  m_Geometry.SetFrame({f.left, f.top, f.left + width, f.top + height});
}

// The order matters: columns and m_ColumnMap come first, because the statistics and object rows
// take their cells from the map. The flag is cleared last.
void YAccCImgView::Rebuild() {
  if (!m_Rebuild) return;
  YAccApp& app = m_Doc.App();
  CodedImageLinks* links = app.links.codedImages;
  YCodedImage* coded = m_Doc.CodedImage();

  std::string caption = " ";
  if (links && coded)
    if (YAccImgDoc* src = links->FindImageDocOfImage(coded->GetSourceImage()))
      caption = "(Coded Image of " + links->FileName(*src) + " (" + links->ImageName(*src) + "))";
  m_Doc.SetTitle(m_Doc.Name() + " " + caption);

  ui::GridModel& g = List().Grid();
  g.columns.clear();
  g.cells.clear();
  g.rowData.clear();
  m_ColumnMap.clear();

  const BlobToolStatistics stats = links ? links->ToolStatistics(m_Doc.ToolIndex()) : BlobToolStatistics{};
  // Column 0 is wide enough for the labels of the statistics rows.
  int numWidth = TextWidth("Num");
  if (stats.exist) {
    if (stats.average) numWidth = std::max(numWidth, TextWidth("Average"));
    if (stats.deviation) numWidth = std::max(numWidth, TextWidth("Deviation"));
    if (stats.range) numWidth = std::max({numWidth, TextWidth("RangeMin"), TextWidth("RangeMax")});
  }
  g.columns.push_back({"Num", numWidth + 15, true});
  g.columns.push_back({"Class", TextWidth("Class") + 15, true});
  g.columns.push_back({"Nb Runs", TextWidth("Nb Runs") + 15, true});
  // The three fixed columns hold 0, and the cell loops therefore start at index 3. From here on a
  // column and its map entry must be added together.
  m_ColumnMap = {0, 0, 0};
  // With features 3 and 5 computed the map becomes {0, 0, 0, 3, 5}, so a feature's column number
  // can differ from one rebuild to the next. Codes 39 to 42 have no header.
  for (int code = 3; code <= 47; ++code) {
    if (code >= 39 && code <= 42) continue;
    if (!coded || !coded->GetFeatPtrByNum(code)) continue;
    const auto& s = stats.features[static_cast<std::size_t>(code)];
    int width = TextWidth(kHeaders[code]);
    // Statistics are measured so that their texts fit; the values of single objects do not widen a
    // column.
    if (stats.exist) {
      if (s.averageValid) width = std::max(width, TextWidth(Fmt("%.2f", s.average)));
      if (s.deviationValid) width = std::max(width, TextWidth(Fmt("%.2f", s.deviation)));
      if (s.minimumValid) width = std::max(width, TextWidth(Fmt("%.2f", s.minimum)));
      if (s.maximumValid) width = std::max(width, TextWidth(Fmt("%.2f", s.maximum)));
    }
    g.columns.push_back({kHeaders[code], width + 15, true});
    m_ColumnMap.push_back(code);
  }
  int sum = 0;
  for (const ui::GridColumn& c : g.columns) sum += c.width;
  RECT f = m_Geometry.Frame();
  f.right = std::min<int>(f.left + kFrameBorderX + sum + 15, app.layout.clientSize.cx - 10);
  m_Geometry.SetFrame(f);

  // The member pointers choose which statistic and which validity flag to read, so one lambda
  // serves the four kinds of row. An invalid value leaves its cell blank.
  auto statRow = [&](const char* label, auto value, auto valid) {
    std::vector<std::string> row{label, "", ""};
    for (std::size_t c = 3; c < m_ColumnMap.size(); ++c) {
      const auto& s = stats.features[static_cast<std::size_t>(m_ColumnMap[c])];
      row.push_back(s.*valid ? Fmt("%.2f", s.*value) : "");
    }
    g.cells.push_back(std::move(row));
    // rowData runs parallel to cells. Statistics rows carry 0, object rows their object number.
    g.rowData.push_back(0);
  };
  using F = BlobToolStatistics::Feature;
  if (stats.exist) {
    if (stats.average) statRow("Average", &F::average, &F::averageValid);
    if (stats.deviation) statRow("Deviation", &F::deviation, &F::deviationValid);
    if (stats.range) {
      statRow("Min", &F::minimum, &F::minimumValid);
      statRow("Max", &F::maximum, &F::maximumValid);
    }
  }

  long selected = 0, objects = 0;
  if (coded) {
    objects = coded->GetNumObjects();
    for (YListItem* item = coded->GetFirstObjPtr(); item; item = coded->GetNextObjPtr(item)) {
      const YObjectData* o = coded->GetObjDataPtr(item);
      // Unselected objects get no row but are still part of the total, so 12 selected out of 40
      // gives "12/40 objects".
      if (!o || !o->m_un8Selected) continue;
      ++selected;
      std::vector<std::string> row{std::to_string(o->m_n32ObjNum), std::to_string(o->m_n32Class),
                                   std::to_string(o->m_n32NumRuns)};
      for (std::size_t c = 3; c < m_ColumnMap.size(); ++c) {
        const int code = m_ColumnMap[c];
        if (IsIntegerFeature(code)) {
          int v = 0;
          // A result of 0 means the feature was read; with any other the cell stays blank, so that
          // the later cells keep their columns.
          row.push_back(coded->GetObjectFeature(code, o->m_n32ObjNum, v) == 0 ? std::to_string(v) : "");
        } else {
          float v = 0;
          row.push_back(coded->GetObjectFeature(code, o->m_n32ObjNum, v) == 0 ? Fmt("%6.2f", v) : "");
        }
      }
      g.cells.push_back(std::move(row));
      g.rowData.push_back(static_cast<std::uintptr_t>(o->m_n32ObjNum));
    }
  }
  List().GridChanged();
  m_Doc.SetTitle(std::to_string(selected) + "/" + std::to_string(objects) + " objects");
  m_Rebuild = 0;
}

// Num and Nb Runs do not sort. The direction flips on each accepted click, whichever column it
// hits, and starts at 0, so the first click sorts descending.
void YAccCImgView::OnColumnClick(int column) {
  YCodedImage* coded = m_Doc.CodedImage();
  if (column <= 0 || column == 2 || static_cast<std::size_t>(column) >= m_ColumnMap.size() || !coded) return;
  const int feature = column == 1 ? 1 : m_ColumnMap[static_cast<std::size_t>(column)];
  m_SortDescending = !m_SortDescending;
  const short r = ObjSortObjectsUsingFeature(coded, static_cast<OBJECT_FEATURES>(feature),
                                             m_SortDescending ? OBJ_SORT_DESCENDING : OBJ_SORT_ASCENDING);
  if (r != 0)
    m_Doc.App().GetPrompts().Ask("Error while performing ObjSortObjectsUsingFeature operation !", YGetErrorText(r),
                                 platform::kMbOk | platform::kMbIconError);
  // Rebuild would return at once without the flag. After a failed sort the list is rebuilt too and
  // shows the order the coded image then has.
  m_Rebuild = 1;
  Rebuild();
}

// The tool's source document counts just while it still holds the very image the coded image
// refers to; otherwise the result is null.
YAccImgDoc* YAccCImgView::FindSourceImageDoc() {
  CodedImageLinks* links = m_Doc.App().links.codedImages;
  YCodedImage* coded = m_Doc.CodedImage();
  if (!links || !coded || !coded->GetSourceImage()) return nullptr;
  YAccImgDoc* doc = links->ToolSourceDocument(m_Doc.ToolIndex());
  return doc && links->HoldsImage(*doc, coded->GetSourceImage()) ? doc : nullptr;
}

// The links need no test of their own here, since a document is found only when they exist.
void YAccCImgView::RefreshSource() {
  if (YAccImgDoc* doc = FindSourceImageDoc()) m_Doc.App().links.codedImages->RefreshViews(*doc);
}

void YAccCImgView::OnActivate() {
  YAccApp& app = m_Doc.App();
  app.openDocs.lastCodedImageView = this;
  // With the flag clear, activation merely asks for a rebuild; with it already set, the coded
  // image is attached to the source document and its objects are shown.
  if (!m_Rebuild) {
    m_Rebuild = 1;
  } else if (YAccImgDoc* doc = FindSourceImageDoc()) {
    CodedImageLinks& links = *app.links.codedImages;
    links.AttachCodedImage(*doc, m_Doc.CodedImage(), this);
    links.SetDrawObjects(*doc);
    links.SetObjectsDisplay(*doc, 1);
  }
  FitFrame();
}

void YAccCImgView::ShowFrame(bool on) {
  m_Form.ShowWindow(on);
  if (on) OnActivate();
}

void YAccCImgView::FitFrame() {
  const YAccApp& app = m_Doc.App();
  m_Geometry.SetFrame(FitFrameInto(m_Geometry.Frame(), FreeClientArea(app.layout.clientSize, app.layout.barsHeight)));
}

void YAccCImgView::DropLostSource() {
  YAccApp& app = m_Doc.App();
  YCodedImage* coded = m_Doc.CodedImage();
  // A missing coded image, source image or links object counts as a lost source, just like a
  // source that no open document holds.
  if (coded && coded->GetSourceImage() && app.links.codedImages &&
      app.links.codedImages->FindImageDocOfImage(coded->GetSourceImage()))
    return;
  m_Doc.ForgetSource();
  if (coded) {
    coded->RemoveAllObjects();
    coded->RemoveAllRuns();
    coded->RemoveAllFeats();
    coded->SetSourceImage(nullptr);  // the image is gone: never follow it again
  }
  m_Rebuild = 1;
  Rebuild();
}

}  // namespace lumarix::frontend
