// The blob tool's frame and sheet, the feature table its pages share, the
// drawing options page and the registration of the tool with the
// application.
#include <algorithm>

#include "YError.h"
#include "YObject.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/blob/BlobTool.h"

namespace lumarix::frontend {

using namespace blobctl;
using opchoice::IsImageDocOpen;
using ui::Kind;

// ---------------------------------------------------------------- features

const std::array<BlobFeature, kBlobFeatureCount>& BlobFeatures() {
  // The table is built on the first call and lives until the program ends, so references and the
  // pointers FindBlobFeature returns stay valid. Rows are not in id order: Centroid X has id 27
  // but sits at index 3, so an index must not be used as an id. A row beyond kBlobFeatureCount
  // fails to compile, while a missing one compiles and leaves a default-filled entry at the end.
  static const std::array<BlobFeature, kBlobFeatureCount> table{{
      {"Area", 3, "OBJ_AREA", "yObjArea", true},
      {"Gravity Center X", 5, "OBJ_GRAVITY_CENTER_X", "yObjGravityCenterX", false},
      {"Gravity Center Y", 6, "OBJ_GRAVITY_CENTER_Y", "yObjGravityCenterY", false},
      {"Centroid X", 27, "OBJ_CENTROID_X", "yObjCentroidX", false},
      {"Centroid Y", 28, "OBJ_CENTROID_Y", "yObjCentroidY", false},
      {"Limit Center X", 7, "OBJ_LIMIT_CENTER_X", "yObjLimitCenterX", false},
      {"Limit Center Y", 8, "OBJ_LIMIT_CENTER_Y", "yObjLimitCenterY", false},
      {"Limit Width", 9, "OBJ_LIMIT_WIDTH", "yObjLimitWidth", false},
      {"Limit Height", 10, "OBJ_LIMIT_HEIGHT", "yObjLimitHeight", false},
      {"Feret Center X", 43, "OBJ_FERET_CENTER_X", "yObjFeretCenterX", false},
      {"Feret Center Y", 44, "OBJ_FERET_CENTER_Y", "yObjFeretCenterY", false},
      {"Feret Width", 45, "OBJ_FERET_WIDTH", "yObjFeretWidth", false},
      {"Feret Height", 46, "OBJ_FERET_HEIGHT", "yObjFeretHeight", false},
      {"Feret Angle", 47, "OBJ_FERET_ANGLE", "yObjFeretAngle", false},
      {"Ellipse Width", 24, "OBJ_ELLIPSE_WIDTH", "yObjEllipseWidth", false},
      {"Ellipse Height", 25, "OBJ_ELLIPSE_HEIGHT", "yObjEllipseHeight", false},
      {"Ellipse Angle", 26, "OBJ_ELLIPSE_ANGLE", "yObjEllipseAngle", false},
      {"Class", 1, "OBJ_CLASS", "yObjClass", true},
      {"Contour X", 15, "OBJ_CONTOUR_X", "yObjContourX", true},
      {"Contour Y", 16, "OBJ_CONTOUR_Y", "yObjContourY", true},
      {"Pixel Min", 17, "OBJ_PIXEL_MIN", "yObjPixelMin", true},
      {"Pixel Max", 18, "OBJ_PIXEL_MAX", "yObjPixelMax", true},
      {"Pixel Gray Variance", 30, "OBJ_PIXEL_GRAY_VARIANCE", "yObjGrayVariance", false},
      {"Pixel Gray Average", 29, "OBJ_PIXEL_GRAY_AVERAGE", "yObjGrayAverage", false},
      {"45 Degrees Limit Center X", 11, "OBJ_LIMIT45_CENTER_X", "yObjLimit45CenterX", false},
      {"45 Degrees Limit Center Y", 12, "OBJ_LIMIT45_CENTER_Y", "yObjLimit45CenterY", false},
      {"45 Degrees Width", 13, "OBJ_LIMIT45_WIDTH", "yObjLimit45Width", false},
      {"45 Degrees Height", 14, "OBJ_LIMIT45_HEIGHT", "yObjLimit45Height", false},
      {"22 Degrees Limit Center X", 31, "OBJ_LIMIT22_CENTER_X", "yObjLimit22CenterX", false},
      {"22 Degrees Limit Center Y", 32, "OBJ_LIMIT22_CENTER_Y", "yObjLimit22CenterY", false},
      {"22 Degrees Width", 33, "OBJ_LIMIT22_WIDTH", "yObjLimit22Width", false},
      {"22 Degrees Height", 34, "OBJ_LIMIT22_HEIGHT", "yObjLimit22Height", false},
      {"68 Degrees Limit Center X", 35, "OBJ_LIMIT68_CENTER_X", "yObjLimit68CenterX", false},
      {"68 Degrees Limit Center Y", 36, "OBJ_LIMIT68_CENTER_Y", "yObjLimit68CenterY", false},
      {"68 Degrees Width", 37, "OBJ_LIMIT68_WIDTH", "yObjLimit68Width", false},
      {"68 Degrees Height", 38, "OBJ_LIMIT68_HEIGHT", "yObjLimit68Height", false},
      {"Sigma X", 19, "OBJ_SIGMA_X", "yObjSigmaX", false},
      {"Sigma Y", 20, "OBJ_SIGMA_Y", "yObjSigmaY", false},
      {"Sigma XY", 21, "OBJ_SIGMA_XY", "yObjSigmaXY", false},
      {"Sigma XX", 22, "OBJ_SIGMA_XX", "yObjSigmaXX", false},
      {"Sigma YY", 23, "OBJ_SIGMA_YY", "yObjSigmaYY", false},
      {"Largest Run", 4, "OBJ_LARGEST_RUN", "yObjLargestRun", true},
  }};
  return table;
}

// Linear search by id, which works because no id appears twice in the table. The ids run from 1 to
// 47 with gaps: 2 and 39 to 42 have no row and give null, so callers must test the result.
const BlobFeature* FindBlobFeature(short id) {
  for (const BlobFeature& f : BlobFeatures()) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// ---------------------------------------------------------------- pages

BlobPage::BlobPage(YAccObjectFrame& frame, ui::DialogTemplate t, unsigned parts, int sourceFilter)
    : YAccOperationDialog(
          frame.App(),
          [&] {
            // The child flag has to be set before the base class receives the template, and the
            // constructor body would run too late for that, hence the lambda inside the argument.
            // It captures the by-value parameter by reference, so the move hands over that same
            // object without copying its controls.
            t.child = true;
            return std::move(t);
          }(),
          frame.Name(), sourceFilter, sourceFilter),
      m_Frame(frame) {
  (void)parts;
  notifiedByOwner = true;
  // Closing a page closes the whole tool. The captured reference stays good because the frame owns
  // the sheet that holds its pages, and its destructor drops that sheet first.
  SetCloseHandler([&frame] { frame.Close(); });
}

const std::string& BlobPage::Name() const { return m_Frame.Name(); }
YCodedImage* BlobPage::Coded() const { return m_Frame.Coded(); }

// Zero means success. Any other code is shown to the user with the library's own text for it, and
// the false return lets the caller stop without reporting the error again.
bool BlobPage::Succeeded(short result, const std::string& caption) {
  if (result == 0) return true;
  ErrorBox(caption, YGetErrorText(static_cast<Y_ERRORS>(result)));
  return false;
}

// ---------------------------------------------------------------- drawing options

namespace {
constexpr int kOptW = 150, kOptH = 170;
struct GraphicRow {
  ui::CtrlId box, sample;
  const char* caption;
  // Null means the row gets no tooltip; OnInitDialog tests for it.
  const char* tip;
};
// In the page's order (Objects first, Feret box last), indexed by Graphic
// through kGraphicOfRow.
constexpr GraphicRow kGraphicRows[] = {
    {kDrawLimit, 1928, "Limit Rectangle", "Draw Limit Rectangle"},
    {kDrawLimit45, 1929, "45\xC2\xB0 Limit Rectangle", "Draw 45 Degrees Limit Rectangle"},
    {kDrawLimit22, 1934, "22\xC2\xB0 Limit Rectangle", "Draw 22 Degrees Limit Rectangle"},
    {kDrawLimit68, 1935, "68\xC2\xB0 Limit Rectangle", "Draw 68 Degrees Limit Rectangle"},
    {kDrawGravity, 1930, "Gravity Center", "Draw Gravity Center"},
    {kDrawEllipse, 1931, "Ellipse", "Draw Ellipse of Inertia"},
    {kDrawCentroid, 1932, "Centroid", "Draw Centroid"},
    {kDrawFeret, 1936, "Feret Box", nullptr},
};
// Runs parallel to kGraphicRows, entry for entry. OnInitDialog walks both with one index bounded
// by kGraphicRows, so a row added there but not here would read past the end, and a different
// order would tie a check box to the wrong graphic.
constexpr YAccObjDrawingOptionsPage::Graphic kGraphicOfRow[] = {
    YAccObjDrawingOptionsPage::kLimit,    YAccObjDrawingOptionsPage::kLimit45, YAccObjDrawingOptionsPage::kLimit22,
    YAccObjDrawingOptionsPage::kLimit68,  YAccObjDrawingOptionsPage::kGravity, YAccObjDrawingOptionsPage::kEllipse,
    YAccObjDrawingOptionsPage::kCentroid, YAccObjDrawingOptionsPage::kFeret};

// Turns a graphic into its check box id by finding its row. The result is 0 when no row matches,
// so a new graphic needs an entry in both tables before Enable or GetDraw can be used with it.
ui::CtrlId BoxOf(YAccObjDrawingOptionsPage::Graphic g) {
  for (std::size_t i = 0; i < std::size(kGraphicOfRow); ++i) {
    if (kGraphicOfRow[i] == g) return kGraphicRows[i].box;
  }
  return 0;
}

ui::DialogTemplate DrawingTemplate() {
  ui::DialogTemplate t{218, "Drawing options", {0, 0, kOptW, kOptH}, {}};
  t.controls.push_back({0, Kind::Group, "Draw", {6, 4, kOptW - 12, kOptH - 10}});
  t.controls.push_back({kDrawObjects, Kind::Check, "Objects", {14, 16, 90, 10}});
  t.controls.push_back({1933, Kind::Static, "", {108, 15, 27, 12}});
  // Rows are 16 units apart, starting below the Objects row. The eight graphics take y = 32 to
  // 144, and the last check box ends at 154, inside the group box whose bottom edge is at 4 + 160
  // = 164. A ninth row would start at 160 and cross that edge, so kOptH would have to grow.
  int y = 32;
  for (const GraphicRow& r : kGraphicRows) {
    t.controls.push_back({r.box, Kind::Check, r.caption, {14, y, 90, 10}});
    // The sample is 12 units high against the check box's 10, so starting one unit higher centres
    // it on the same line.
    t.controls.push_back({r.sample, Kind::Static, "", {108, y - 1, 27, 12}});
    y += 16;
  }
  return t;
}
}  // namespace

YAccObjDrawingOptionsPage::YAccObjDrawingOptionsPage(YAccObjectFrame& frame)
    : BlobPage(frame, DrawingTemplate(), 0, kAnyImage) {
  On(kDrawObjects, ui::Notice::Clicked, [this](ui::Event&) { ApplyDrawingOptions(); });
  // A click on any box sends the complete set of choices again, so no handler needs to know which
  // box changed.
  for (const GraphicRow& r : kGraphicRows) {
    On(r.box, ui::Notice::Clicked, [this](ui::Event&) { ApplyDrawingOptions(); });
  }
}

void YAccObjDrawingOptionsPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  // The starting state, objects on and graphics off, equals what GetDrawObjects and GetDraw report
  // before the page is initialised. Opening the page therefore does not change what is drawn.
  Ctrl(kDrawObjects).SetCheck(1);
  for (std::size_t i = 0; i < std::size(kGraphicRows); ++i) {
    Ctrl(kGraphicRows[i].box).SetCheck(0);
    // Availability is read back from the frame because EnableGraphic may have been called before
    // this page existed.
    Ctrl(kGraphicRows[i].box).Enable(m_Frame.GraphicAvailable(kGraphicOfRow[i]));
    if (kGraphicRows[i].tip != nullptr) AddToolTip(kGraphicRows[i].box, kGraphicRows[i].tip);
  }
  AddToolTip(kDrawObjects, "Draw Objects");
  // Set last: until then Enable does nothing and the getters return their defaults instead of
  // touching controls.
  m_Initialised = true;
}

// A call before initialisation is dropped without loss, since the frame records the graphic as
// available before calling here and OnInitDialog reads that record.
void YAccObjDrawingOptionsPage::Enable(Graphic g) {
  if (m_Initialised) Ctrl(BoxOf(g)).Enable(true);
}

bool YAccObjDrawingOptionsPage::Available(Graphic g) const { return m_Frame.GraphicAvailable(g); }

// Answers true before initialisation, matching the box's initial check.
bool YAccObjDrawingOptionsPage::GetDrawObjects() { return !m_Initialised || Ctrl(kDrawObjects).Check() != 0; }

// Answers false before initialisation, matching the unchecked start of the graphic boxes.
bool YAccObjDrawingOptionsPage::GetDraw(Graphic g) { return m_Initialised && Ctrl(BoxOf(g)).Check() != 0; }

void YAccObjDrawingOptionsPage::ApplyDrawingOptions() { m_Frame.ApplyDrawingOptions(); }

// ---------------------------------------------------------------- frame

namespace {
constexpr int kSheetW = 330, kSheetH = 250;
}

YAccObjectFrame::YAccObjectFrame(YAccApp& app, const std::string& name, int slot)
    : m_App(app), m_Name(name.empty() ? "Coded Image" : name), m_Slot(slot) {
  m_Coded = std::make_unique<YCodedImage>();
  // Keeps the address usable after HandCodedImage moves ownership to the document and leaves
  // m_Coded null. It is valid only while the frame or that document still holds the image, which
  // is what CodedAlive tests.
  m_CodedRaw = m_Coded.get();
  // The script declaration is given in two forms, a C++ definition and a Visual Basic comment
  // line, both filled with the tool's name.
  app.Declare(
      CppInclude::Object,
      RecordedText<"YCodedImage %s;  // YCodedImage class instance", "'%s (YCodedImage) YCodedImage object instance">(
          Code{m_Name}));
}

YAccObjectFrame::~YAccObjectFrame() {
  // The pages go first: they hold pointers to the coded image.
  m_Sheet.reset();
}

bool YAccObjectFrame::CreateToolWindow(const std::string& caption) {
  ui::DialogTemplate t{214, caption, {0, 0, kSheetW, kSheetH}, {}};
  t.controls.push_back({kBlobSheetTabs, Kind::Tab, "", {0, 0, kSheetW, kSheetH}});
  ui::Control& tabs = BeginSheet(std::move(t)).Ctrl(kBlobSheetTabs);
  // The order of the AddPage calls fixes the page indexes 0 to 4 that BuildPage through
  // DrawingPage, Analyse and Drawing rely on. Inserting or moving a page means changing those
  // numbers too.
  tabs.AddPage("Object Building (Src Image and Results)",
               [this]() -> std::unique_ptr<ui::Form> { return std::make_unique<YAccObjBuildPage>(*this); });
  tabs.AddPage("Grayscale Threshold Images Selection",
               [this]() -> std::unique_ptr<ui::Form> { return std::make_unique<YAccObjMinMaxSelPage>(*this); });
  tabs.AddPage("Objects Analysing / Sorting",
               [this]() -> std::unique_ptr<ui::Form> { return std::make_unique<YAccObjAnalyseSortPage>(*this); });
  tabs.AddPage("Objects Selection",
               [this]() -> std::unique_ptr<ui::Form> { return std::make_unique<YAccObjSelectFeatPage>(*this); });
  tabs.AddPage("Drawing options",
               [this]() -> std::unique_ptr<ui::Form> { return std::make_unique<YAccObjDrawingOptionsPage>(*this); });
  if (!FinishSheet()) return false;
  tabs.SetActivePage(0);
  return true;
}

// Ownership moves once. After a successful handover m_Coded is null and later calls return at
// once; with no coded image document open, the frame keeps the image and the next Show tries
// again.
void YAccObjectFrame::HandCodedImage() {
  if (!m_Coded) return;
  if (YAccCImgDoc* doc = CodedDoc()) {
    doc->SetCodedImage(std::move(m_Coded));
    doc->SetObjectTool(static_cast<short>(m_Slot));
  }
}

YAccCImgDoc* YAccObjectFrame::CodedDoc() const {
  // Looked up among the open ones (the pointer may have outlived its document).
  for (YAccCImgDoc* doc : m_App.openDocs.codedImages) {
    // Only addresses are compared, so codedImageDoc is never dereferenced here even if its
    // document is gone. The cast brings both sides to the same base type. A null codedImageDoc
    // matches nothing, because null entries are skipped.
    if (doc != nullptr && static_cast<YAccDocument*>(doc) == codedImageDoc) return doc;
  }
  return nullptr;
}

// True while the frame still owns the image or the document that took it is open. Once that
// document closes, this turns false and the drawing and list updates below do nothing.
bool YAccObjectFrame::CodedAlive() const { return m_Coded != nullptr || CodedDoc() != nullptr; }

void YAccObjectFrame::Show() {
  HandCodedImage();
  YAccSheetWindow::Show();
}

bool YAccObjectFrame::ShowPage(int index) { return m_Sheet && m_Sheet->Ctrl(kBlobSheetTabs).SetActivePage(index); }

template <class P>
P* YAccObjectFrame::Page(int index) const {
  // Asks for a page without creating it: null means there is no sheet, the page has not been made
  // yet, or it is of another type. Callers treat null as nothing to update.
  if (!m_Sheet) return nullptr;
  return dynamic_cast<P*>(m_Sheet->Ctrl(kBlobSheetTabs).PageIfMade(index));
}

YAccObjBuildPage* YAccObjectFrame::BuildPage() const { return Page<YAccObjBuildPage>(0); }
YAccObjMinMaxSelPage* YAccObjectFrame::MinMaxPage() const { return Page<YAccObjMinMaxSelPage>(1); }
YAccObjAnalyseSortPage* YAccObjectFrame::AnalysePage() const { return Page<YAccObjAnalyseSortPage>(2); }
YAccObjSelectFeatPage* YAccObjectFrame::SelectPage() const { return Page<YAccObjSelectFeatPage>(3); }
YAccObjDrawingOptionsPage* YAccObjectFrame::DrawingPage() const { return Page<YAccObjDrawingOptionsPage>(4); }

// Unlike the Page lookups, this returns a reference and dereferences without a test, so the sheet
// must already exist when it is called.
YAccObjAnalyseSortPage& YAccObjectFrame::Analyse() {
  return *dynamic_cast<YAccObjAnalyseSortPage*>(m_Sheet->Ctrl(kBlobSheetTabs).PageForm(2));
}
YAccObjDrawingOptionsPage& YAccObjectFrame::Drawing() {
  return *dynamic_cast<YAccObjDrawingOptionsPage*>(m_Sheet->Ctrl(kBlobSheetTabs).PageForm(4));
}

namespace {

// 1 when the drawing page `d` asks for graphic `g` (0 for a page never shown).
int BlobGraphicDrawn(YAccObjDrawingOptionsPage* d, YAccObjDrawingOptionsPage::Graphic g) {
  return d != nullptr && d->GetDraw(g) ? 1 : 0;
}

// The objects, their ellipse, centroid, two limit boxes and gravity centre
// as the drawing page `d` asks; a page never shown asks for the objects and
// no graphic.
void ShowBlobDrawingChoices(YAccImgDoc& doc, YAccObjDrawingOptionsPage* d) {
  using G = YAccObjDrawingOptionsPage;
  doc.SetDrawObjects(d == nullptr || d->GetDrawObjects() ? 1 : 0);
  doc.SetDrawEllipse(BlobGraphicDrawn(d, G::kEllipse));
  doc.SetDrawCentroid(BlobGraphicDrawn(d, G::kCentroid));
  doc.SetDrawLimitRect(BlobGraphicDrawn(d, G::kLimit));
  doc.SetDrawLimit45Rect(BlobGraphicDrawn(d, G::kLimit45));
  doc.SetDrawGravityCenter(BlobGraphicDrawn(d, G::kGravity));
}

}  // namespace

void YAccObjectFrame::Activate() {
  Show();
  // The window is shown in every case; the drawing choices need both a living coded image and a
  // source image.
  if (!CodedAlive()) return;
  YAccImgDoc* doc = BlobSourceDocument();
  if (doc == nullptr) return;
  ShowBlobDrawingChoices(*doc, DrawingPage());
  doc->SetObjectsDisplay(1);
}

void YAccObjectFrame::EnableGraphic(YAccObjDrawingOptionsPage::Graphic g) {
  // Recorded before the page is told, so a drawing page made later still finds the graphic
  // available.
  m_Available[g] = 1;
  if (YAccObjDrawingOptionsPage* page = DrawingPage()) page->Enable(g);
}

void YAccObjectFrame::ApplyDrawingOptions() {
  YAccImgDoc* doc = BlobSourceDocument();
  // The source document is looked up among the open images before it is drawn on, since the build
  // page may still name one that has been closed.
  if (doc == nullptr || !IsImageDocOpen(m_App, doc) || !CodedAlive()) return;
  using G = YAccObjDrawingOptionsPage;
  G* d = DrawingPage();
  ShowBlobDrawingChoices(*doc, d);
  // These three graphics are not covered by ShowBlobDrawingChoices.
  doc->SetDrawLimit22Rect(BlobGraphicDrawn(d, G::kLimit22));
  doc->SetDrawLimit68Rect(BlobGraphicDrawn(d, G::kLimit68));
  doc->SetDrawFeretBox(BlobGraphicDrawn(d, G::kFeret));
  // One refresh after all the flags are set, so the views are redrawn with the complete set of
  // choices.
  doc->RefreshViews();
}

void YAccObjectFrame::UpdateImageLists() {
  if (!CodedAlive()) return;
  if (YAccObjBuildPage* p = BuildPage()) p->UpdateImageLists();
  if (YAccObjMinMaxSelPage* p = MinMaxPage()) p->UpdateImageLists();
}

void YAccObjectFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!CodedAlive()) return;
  if (YAccObjBuildPage* p = BuildPage()) p->RedrawThumbnails(modified);
  if (YAccObjMinMaxSelPage* p = MinMaxPage()) p->RedrawThumbnails(modified);
}

