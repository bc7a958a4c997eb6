/*
 * Runs the grey threshold tool, a sheet with a Simple page (one threshold, previewed in the source
 * document) and a Double page (two thresholds, three output values). The frame owns the sheet and
 * passes image list changes, thumbnail redraws and picked grey values on to the pages that exist.
 * The preview state is shared through app.thresholdPreview and the frame's absoluteThreshold, and
 * switching pages, changing the source or closing must take the preview off the document it was
 * on. Each page's Execute checks the images, matches the destination size, runs the library call
 * under the timer, and records the script line only on success.
 */
#include "dialogs/GreyThresholdTool.h"

#include "Orva.h"
#include "YImage.h"
#include "dialogs/ColourThreshold.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

using namespace thrpage;
using namespace opchoice;
using ui::Kind;

namespace {

constexpr int kThresholdPageWidth = 312, kPageHeight = 230;

ui::DialogTemplate SimpleTemplate() {
  ui::DialogTemplate t{178, "Simple Threshold", {0, 0, kThresholdPageWidth, kPageHeight}, {}};
  t.child = true;
  t.controls = StandardOperationControls(kStandardSet | kWithSameAsSource, 8, 6, 140, kPageHeight - 4);
  for (auto& c : ThresholdGroupControls(170, 8)) t.controls.push_back(c);
  t.controls.push_back({thrpage::kPreviewMode, Kind::Check, "Preview Mode", {170, 158, 80, 10}});
  return t;
}

// One row of the Double page. The table drives the layout, the input limits, the initial values
// and the tool tips, while Execute reads each edit by its id, so a new row also needs code there.
struct DoubleRow {
  const char* label;
  ui::CtrlId edit, spin;
  const char* tip;
};
constexpr DoubleRow kDoubleRows[] = {
    {"Pixels high value", kHighValue, kHighValueSpin, "Pixels High Value"},
    {"Threshold high value", kHighThreshold, kHighThresholdSpin, "Threshold High Value"},
    {"Pixels between value", kMidValue, kMidValueSpin, "Pixels Between Value"},
    {"Threshold low value", kLowThreshold, kLowThresholdSpin, "Threshold Low Value"},
    {"Pixels low value", kLowValue, kLowValueSpin, "Pixels Low Value"},
};

ui::DialogTemplate DoubleTemplate() {
  ui::DialogTemplate t{179, "Double Threshold", {0, 0, kThresholdPageWidth, kPageHeight}, {}};
  t.child = true;
  t.controls = StandardOperationControls(kStandardSet | kWithSameAsSource, 8, 6, 140, kPageHeight - 4);
  int y = 14;
  // Rows are 22 units apart starting at 14, so the fifth sits at y = 14 + 4 * 22 = 102. Each spin
  // names the edit of its own row as its buddy.
  for (const DoubleRow& r : kDoubleRows) {
    t.controls.push_back({0, Kind::Static, r.label, {166, y + 2, 74, 8}});
    t.controls.push_back({r.edit, Kind::Edit, "0", {240, y, 26, 12}, ui::kStyleBorder});
    t.controls.push_back({r.spin, Kind::Spin, "", {267, y, 36, 12}, ui::kStyleSetBuddyInt, r.edit});
    y += 22;
  }
  return t;
}

// The range test must come before the cast to char, which would cut a wide character down to its
// low byte: U+0131 would become 0x31, the digit 1.
bool ThresholdDigitsOnly(ui::Control&, char32_t c) {
  return c < 128 && UIntEditKey(static_cast<char>(c)) == KeyVerdict::Pass;
}

// Gives null for no image and for an image that is not BW8; both Execute methods then return
// without doing anything.
YROIBW8* ThresholdGrey(YGenericROI* image) { return dynamic_cast<YROIBW8*>(image); }

}  // namespace

// ---------------------------------------------------------------- Simple page

