/*
 * Keeps the main frame's state and decides whether the program may end. OnCreate takes the timer
 * functions and fills the two bars; GrabTimer then rearms itself until closing begins. The window
 * list is two parallel arrays whose first m_Count entries are valid, and a menu command id is an
 * index into them, so a removal can change which window an id means. OnClose marks the application
 * as closing before it questions tools and documents, and takes the mark back when one refuses.
 */
#include "shell/MainFrame.h"

#include <charconv>
#include <cstdio>

#include "shell/Document.h"
#include "shell/YAccApp.h"
#include "shell/YAccAssistant.h"
#include "shell/YAccGrabberLink.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

constexpr int kStatusTimer = 1, kStatusBarTimer = 4096, kGrabTimer = 9;
constexpr int kStatusPeriodMs = 750, kStatusBarPeriodMs = 5000, kGrabPeriodMs = 2000;

}  // namespace

// Below 1000 the value stays in microseconds. From 1000 to 9999 it gets three decimals (1500 gives
// "1.500"); from 10000 the integer division drops the rest (12999 gives "12").
ExecTime FormatExecutionTime(int microseconds) {
  char buf[32];
  // Whole numbers without the formatting machinery: the bar is set after
  // every operation.
  auto whole = [&buf](int v) { return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr); };
  if (microseconds >= 1000) {
    if (microseconds > 9999) return {whole(microseconds / 1000), "millisec."};
    std::snprintf(buf, sizeof buf, "%.3f", microseconds * 0.001);
    return {buf, "millisec."};
  }
  return {whole(microseconds), "microsec."};
}

// m_TimeShown makes the first call format even a time of 0, which equals the initial
// m_Microseconds. The name is stored on each call, cut to 45 characters.
void YAccExecTimeBar::SetTime(std::string_view name, int microseconds) {
  // A tool run many times in a row mostly shows the same time again.
  if (!m_TimeShown || microseconds != m_Microseconds) {
    ExecTime t = FormatExecutionTime(microseconds);
    m_Time = std::move(t.text);
    m_Unit = std::move(t.unit);
    m_Microseconds = microseconds;
    m_TimeShown = true;
  }
  m_Name.assign(name.substr(0, 45));
}

void YAccColorBar::FillColorSystems() {
  m_Systems = {"XYZ", "YUV", "YIQ", "LSH", "VSH", "ISH", "YSH", "LAB", "LCH", "LUV"};
  // Index 5 is "ISH"; the number must follow if the list is reordered.
  m_Selected = 5;
}

void YAccColorBar::SetPosition(int x, int y) {
  m_X = std::to_string(x);
  m_Y = std::to_string(y);
}

CMainFrame::CMainFrame(YAccApp& app) : m_App(app) {}

// The tick callbacks capture this, so the frame must outlive its timers. An empty start function
// skips the timers but still fills both bars.
void CMainFrame::OnCreate(TimerStarter start, TimerKiller kill) {
  m_StartTimer = std::move(start);
  m_KillTimer = std::move(kill);
  if (m_StartTimer) {
    m_StartTimer(kStatusTimer, kStatusPeriodMs, [this] { ++frameTicks; });
    m_StartTimer(kStatusBarTimer, kStatusBarPeriodMs, [this] { ++statusBarTicks; });
  }
  m_ExecTime.SetTime("No Operation", 0);
  m_ColorBar.FillColorSystems();
  if (m_StartTimer) m_StartTimer(kGrabTimer, kGrabPeriodMs, [this] { GrabTimer(); });
}

void CMainFrame::GrabTimer() {
  // The poll never overlaps itself and ends for good once closing began.
  if (m_KillTimer) m_KillTimer(kGrabTimer);
  // The timer is already stopped here, so leaving before the restart below is what ends the
  // polling.
  if (m_App.Closing()) return;
  ++grabPolls;
  YAccGrabberLink& link = m_App.GrabLink();
  link.Refresh();
  if (grabAvailable && grabToolbarWanted) link.FillBoardList();
  if (m_StartTimer) m_StartTimer(kGrabTimer, kGrabPeriodMs, [this] { GrabTimer(); });
}

// A full list or a key already present drops the call without a report; the name first stored for
// a key stays.
void CMainFrame::AddToWindowList(std::string_view name, std::intptr_t key) {
  if (m_Count >= kMaxWindows) return;
  for (int i = 0; i < m_Count; ++i) {
    if (m_Keys[static_cast<std::size_t>(i)] == key) return;
  }
  m_Keys[static_cast<std::size_t>(m_Count)] = key;
  m_Names[static_cast<std::size_t>(m_Count)] = std::string(name.substr(0, kMaxWindowName));
  ++m_Count;
}

