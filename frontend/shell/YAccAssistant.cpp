/*
 * Builds the training assistant from two windows that take turns on screen: a tabbed menu with one
 * page per topic, and a text window that shows one item's pages. Clicking a bullet on a topic page
 * hands an item number and caption to the text window, shows it and hides the menu; the text
 * window's menu button reverses that. Items are numbered in one run across the topics, so a page
 * needs only its first item and a count. The menu owns the text window and itself sits in the
 * application's tool slot, and its visibility is remembered in the "ShowAssistant" setting.
 */
#include "shell/YAccAssistant.h"

#include <map>

#include "shell/AssistContent.h"
#include "shell/ToolWindows.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// The item ranges follow one another without gaps: topic 2 starts at 9 with 4 items, so topic 3
// starts at 13. Adding an item to one topic shifts firstItem of each later one. itemCount must not
// exceed 7, the number of rows a page has.
struct TopicPage {
  int templateId, topic, firstItem, itemCount;
};
// By topic number.
constexpr TopicPage kTopicPages[kAssistTopics] = {{274, 0, 0, 7},  {275, 1, 7, 2},  {276, 2, 9, 4},  {277, 3, 13, 3},
                                                  {278, 4, 16, 4}, {279, 5, 20, 2}, {292, 6, 22, 6}, {298, 7, 28, 5},
                                                  {102, 8, 33, 5}, {554, 9, 38, 4}, {560, 10, 42, 2}};
// Bitmap buttons also carry a caption, for a toolkit that shows no images.
constexpr const char* kBulletText = "\u2022";
// Tab order: the topic shown on each tab.
constexpr int kTabTopics[kAssistTopics] = {0, 9, 1, 2, 3, 4, 10, 5, 6, 7, 8};

ui::DialogTemplate TextTemplate() {
  using ui::Kind;
  return ui::DialogTemplate{
      kAssistDlgTemplate,
      "Training Assistant",
      {0, 0, 196, 170},
      {{kAssistText, Kind::RichText, "", {6, 6, 184, 134}, ui::kStyleReadOnly | ui::kStyleMultiLine},
       {-1, Kind::Static, "", {6, 144, 184, 1}, ui::kStyleBorder},
       {kAssistPrevious, Kind::Button, "<", {6, 149, 21, 17}, ui::kStyleBitmap},
       {kAssistNext, Kind::Button, ">", {30, 149, 21, 17}, ui::kStyleBitmap},
       {-1, Kind::Static, "", {58, 148, 1, 19}, ui::kStyleBorder},
       {kAssistMenu, Kind::Button, kBulletText, {64, 149, 21, 17}, ui::kStyleBitmap},
       {kAssistMenuLabel, Kind::RichText, "", {88, 152, 38, 10}, ui::kStyleReadOnly},
       {kAssistClose, Kind::Button, kBulletText, {128, 149, 21, 17}, ui::kStyleBitmap},
       {kAssistCloseLabel, Kind::RichText, "", {152, 152, 38, 10}, ui::kStyleReadOnly}}};
}

// Lays out seven rows whatever the topic; the page blanks the spare ones when it is initialised.
// Rows are 19 units apart, so the last bullet (k = 6) starts at 138 and ends at 155, just above
// the separator at 158.
ui::DialogTemplate PageTemplate(int templateId, int topic) {
  using ui::Kind;
  ui::DialogTemplate t{templateId, "", {0, 0, 190, 176}, {}, "Sans", 8, true};
  t.caption =
      topic < static_cast<int>(AssistTopicNames.size()) ? AssistTopicNames[static_cast<std::size_t>(topic)] : "";
  t.controls.push_back({kAssistPageBand, Kind::RichText, "", {4, 4, 182, 14}, ui::kStyleReadOnly});
  for (int k = 0; k < 7; ++k) {
    t.controls.push_back({kAssistBullets[k], Kind::Button, "", {6, 24 + 19 * k, 21, 17}, ui::kStyleBitmap});
    t.controls.push_back({kAssistTitles[k], Kind::RichText, "", {30, 27 + 19 * k, 156, 11}, ui::kStyleReadOnly});
  }
  t.controls.push_back({topic == 0 ? kAssistSeparator : -1, Kind::Static, "", {4, 158, 182, 1}, ui::kStyleBorder});
  t.controls.push_back({kAssistClose, Kind::Button, kBulletText, {6, 161, 21, 13}, ui::kStyleBitmap});
  t.controls.push_back({kAssistCloseLabel, Kind::RichText, "", {30, 163, 60, 10}, ui::kStyleReadOnly});
  return t;
}