YAccYImgSimpleThrPage::YAccYImgSimpleThrPage(YAccApp& app, YAccYImgThrFrame& frame)
    : YAccOperationDialog(app, SimpleTemplate(), "Threshold", kGreyImages, kGreyImages),
      m_Frame(frame),
      m_Controls(
          app, *this, frame.absoluteThreshold, [this] { return m_Source.doc; }, [this] { return m_Source.image; }) {
  // The control group reaches the source through lambdas that read m_Source at each call, so it
  // follows a new selection without being wired again.
  m_Controls.Wire();
  m_Controls.onPreviewChanged = [this] { RefreshDocument(m_Source.doc); };
  m_Controls.onColoursChanged = [this](int above, int below) {
    // The document may have been closed since it was chosen, so it is looked up among the open
    // ones before it is used.
    if (m_Source.doc != nullptr && IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetThresholdValues(above, below);
  };
  On(thrpage::kPreviewMode, ui::Notice::Clicked, [this](ui::Event& e) {
    // Only a click by the user toggles the preview; the SetCheck in OnInitDialog must not flip
    // m_PreviewOn.
    if (e.origin == ui::Origin::User) OnPreviewModeClicked();
  });
}

void YAccYImgSimpleThrPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  m_SameAsSource = 0;
  m_Controls.Init();
  m_App.thresholdPreview.pickerPreviewOn = 1;
  m_App.thresholdPreview.simplePreviewOn = 0;
  Ctrl(thrpage::kPreviewMode).SetCheck(m_PreviewOn);
  EnablePreviewMode();
  // Set last, because until then OnSourceChanged and UpdateImageLists must not select a threshold
  // mode in a control group that has not been initialised.
  m_Initialised = true;
}

void YAccYImgSimpleThrPage::AddToolTips() {
  for (const auto& [id, text] : ThresholdGroupToolTips()) AddToolTip(id, text);
}

void YAccYImgSimpleThrPage::EnablePreviewMode() { Ctrl(thrpage::kPreviewMode).Enable(m_Source.doc != nullptr); }

// Does nothing without an open source document. Callers that need the views repainted follow it
// with RefreshDocument or RefreshViews.
void YAccYImgSimpleThrPage::ShowThresholdDisplay(bool on) {
  if (m_Source.doc == nullptr || !IsImageDocOpen(m_App, m_Source.doc)) return;
  if (on) {
    m_Source.doc->SetThresholdDisplay(1, m_Controls.ColourAbove(), m_Controls.ColourBelow());
  } else {
    m_Source.doc->SetThresholdDisplay(0, 0, 3);
  }
}

void YAccYImgSimpleThrPage::SelectMinimumResidue() {
  ShowThresholdDisplay(m_PreviewOn != 0);
  m_Controls.SelectMinimumResidue();
}

void YAccYImgSimpleThrPage::OnSourceChanged(YAccImgDoc* former) {
  // The former document loses its threshold display only if it is still open and really a
  // different one; choosing another region of the same document leaves the display alone.
  if (former != nullptr && former != m_Source.doc && IsImageDocOpen(m_App, former)) {
    former->SetThresholdDisplay(0, 0, 3);
    former->RefreshViews();
  }
  RefreshDocument(m_Source.doc);
  EnablePreviewMode();
  // A new source drops the mode chosen for the former one and starts again from minimum residue.
  if (m_Initialised) SelectMinimumResidue();
}

void YAccYImgSimpleThrPage::SetPickedGrayValue(int value) {
  if (m_Source.doc == nullptr) return;
  // Picked values are forced into the grey range: -4 becomes 0 and 300 becomes 255.
  m_Controls.TakePickedValue(value < 0 ? 0 : (value > 255 ? 255 : value));
  RefreshDocument(m_Source.doc);
}

// The page's own flag is toggled instead of reading the check box; OnInitDialog set the box from
// the same flag, which keeps the two in step.
void YAccYImgSimpleThrPage::OnPreviewModeClicked() {
  m_PreviewOn = m_PreviewOn ? 0 : 1;
  m_App.thresholdPreview.simplePreviewOn = m_PreviewOn;
  ShowThresholdDisplay(m_PreviewOn != 0);
  RefreshDocument(m_Source.doc);
}