// The sequence number advances even when the list is full; the caller then holds a key that was
// not stored.
int CMainFrame::AddToWindowListNumbered(std::string_view name) {
  ++m_Sequence;
  if (m_Count < kMaxWindows) {
    m_Keys[static_cast<std::size_t>(m_Count)] = m_Sequence;
    m_Names[static_cast<std::size_t>(m_Count)] = std::string(name.substr(0, kMaxWindowName));
    ++m_Count;
  }
  return m_Sequence;
}

// Returns the number of entries left, so 0 means either that the last one went or that the key was
// not found. Later entries move down one place, which keeps the order of insertion.
int CMainFrame::RemoveFromWindowList(std::intptr_t key) {
  for (int i = 0; i < m_Count; ++i) {
    if (m_Keys[static_cast<std::size_t>(i)] != key) continue;
    for (int j = i; j + 1 < m_Count; ++j) {
      m_Keys[static_cast<std::size_t>(j)] = m_Keys[static_cast<std::size_t>(j + 1)];
      m_Names[static_cast<std::size_t>(j)] = std::move(m_Names[static_cast<std::size_t>(j + 1)]);
    }
    --m_Count;
    m_Names[static_cast<std::size_t>(m_Count)].clear();
    return m_Count;
  }
  return 0;
}

std::vector<std::pair<int, std::string>> CMainFrame::WindowMenuEntries() const {
  std::vector<std::pair<int, std::string>> out;
  if (m_Count == 0) return out;
  // Each entry is inserted at the same place in turn, so the newest stands first.
  out.emplace_back(kCmdWindowListSeparator, std::string());
  // With three entries the offsets run 2, 1, 0: the display order is reversed, yet each id still
  // carries the array index that KeyOfCommand needs.
  for (int i = m_Count - 1; i >= 0; --i)
    out.emplace_back(kCmdWindowListFirst + i, m_Names[static_cast<std::size_t>(i)]);
  return out;
}

std::intptr_t CMainFrame::KeyOfCommand(int id) const {
  const int i = id - kCmdWindowListFirst;
  return i >= 0 && i < m_Count ? m_Keys[static_cast<std::size_t>(i)] : 0;
}

void CMainFrame::ToggleScriptWindow(int command) {
  if (command == kCmdCppScript) cppScriptHidden = !cppScriptHidden;
  if (command == kCmdVbScript) vbScriptHidden = !vbScriptHidden;
}

void CMainFrame::HideScriptWindow(bool vb) { (vb ? vbScriptHidden : cppScriptHidden) = true; }

void CMainFrame::WriteScriptViewSettings() {
  m_App.SetSetting("ScriptViewCC", cppScriptHidden ? "NO" : "YES");
  m_App.SetSetting("ScriptViewVB", vbScriptHidden ? "NO" : "YES");
}

bool CMainFrame::OnClose() {
  if (m_App.WorkspaceModified() == 1) {
    const int answer = m_App.GetPrompts().Ask("Exiting OrvaAccess", "Do you want to save the changes you made ?",
                                              platform::kMbYesNoCancel | platform::kMbIconQuestion);
    // Anything but Yes or No keeps the program open, including the Cancel that Ask returns when no
    // message box function is set.
    if (answer != platform::kIdYes && answer != platform::kIdNo) return false;
    if (answer == platform::kIdNo) m_App.SetDoNotSave(1);
  }
  // Set before the questions, so a grab poll that fires while one is open ends early.
  m_App.SetClosing(1);
  // BGA tool: its save questions; Cancel stops the exit.
  for (const auto& tool : m_App.tools.single) {
    if (tool && !tool->QueryExit()) {
      m_App.CancelClosing();
      return false;
    }
  }
  WriteScriptViewSettings();
  // The documents are asked in the order of their templates: the C++
  // script, the image documents (then the other kinds), the Visual Basic
  // script. A Cancel anywhere keeps the program and every document.
  if (!QueryDocumentsClose()) {
    m_App.CancelClosing();
    return false;
  }
  // The assistant's windows go with the main window.
  if (YAccAssistFrame* assistant = m_App.Assistant()) assistant->DestroyWindows();
  return true;
}

bool CMainFrame::QueryDocumentsClose() {
  if (!m_App.CppScript().SaveModified()) return false;
  // The image documents first, then the others.
  std::vector<YAccDocument*> images;
  for (const auto& doc : m_App.Documents()) {
    if (doc->GetKind() == YAccDocument::Kind::Image) images.push_back(doc.get());
  }
  for (YAccDocument* doc : images) {
    if (!doc->SaveModified()) return false;
  }
  for (const auto& doc : m_App.Documents()) {
    if (doc->GetKind() != YAccDocument::Kind::Image && !doc->SaveModified()) return false;
  }
  return m_App.VbScript().SaveModified();
}

}  // namespace lumarix::frontend
