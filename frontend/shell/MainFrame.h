// The main frame's model: the window list of open operation windows, the
// Execution Time bar, the status text, the script windows' show/hide state,
// the timers it starts and the closing sequence. The wx frame shows it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/CommandIds.h"

namespace lumarix::frontend {

class YAccApp;

// Execution Time bar (fields 2223 name, 2224 time, 2225 unit).
struct ExecTime {
  std::string text, unit;
};
ExecTime FormatExecutionTime(int microseconds);

class YAccExecTimeBar {
 public:
  void SetTime(std::string_view name, int microseconds);
  const std::string& Name() const { return m_Name; }
  const std::string& Time() const { return m_Time; }
  const std::string& Unit() const { return m_Unit; }

 private:
  std::string m_Name, m_Time, m_Unit = "microsec.";
  int m_Microseconds = 0;
  bool m_TimeShown = false;
};

// The Color ToolBar's model: the colour-system list, position and values.
class YAccColorBar {
 public:
  void FillColorSystems();
  int GetColorSystem() const { return m_Selected; }
  const std::vector<std::string>& Systems() const { return m_Systems; }
  void SetPosition(int x, int y);
  void SetRgbText(std::string text) { m_Value = std::move(text), m_Label = "RGB"; }
  void SetGrayText(std::string text) { m_Value = std::move(text), m_Label = "Gray"; }
  void SetValueText(std::string text) { m_Converted = std::move(text); }
  const std::string& X() const { return m_X; }
  const std::string& Y() const { return m_Y; }
  const std::string& Value() const { return m_Value; }
  const std::string& Label() const { return m_Label; }
  const std::string& Converted() const { return m_Converted; }

 private:
  std::vector<std::string> m_Systems;
  int m_Selected = -1;
  std::string m_X, m_Y, m_Value, m_Label = "RGB", m_Converted;
};

// Starts a periodic timer: id, period in milliseconds, what runs on each tick.
using TimerStarter = std::function<void(int id, int periodMs, std::function<void()> tick)>;
using TimerKiller = std::function<void(int id)>;

class CMainFrame {
 public:
  static constexpr int kMaxWindows = 20;
  static constexpr std::size_t kMaxWindowName = 99;

  explicit CMainFrame(YAccApp& app);

  // The model part of the frame's creation: its three timers, the Execution
  // Time bar's first text and the Color ToolBar's list.
  void OnCreate(TimerStarter start, TimerKiller kill);

  void SetStatusText(std::string text) { m_StatusText = std::move(text); }
  const std::string& StatusText() const { return m_StatusText; }
  void ShowExecutionTime(std::string_view name, int microseconds) { m_ExecTime.SetTime(name, microseconds); }
  YAccExecTimeBar& ExecTimeBar() { return m_ExecTime; }
  YAccColorBar& ColorBar() { return m_ColorBar; }

  // Window list: at most 20 entries, each key once.
  void AddToWindowList(std::string_view name, std::intptr_t key);
  int AddToWindowListNumbered(std::string_view name);
  int RemoveFromWindowList(std::intptr_t key);
  int WindowCount() const { return m_Count; }
  std::intptr_t WindowKey(int i) const { return m_Keys[static_cast<std::size_t>(i)]; }
  const std::string& WindowName(int i) const { return m_Names[static_cast<std::size_t>(i)]; }
  // The Window menu's entries after "&Cascade" and "&Tile": the separator,
  // then (command id, name) newest first. Empty when the list is.
  std::vector<std::pair<int, std::string>> WindowMenuEntries() const;
  // Window-list command 500000 + i: the key of entry i, or 0.
  std::intptr_t KeyOfCommand(int id) const;

  // Script windows: shown or hidden (a closed script window only hides).
  bool cppScriptHidden = false;
  bool vbScriptHidden = false;
  void ToggleScriptWindow(int command);  // kCmdCppScript or kCmdVbScript
  void HideScriptWindow(bool vb);

  int zoomButtonState = 0;
  void SetZoomButtonState(int state) { zoomButtonState = state; }
  int mainToolbarShown = 1;
  int grabToolbarWanted = 1;
  int grabAvailable = 0;

  // The frame's close: the exit question when the workspace was modified,
  // the script windows' settings, then the documents' save questions. True
  // when the application may end.
  bool OnClose();

  // Ticks counted per timer (the 750 ms frame timer and the 5000 ms status
  // bar timer only wake the status bar's update; the 2000 ms one polls the
  // grab link).
  int frameTicks = 0;
  int statusBarTicks = 0;
  int grabPolls = 0;

 private:
  void GrabTimer();
  void WriteScriptViewSettings();
  // The documents' save questions in their templates' order; false when
  // one was cancelled.
  bool QueryDocumentsClose();

  YAccApp& m_App;
  std::string m_StatusText;
  YAccExecTimeBar m_ExecTime;
  YAccColorBar m_ColorBar;
  int m_Sequence = 0;
  int m_Count = 0;
  std::array<std::intptr_t, kMaxWindows> m_Keys{};
  std::array<std::string, kMaxWindows> m_Names;
  TimerStarter m_StartTimer;
  TimerKiller m_KillTimer;
};

}  // namespace lumarix::frontend