void YAccYImgSimpleThrPage::OnSetActive() {
  if (m_Source.doc != nullptr) {
    if (m_PreviewOn) {
      m_App.thresholdPreview.pickerPreviewOn = 1;
      m_App.thresholdPreview.simplePreviewOn = 1;
      // The shared threshold is brought up to date before the display is switched on, since it may
      // be out of date after time spent on the other page.
      m_App.thresholdPreview.previewThreshold = m_Frame.absoluteThreshold;
      ShowThresholdDisplay(true);
    } else {
      m_App.thresholdPreview.simplePreviewOn = 0;
      ShowThresholdDisplay(false);
    }
    RefreshDocument(m_Source.doc);
  }
}

// Takes the preview off but leaves m_PreviewOn as it is, so that OnSetActive can bring the preview
// back when the user returns. Returning true lets the page change go ahead.
bool YAccYImgSimpleThrPage::OnKillActive() {
  m_App.thresholdPreview.simplePreviewOn = 0;
  ShowThresholdDisplay(false);
  RefreshDocument(m_Source.doc);
  return true;
}

void YAccYImgSimpleThrPage::UpdateImageLists() {
  // Validation may replace a closed document with another one. The old pointer is kept only to
  // compare addresses and must not be followed.
  YAccImgDoc* before = m_Source.doc;
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  if (m_Source.doc != before && m_Source.doc != nullptr && m_Frame.IsVisible()) {
    ShowThresholdDisplay(m_PreviewOn != 0);
    RefreshDocument(m_Source.doc);
  }
  EnablePreviewMode();
  // The base refresh runs after the source is validated and its preview set, so it works with the
  // corrected selection.
  YAccOperationDialog::UpdateImageLists();
  if (m_Frame.IsVisible() && m_Initialised) m_Controls.SelectMinimumResidue();
}

void YAccYImgSimpleThrPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc != nullptr && m_Source.doc == modified) {
    DrawThumbnail(false);
    RefreshDocument(m_Source.doc);
    EnablePreviewMode();
  }
  // The destination thumbnail is redrawn whichever document was modified, unlike on the Double
  // page, which checks for its own.
  if (m_Destination.doc != nullptr) DrawThumbnail(true);
}

void YAccYImgSimpleThrPage::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  YROIBW8* src = ThresholdGrey(m_Source.image);
  YROIBW8* dst = ThresholdGrey(m_Destination.image);
  if (src == nullptr || dst == nullptr) return;
  MatchDestinationSize();
  const int mode = m_Controls.Mode();
  // Declared outside the branches because the recorded line below needs the value that was used: t
  // is the absolute threshold, p the percentage.
  int t = 0, p = 0;
  if (mode == IMG_ABSOLUTE_THRESHOLD) {
    // The edit is read before the timer starts, so that only the library call is measured.
    t = GetEditInt(Ctrl(thrctl::kAbsoluteEdit).Text());
    StartTiming();
    // The third argument carries either a grey level, as here, or one of the IMG_ mode constants,
    // as in the branches below.
    ImgThreshold(src, dst, static_cast<unsigned>(t), 0, 255, 0.5f);
  } else if (mode == IMG_RELATIVE_THRESHOLD) {
    p = GetEditInt(Ctrl(thrctl::kRelativeEdit).Text());
    StartTiming();
    // The edit holds a percentage and the library takes a fraction: 25 becomes 0.25, and the
    // recorded line shows 0.25 too.
    ImgThreshold(src, dst, static_cast<unsigned>(IMG_RELATIVE_THRESHOLD), 0, 255, static_cast<float>(p) * 0.01f);
  } else {
    StartTiming();
    ImgThreshold(src, dst, static_cast<unsigned>(mode), 0, 255, 0.5f);
  }
  StopTiming("ImgThreshold");
  // A failed call ends here, so it leaves no line in the scripts and no refresh.
  if (LibraryFailed("Error while performing Threshold !")) return;
  const Code s{SourceName()}, d{DestinationName()};
  switch (mode) {
    case IMG_ABSOLUTE_THRESHOLD:
      // The automation module's ThresholdBW8 takes the two output levels too.
      Record(RecordedCall<"ImgThreshold(&%s, &%s, %d)", "OrvaMain1.ThresholdBW8 %s.Object, %s.Object, %d, 0, 255">(s, d,
                                                                                                                   t));
      break;
    case IMG_RELATIVE_THRESHOLD:
      // AutoThreshold takes the mode and the fraction only.
      Record(RecordedCall<"ImgThreshold(&%s, &%s, IMG_RELATIVE_THRESHOLD, 0, 255, %.2f)",
                          "OrvaMain1.AutoThreshold %s.Object, %s.Object, yImgRelativeThreshold, %.2f">(
          s, d, static_cast<double>(p) * 0.01));
      break;
    case IMG_MIN_RESIDUE_THRESHOLD:
      Record(RecordedCall<"ImgThreshold(&%s, &%s, IMG_MIN_RESIDUE_THRESHOLD)",
                          "OrvaMain1.AutoThreshold %s.Object, %s.Object, yImgMinResidueThreshold, 0">(s, d));
      break;
    case IMG_MAX_ENTROPY_THRESHOLD:
      Record(RecordedCall<"ImgThreshold(&%s, &%s, IMG_MAX_ENTROPY_THRESHOLD)",
                          "OrvaMain1.AutoThreshold %s.Object, %s.Object, yImgMaxEntropyThreshold, 0">(s, d));
      break;
    // A mode without a case above is recorded as isodata, so a mode added to the control group
    // needs its own case here.
    default:
      Record(RecordedCall<"ImgThreshold(&%s, &%s, IMG_ISODATA_THRESHOLD)",
                          "OrvaMain1.AutoThreshold %s.Object, %s.Object, yImgIsodataThreshold, 0">(s, d));
      break;
  }
  RefreshAfterThreshold();
}

