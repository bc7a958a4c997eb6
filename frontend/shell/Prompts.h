// The questions the shell asks the user: message boxes and the Save chooser.
// The program answers them with real dialogs, tests with scripted answers.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace lumarix::frontend {

enum : unsigned {
  kBoxOk = 0x0,
  kBoxYesNoCancel = 0x3,
  kBoxIconError = 0x10,
  kBoxIconQuestion = 0x20,
  kBoxIconWarning = 0x30,
  kBoxIconInformation = 0x40,
};
enum : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

struct SaveFileRequest {
  std::string defaultExtension;  // "cpp"
  std::string initialName;       // "*.cpp"
  std::string filter;            // "*.cpp"
  bool askOverwrite = true;
};

struct Prompts {
  // Returns one of the answers above.
  std::function<int(const std::string& caption, const std::string& text, unsigned style)> messageBox;
  // The chosen path, or nothing when cancelled.
  std::function<std::optional<std::string>(const SaveFileRequest&)> saveFile;

  int Ask(const std::string& caption, const std::string& text, unsigned style) const {
    return messageBox ? messageBox(caption, text, style) : kAnswerCancel;
  }
  std::optional<std::string> ChooseSave(const SaveFileRequest& request) const {
    return saveFile ? saveFile(request) : std::nullopt;
  }
};

}  // namespace lumarix::frontend