bool YAccObjectFrame::GetBlobStatistics(BlobToolStatistics& out) {
  YAccObjAnalyseSortPage* page = AnalysePage();
  // Without an initialised analysis page the result is false and `out` is left untouched.
  if (page == nullptr || !page->Initialised()) return false;
  out.exist = true;
  out.average = page->Ctrl(kAverage).Check() != 0;
  out.deviation = page->Ctrl(kDeviation).Check() != 0;
  out.range = page->Ctrl(kRange).Check() != 0;
  const auto& stats = page->Statistics();
  // Bounded by both arrays; any further entries in `out` keep their earlier contents.
  for (std::size_t i = 0; i < stats.size() && i < out.features.size(); ++i) {
    BlobToolStatistics::Feature& f = out.features[i];
    f.average = stats[i].average;
    f.deviation = stats[i].deviation;
    f.minimum = stats[i].minimum;
    f.maximum = stats[i].maximum;
    // Values are copied even when they were not computed, so a reader must check the matching
    // valid flag before using one.
    f.averageValid = stats[i].averageComputed != 0;
    f.deviationValid = stats[i].deviationComputed != 0;
    f.minimumValid = stats[i].minimumComputed != 0;
    f.maximumValid = stats[i].maximumComputed != 0;
  }
  return true;
}