// ---------------------------------------------------------------- Double page

YAccYImgDoubleThrPage::YAccYImgDoubleThrPage(YAccApp& app, YAccYImgThrFrame& frame)
    : YAccOperationDialog(app, DoubleTemplate(), "Threshold", kGreyImages, kGreyImages), m_Frame(frame) {
  for (const DoubleRow& r : kDoubleRows) {
    Ctrl(r.edit).SetCharFilter(ThresholdDigitsOnly);
    On(r.spin, ui::Notice::DeltaPos, [](ui::Event& e) { e.result = 1; });
    On(r.edit, ui::Notice::Changed, [this, id = r.edit](ui::Event&) {
      const std::string text = Ctrl(id).Text();
      // Typing 256 turns into 255 at once. Empty text is left alone so that the user can clear the
      // box and type again. If SetText raises Changed a second time, 255 passes the test and the
      // handler stops.
      if (!text.empty() && GetEditInt(text) >= 256) Ctrl(id).SetText("255");
    });
  }
}

void YAccYImgDoubleThrPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  m_SameAsSource = 0;
  for (const DoubleRow& r : kDoubleRows) {
    Ctrl(r.spin).SetRange(0, 255);
    Ctrl(r.spin).SetPos(0);
    Ctrl(r.edit).SetText("0");
  }
  // Until this is set, UpdateImageLists and RedrawThumbnails return without touching the page.
  m_Initialised = true;
}

void YAccYImgDoubleThrPage::AddToolTips() {
  for (const DoubleRow& r : kDoubleRows) {
    AddToolTip(r.edit, r.tip);
    AddToolTip(r.spin, r.tip);
  }
}

void YAccYImgDoubleThrPage::UpdateImageLists() {
  if (m_Initialised) YAccOperationDialog::UpdateImageLists();
}

void YAccYImgDoubleThrPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!m_Initialised) return;
  if (m_Source.doc != nullptr && m_Source.doc == modified) DrawThumbnail(false);
  if (m_Destination.doc != nullptr && m_Destination.doc == modified) DrawThumbnail(true);
}