void Yellow(ui::Control& c) {
  c.SetBackColour(kAssistYellow);
  c.Rich().SetBackgroundColour(kAssistYellow);
}

const std::map<ui::CtrlId, std::string>& Tips() {
  static const std::map<ui::CtrlId, std::string> tips = {{kAssistText, "Assistant Text"},
                                                         {kAssistClose, "Close The Assistant"},
                                                         {kAssistPrevious, "View Previous Assistant Page"},
                                                         {kAssistNext, "View Next Assistant Page"},
                                                         {kAssistMenu, "Return to Assistant Menu"}};
  return tips;
}

// An index out of range gives the same empty string as a page without text, so callers test only
// for empty. The result refers to static storage or the content table, not to a temporary.
const std::string& PageText(int item, int page) {
  static const std::string empty;
  if (item < 0 || item >= static_cast<int>(AssistItemPages.size()) || page < 0 || page >= kAssistPageSlots)
    return empty;
  return AssistItemPages[static_cast<std::size_t>(item)][static_cast<std::size_t>(page)];
}

}  // namespace

// --- text window ---

YAccAssistDlg::YAccAssistDlg(YAccApp& app, YAccAssistFrame& frame)
    : ui::Form(TextTemplate()), m_App(app), m_Frame(frame) {
  // The menu window constructs this one in its initialiser list, so this call comes before
  // CreateAssistant reads the topic names for its tabs.
  BuildAssistContent();
  On(kAssistNext, ui::Notice::Clicked, [this](ui::Event&) { ShowNextPage(); });
  On(kAssistPrevious, ui::Notice::Clicked, [this](ui::Event&) { ShowPreviousPage(); });
  On(kAssistMenu, ui::Notice::Clicked, [this](ui::Event&) {
    EndDialog(ui::kIdOk);  // hidden, not destroyed
    m_Frame.Show(true);
  });
  On(kAssistClose, ui::Notice::Clicked, [this](ui::Event&) { EndDialog(ui::kIdOk); });
}

const std::string& YAccAssistDlg::Tip(ui::CtrlId id) const {
  static const std::string none;
  auto it = Tips().find(id);
  return it == Tips().end() ? none : it->second;
}

// Content set before the window existed was only stored by SetContent; it is put into the controls
// here. An item of -1 means nothing was chosen yet.
void YAccAssistDlg::OnInitDialog() {
  m_Initialised = 1;
  Ctrl(kAssistClose).SetImages(kBmpBullet, kBmpBulletDown, 0);
  Ctrl(kAssistPrevious).SetImages(kBmpPrevious, kBmpPreviousDown, 0);
  Ctrl(kAssistNext).SetImages(kBmpNext, kBmpNextDown, 0);
  Ctrl(kAssistMenu).SetImages(kBmpBullet, kBmpBulletDown, 0);
  for (auto [id, text] : {std::pair{kAssistCloseLabel, "Close"}, std::pair{kAssistMenuLabel, "Menu"}}) {
    Yellow(Ctrl(id));
    Ctrl(id).Rich().Append(text);
  }
  Yellow(Ctrl(kAssistText));
  if (m_Item != -1) {
    Ctrl(kAssistText).Rich().SetText(PageText(m_Item, m_Page));
    SetCaption(m_Caption);
  }
}

// Stores the choice first, so a call made before OnInitDialog is not lost; the controls are
// touched only once they are initialised.
void YAccAssistDlg::SetContent(int item, int page, std::string caption) {
  m_Item = item;
  m_Page = page;
  m_Caption = std::move(caption);
  if (!m_Initialised) return;
  ui::RichText& text = Ctrl(kAssistText).Rich();
  text.SetSel(0, -1);
  text.ReplaceSel(PageText(item, page));
  SetCaption(m_Caption);
}