// The source image is known only to the build page, so this is null until that page has been made.
YAccImgDoc* YAccObjectFrame::BlobSourceDocument() {
  YAccObjBuildPage* page = BuildPage();
  return page != nullptr ? page->SourceDocument() : nullptr;
}

void YAccObjectFrame::Close() {
  // Makes a second call do nothing, including one that arrives while the first is still closing
  // the document or hiding the window.
  if (m_Closed) return;
  m_Closed = true;
  // Done while the build page still exists, since the source document is found through it.
  if (YAccImgDoc* doc = BlobSourceDocument(); doc != nullptr && IsImageDocOpen(m_App, doc)) {
    doc->DetachCodedImage();
    m_App.openDocs.lastCodedImageView = nullptr;
  }
  Hide();
  // The frame may be running one of its pages' handlers: it stays alive
  // until the next tool window is made.
  if (m_Slot < 0 || m_Slot >= kMaxBlobTools) return;
  auto& held = m_App.tools.blob[static_cast<std::size_t>(m_Slot)];
  // Goes on only if the slot still holds this very frame; an empty slot or another tool in it is
  // left alone.
  if (held.get() != this) return;
  // The pointer is cleared before the document is closed, so code reached from CloseDocument no
  // longer finds it through CodedDoc.
  if (YAccDocument* doc = std::exchange(codedImageDoc, nullptr)) m_App.CloseDocument(*doc, false);
  // Ownership leaves the slot here, which frees it for another tool. Keep this as the last step,
  // after everything that uses the frame's members.
  m_App.RetireTool(std::move(held));
}

// ---------------------------------------------------------------- registration

void RegisterBlobTools(YAccApp& app) {
  // The index becomes the frame's m_Slot, by which Close later finds its own entry in tools.blob,
  // so it must be the position where the application stores the tool. The constructor takes name
  // and index in the opposite order from this factory.
  app.toolFactories.blob = [](YAccApp& a, int index, const std::string& name) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccObjectFrame>(a, name, index);
  };
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::MakeMinMax)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccMakeMinMaxDlg>(a);
  };
}

// Returns null for a slot out of range, for an empty slot and for a tool of another type, so one
// null test covers all three.
YAccObjectFrame* BlobTool(YAccApp& app, int slot) {
  if (slot < 0 || slot >= kMaxBlobTools) return nullptr;
  return dynamic_cast<YAccObjectFrame*>(app.tools.blob[static_cast<std::size_t>(slot)].get());
}

}  // namespace lumarix::frontend
