// The questions the shell asks the user: message boxes and the Save chooser.
// The program answers them with real dialogs, tests with scripted answers.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "MessageBox.h"

namespace lumarix::frontend {

// Message boxes take the flags and give the answers of MessageBox.h
// (platform::kMbYesNoCancel | platform::kMbIconQuestion, platform::kIdYes, ...).

struct SaveFileRequest {
  std::string defaultExtension;  // "cpp"
  std::string initialName;       // "*.cpp"
  std::string filter;            // "*.cpp"
  bool askOverwrite = true;
};

struct Prompts {
  // Returns the button pressed (platform::kIdYes, ...).
  std::function<int(const std::string& caption, const std::string& text, unsigned style)> messageBox;
  // The chosen path, or nothing when cancelled.
  std::function<std::optional<std::string>(const SaveFileRequest&)> saveFile;

  int Ask(const std::string& caption, const std::string& text, unsigned style) const {
    return messageBox ? messageBox(caption, text, style) : platform::kIdCancel;
  }
  std::optional<std::string> ChooseSave(const SaveFileRequest& request) const {
    return saveFile ? saveFile(request) : std::nullopt;
  }
};

}  // namespace lumarix::frontend