// Does not check the page; the next and previous handlers do that first.
void YAccAssistDlg::ShowPage(int page) {
  m_Page = page;
  ui::RichText& text = Ctrl(kAssistText).Rich();
  text.SetSel(0, -1);
  text.ReplaceSel(PageText(m_Item, page));
  text.LineScroll(-text.FirstVisibleLine());
  text.SetSel(0, 0);
}

// An empty slot marks the end of an item, so paging stops there even if later slots hold text; the
// last slot stops it too.
void YAccAssistDlg::ShowNextPage() {
  const int n = m_Page + 1;
  if (n >= kAssistPageSlots) return;
  if (PageText(m_Item, m_Page).empty() || PageText(m_Item, n).empty()) return;
  ShowPage(n);
}

void YAccAssistDlg::ShowPreviousPage() {
  const int n = m_Page - 1;
  if (n < 0) return;
  if (PageText(m_Item, n).empty()) return;
  ShowPage(n);
}

// --- topic pages ---

YAccAssistPage::YAccAssistPage(YAccAssistFrame& frame, int templateId, int topic, int firstItem, int itemCount)
    : ui::Form(PageTemplate(templateId, topic)),
      m_Frame(frame),
      m_Topic(topic),
      m_First(firstItem),
      m_Count(itemCount) {
  // All seven bullets get a handler, with k captured by value; OpenItem ignores the rows beyond
  // the topic's item count.
  for (int k = 1; k <= 7; ++k) {
    On(kAssistBullets[k - 1], ui::Notice::Clicked, [this, k](ui::Event&) { OpenItem(k); });
  }
  // Goes through CloseMenu rather than just hiding the menu, so that the choice is stored as well.
  On(kAssistClose, ui::Notice::Clicked, [this](ui::Event&) { m_Frame.CloseMenu(); });
}

void YAccAssistPage::OnInitDialog() {
  Ctrl(kAssistClose).SetImages(kBmpBullet, kBmpBulletDown, 0);
  for (int k = 1; k <= 7; ++k) {
    ui::Control& title = Ctrl(kAssistTitles[k - 1]);
    Yellow(title);
    if (k <= m_Count) {
      Ctrl(kAssistBullets[k - 1]).SetImages(kBmpBullet, kBmpBulletDown, 0);
      Ctrl(kAssistBullets[k - 1]).SetText(kBulletText);
      title.Rich().Append(AssistItemNames[static_cast<std::size_t>(m_First + k - 1)]);
    } else {
      Ctrl(kAssistBullets[k - 1]).SetImages(kBmpBlank, kBmpBlank, 0);
    }
  }
  Yellow(Ctrl(kAssistPageBand));
  Yellow(Ctrl(kAssistCloseLabel));
  Ctrl(kAssistCloseLabel).Rich().Append("Close");
}

// Turns a row counted from 1 into an item number: row 2 of topic 3, whose first item is 13, opens
// item 14 at page 0.
void YAccAssistPage::OpenItem(int k) {
  if (k < 1 || k > m_Count) return;
  const int item = m_First + k - 1;
  const std::string caption =
      AssistTopicNames[static_cast<std::size_t>(m_Topic)] + ": " + AssistItemNames[static_cast<std::size_t>(item)];
  YAccAssistDlg& text = m_Frame.TextWindow();
  text.SetContent(item, 0, caption);
  text.ShowWindow(true);
  // Hides the menu without touching "ShowAssistant": reading an item does not count as closing the
  // assistant.
  m_Frame.Show(false);
}

// --- the menu window ---

YAccAssistFrame::YAccAssistFrame(YAccApp& app)
    : ui::Form(ui::DialogTemplate{kAssistSheetTemplate,
                                  "Training Assistant",
                                  {0, 0, 230, 210},
                                  {{kAssistTabs, ui::Kind::Tab, "", {4, 4, 222, 202}}}}),
      m_App(app),
      m_Text(std::make_unique<YAccAssistDlg>(app, *this)) {}