// The preview belongs to the Simple page's source, which can differ from this page's, so the
// document is taken from there. If that page was never made, there is nothing to clear.
void YAccYImgDoubleThrPage::OnSetActive() {
  YAccYImgSimpleThrPage* simple = m_Frame.SimplePage();
  if (simple == nullptr) return;
  YAccImgDoc* doc = simple->Source().doc;
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  doc->SetPreviewBW8(0, nullptr);
  doc->SetThresholdDisplay(0, 0, 3);
}

void YAccYImgDoubleThrPage::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  YROIBW8* src = ThresholdGrey(m_Source.image);
  YROIBW8* dst = ThresholdGrey(m_Destination.image);
  if (src == nullptr || dst == nullptr) return;
  MatchDestinationSize();
  // All five numbers are read before the timer starts and kept as int for the recorded line.
  const int low = GetEditInt(Ctrl(kLowThreshold).Text());
  const int high = GetEditInt(Ctrl(kHighThreshold).Text());
  const int lowValue = GetEditInt(Ctrl(kLowValue).Text());
  const int midValue = GetEditInt(Ctrl(kMidValue).Text());
  const int highValue = GetEditInt(Ctrl(kHighValue).Text());
  StartTiming();
  // The remainder and the casts bring the arguments into 0..255. Values already in that range pass
  // unchanged, so the recorded numbers are then the ones used.
  const short status = ImgDoubleThreshold(src, dst, static_cast<unsigned>(low) % 256, static_cast<unsigned>(high) % 256,
                                          static_cast<unsigned char>(lowValue), static_cast<unsigned char>(midValue),
                                          static_cast<unsigned char>(highValue));
  // This call returns its status directly, so a failure shows its text and leaves before the
  // timing is reported or anything is recorded.
  if (status != 0) {
    ErrorBox("Error while performing Threshold !", YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  StopTiming("ImgDoubleThreshold");
  Record(RecordedCall<"ImgDoubleThreshold(&%s,&%s, %d, %d, %d, %d, %d)",
                      "OrvaMain1.DoubleThreshold %s.Object, %s.Object, %d, %d, %d, %d, %d">(
      Code{SourceName()}, Code{DestinationName()}, low, high, lowValue, midValue, highValue));
  RefreshAfterThreshold();
}

// ---------------------------------------------------------------- Frame

YAccYImgThrFrame::YAccYImgThrFrame(YAccApp& app) : m_App(app) {}

// The pages hold a reference to this frame, so the sheet is destroyed here while the frame's own
// members still exist.
YAccYImgThrFrame::~YAccYImgThrFrame() { m_Sheet.reset(); }

bool YAccYImgThrFrame::CreateToolWindow(const std::string& caption) {
  ui::DialogTemplate t{kSheetTemplate, caption, {0, 0, kThresholdPageWidth + 8, kPageHeight + 20}, {}};
  t.controls.push_back({kSheetTabs, Kind::Tab, "", {0, 0, kThresholdPageWidth + 8, kPageHeight + 20}});
  ui::Control& tabs = BeginSheet(std::move(t)).Ctrl(kSheetTabs);
  // The tab control gets functions that build the pages, not the pages themselves, so a page may
  // not exist yet. The order of the AddPage calls fixes the indexes: Simple is 0 and Double is 1,
  // as SimplePage and DoublePage expect.
  tabs.AddPage("Simple Threshold", [this]() -> std::unique_ptr<ui::Form> {
    auto page = std::make_unique<YAccYImgSimpleThrPage>(m_App, *this);
    page->SetCloseHandler([this] { Close(); });
    page->notifiedByOwner = true;
    return page;
  });
  tabs.AddPage("Double Threshold", [this]() -> std::unique_ptr<ui::Form> {
    auto page = std::make_unique<YAccYImgDoubleThrPage>(m_App, *this);
    page->SetCloseHandler([this] { Close(); });
    page->notifiedByOwner = true;
    return page;
  });
  if (!FinishSheet()) return false;
  tabs.SetActivePage(0);
  return true;
}

// Null before the sheet exists and while the page has not been made; asking does not create it, so
// callers must test the result.
YAccYImgSimpleThrPage* YAccYImgThrFrame::SimplePage() {
  if (!m_Sheet) return nullptr;
  return dynamic_cast<YAccYImgSimpleThrPage*>(m_Sheet->Ctrl(kSheetTabs).PageIfMade(0));
}

YAccYImgDoubleThrPage* YAccYImgThrFrame::DoublePage() {
  if (!m_Sheet) return nullptr;
  return dynamic_cast<YAccYImgDoubleThrPage*>(m_Sheet->Ctrl(kSheetTabs).PageIfMade(1));
}

bool YAccYImgThrFrame::ShowPage(int index) { return m_Sheet && m_Sheet->Ctrl(kSheetTabs).SetActivePage(index); }

YAccImgDoc* YAccYImgThrFrame::PreviewDocument() {
  YAccYImgSimpleThrPage* page = SimplePage();
  return page != nullptr ? page->Source().doc : nullptr;
}

void YAccYImgThrFrame::UpdateImageLists() {
  if (YAccYImgSimpleThrPage* p = SimplePage()) p->UpdateImageLists();
  if (YAccYImgDoubleThrPage* p = DoublePage()) p->UpdateImageLists();
}

void YAccYImgThrFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  if (YAccYImgSimpleThrPage* p = SimplePage()) p->RedrawThumbnails(modified);
  if (YAccYImgDoubleThrPage* p = DoublePage()) p->RedrawThumbnails(modified);
}

// A picked value goes to the Simple page even while the Double page is the one showing.
void YAccYImgThrFrame::SetPickedGrayValue(int value) {
  if (YAccYImgSimpleThrPage* p = SimplePage()) p->SetPickedGrayValue(value);
}

void YAccYImgThrFrame::Activate() {
  Show();
  // Publishes this frame's threshold before the display is set, so that the preview starts from
  // the current value.
  m_App.thresholdPreview.previewThreshold = absoluteThreshold;
  YAccYImgSimpleThrPage* page = SimplePage();
  if (page == nullptr || page->Source().doc == nullptr) return;
  page->ShowThresholdDisplay(page->PreviewOn() != 0);
  page->Source().doc->RefreshViews();
}

void YAccYImgThrFrame::Close() {
  // Both pages' close handlers lead here, and a repeated call must not retire the frame twice.
  if (m_Closed) return;
  m_Closed = true;
  m_App.thresholdPreview.simplePreviewOn = 0;
  // The threshold display has to be removed while the page, and through it the source document,
  // can still be reached.
  if (YAccYImgSimpleThrPage* page = SimplePage()) {
    YAccImgDoc* doc = page->Source().doc;
    if (doc != nullptr && IsImageDocOpen(m_App, doc)) {
      doc->SetThresholdDisplay(0, 0, 3);
      doc->RefreshViews();
    }
  }
  Hide();
  // Hands the frame over for destruction, so this must stay the last statement.
  DestroyThresholdFrame(m_App);
}

// Only stores the functions that build the tools; no window is made until a tool is opened. The
// colour threshold dialog is registered here as well.
void RegisterThresholdTools(YAccApp& app) {
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::GrayThreshold)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYImgThrFrame>(a);
  };
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::ColorThreshold)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccColorThresholdDlg>(a);
  };
}

// Registers the factories on first use, so callers need not do so beforehand. The result is null
// when the tool could not be opened.
YAccYImgThrFrame* OpenGreyThresholdTool(YAccApp& app) {
  if (!app.toolFactories.single[static_cast<std::size_t>(ToolSlot::GrayThreshold)]) RegisterThresholdTools(app);
  app.OnGrayThreshold();
  return GreyThresholdTool(app);
}

YAccYImgThrFrame* GreyThresholdTool(YAccApp& app) {
  return dynamic_cast<YAccYImgThrFrame*>(app.tools.Get(ToolSlot::GrayThreshold));
}

void DestroyThresholdFrame(YAccApp& app) {
  // The frame may be running one of its own handlers.
  app.RetireTool(std::move(app.tools.At(ToolSlot::GrayThreshold)));
}

}  // namespace lumarix::frontend