YAccAssistFrame::~YAccAssistFrame() { DestroyWindows(); }

// Each window is checked on its own because CreateAssistant can stop after creating neither or
// only the menu.
void YAccAssistFrame::DestroyWindows() {
  if (m_Text->IsCreated()) m_Text->Destroy();
  if (IsCreated()) Destroy();
}

// Adds the tabs before creating the window, then leaves both windows created but hidden; the
// caller decides whether to show the menu. False means one of them could not be created.
bool YAccAssistFrame::CreateAssistant() {
  ui::Control& tabs = Ctrl(kAssistTabs);
  for (int topic : kTabTopics) {
    const TopicPage& p = kTopicPages[topic];
    // The table entry is captured by copy, and the page form is made by this function when the tab
    // control asks for it.
    tabs.AddPage(AssistTopicNames[static_cast<std::size_t>(topic)], [this, p] {
      return std::make_unique<YAccAssistPage>(*this, p.templateId, p.topic, p.firstItem, p.itemCount);
    });
  }
  if (!Create()) return false;
  ShowWindow(false);
  tabs.SetActivePage(0);
  if (!m_Text->Create()) return false;
  m_Text->ShowWindow(false);
  return true;
}

// Tab order differs from topic order: topic 9 is on tab 1 and topic 1 on tab 2. Gives -1 for a
// topic without a tab.
int YAccAssistFrame::TabOfTopic(int topic) const {
  for (int i = 0; i < kAssistTopics; ++i) {
    if (kTabTopics[i] == topic) return i;
  }
  return -1;
}

// The topic must be on a tab whose form exists, since the result is dereferenced unchecked. The
// cast holds because CreateAssistant's factories make only this page type.
YAccAssistPage& YAccAssistFrame::Page(int topic) {
  return static_cast<YAccAssistPage&>(*Ctrl(kAssistTabs).PageForm(TabOfTopic(topic)));
}

void YAccAssistFrame::CloseMenu() {
  Show(false);
  m_App.SetSetting("ShowAssistant", "NO");
}

void YAccAssistFrame::ToggleFromHelp() {
  // Read once before the change, so the window and the stored setting get the same value.
  const bool show = !IsVisible();
  Show(show);
  m_App.SetSetting("ShowAssistant", show ? "YES" : "NO");
}

namespace {

// The assistant in its tool slot: the application shows and hides it there.
class AssistantWindow : public YAccToolWindow {
 public:
  explicit AssistantWindow(std::unique_ptr<YAccAssistFrame> frame) : m_Frame(std::move(frame)) {}
  void Show() override { m_Frame->Show(true); }
  void Hide() override { m_Frame->Show(false); }
  // Reports the menu only: while an item is being read in the text window, the assistant counts as
  // hidden.
  bool IsVisible() const override { return m_Frame->IsVisible(); }
  YAccAssistFrame& Frame() { return *m_Frame; }

 private:
  std::unique_ptr<YAccAssistFrame> m_Frame;
};

}  // namespace

void InstallTrainingAssistant(YAccApp& app) {
  auto frame = std::make_unique<YAccAssistFrame>(app);
  // On failure the frame is destroyed on return and the slot is left as it was.
  if (!frame->CreateAssistant()) return;
  auto window = std::make_unique<AssistantWindow>(std::move(frame));
  // Taken before the window moves into the slot; the move passes on only the pointer, so the
  // reference stays valid.
  YAccAssistFrame& menu = window->Frame();
  app.tools.single[static_cast<std::size_t>(ToolSlot::Assistant)] = std::move(window);
  // A missing setting is written as "YES", so the menu shows on a first run; any other stored
  // value keeps it hidden.
  if (app.SettingOr("ShowAssistant", "YES") == "YES") menu.Show(true);
}

// Defined here because the slot's window class is local to this file. The cast gives null for an
// empty slot or another kind of window.
YAccAssistFrame* YAccApp::Assistant() const {
  auto* window = dynamic_cast<AssistantWindow*>(tools.Get(ToolSlot::Assistant));
  return window ? &window->Frame() : nullptr;
}

}  // namespace lumarix::frontend
