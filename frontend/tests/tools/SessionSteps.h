// The recorded sessions' steps, one function a family, callable from any
// program that holds a started YAccApp: each family's own session program
// runs its steps alone, the whole-front-end session runs them all in one
// application, one after another.
//
// A family's steps write their inputs and the front-end's results into
// `dir`, and give every object they name `prefix` before its name (the
// whole session gives each family its own, so that the families' objects
// share one pair of scripts without a clash). They record into the app's
// two scripts, and add to the C++ script the lines that write the script's
// own results; what is to be compared is listed in `compared`. They return
// 0, or a code naming the step that failed; a message box during the steps
// is counted by the caller's prompts.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GreyInput.h"
#include "shell/Prompts.h"

namespace lumarix::frontend {
class YAccApp;
class YAccImgDoc;
}  // namespace lumarix::frontend

namespace lumarix::frontend::sessions {

// Two files that must hold the same: the front-end's and a script's.
struct ComparedFile {
  enum class How {
    Bytes,         // the very same bytes (the C++ script writes with the same calls)
    GreyPixels,    // the same grey image, whatever the file's layout
    ColourPixels,  // the same colour image
    GreySize       // a grey image of the same size (the pixels are not recorded)
  };
  std::string front;
  std::string replayed;
  How how = How::Bytes;
  bool visualBasic = false;  // written by the Visual Basic script (else by the C++ one)
};

struct SessionSteps {
  YAccApp& app;
  std::string dir;
  std::string prefix;
  // Where lmxvb saves every image control when the replay asks it to
  // (empty: the family's own test compares the Visual Basic images itself).
  std::string vbImages;
  std::vector<ComparedFile> compared;
  // What the built C++ script prints on its output, in order.
  std::string printed;
  // What the Visual Basic script prints (Debug.Print, lmxvb's output), in
  // the runtime's text of each value; the replay compares the two.
  std::string vbPrinted;

  // One line of figures printed by the Visual Basic script: the label, then
  // each expression's value as a Double (`value`, the front-end's figure).
  void PrintInVb(const std::string& label, const std::vector<std::pair<std::string, double>>& figures);
  // One line of text printed by the Visual Basic script: the expression's
  // text, which is to be `value` (the front-end's text).
  void PrintTextInVb(const std::string& expression, const std::string& value);

  std::string Name(const std::string& name) const { return prefix + name; }
  void Compare(const std::string& front, const std::string& replayed, ComparedFile::How how = ComparedFile::How::Bytes,
               bool visualBasic = false) {
    compared.push_back({front, replayed, how, visualBasic});
  }
};


// Image document, Roi Management dialog, Save As (WORK_DIR/result.tif).
int RunReplaySessionSteps(SessionSteps& s);
// Grey threshold tool (Simple and Double pages) and the colour threshold dialog.
int RunThresholdSessionSteps(SessionSteps& s);
// Get/Set Component, White Balance, Colour Conversion, Adjust Gain/Offset.
int RunColourSessionSteps(SessionSteps& s);
// The image operation and measuring dialogs, Uniformize, Register, Ring Warp,
// Scale and Rotate.
int RunOperationSessionSteps(SessionSteps& s);
// The matching and finding tools.
int RunToolSessionSteps(SessionSteps& s);
// The blob tool and Make Min Max.
int RunBlobSessionSteps(SessionSteps& s);
// The character-recognition tool.
int RunOcrSessionSteps(SessionSteps& s);
// The point, line and circle measurement tools.
int RunMeasureSessionSteps(SessionSteps& s);
// The image document's Image Information and Image Resizing dialogs.
int RunImageSessionSteps(SessionSteps& s);
// The Options dialog (JPEG quality, overlay colour), then a JPEG saved.
int RunOptionsSessionSteps(SessionSteps& s);
// A kernel document edited in its form and one vector document of each
// type; the Visual Basic script checks the kernel at its end.
int RunDocumentsSessionSteps(SessionSteps& s);

// The verification tool: learn, save and load, inspect (OcvSessionSteps.h);
// the inspection's figures written by the C++ script, printed by the Visual
// Basic one.
int RunOcvFamily(SessionSteps& s);
// The matrix-code tool: read, grade, save and load a reader file; the
// figures printed, the reader file saved by both scripts.
int RunMatrixCodeFamily(SessionSteps& s);
// The BGA tool: model, calibration and inspection; the figures printed and
// the model view's picture saved as DIR/bga-model-view.bmp.
int RunBgaFamily(SessionSteps& s);

// What a session program starts with: the settings kept in DIR (the user's
// store emptied), and prompts whose message boxes are printed, counted in
// `messages` and answered No.
Prompts StartSession(const std::string& dir, int& messages);

// A family's own session program: settings kept in DIR, a started app
// (with the trace enclosure given, if any) whose message boxes count as
// failures, the steps, what the C++ script is to print (if anything) as
// DIR/front-results.txt, then both scripts saved as DIR/session.cpp and
// DIR/session.bas. Returns 0, the steps' code, or 1.
int RecordSession(const std::string& dir, int (*steps)(SessionSteps&), const char* traceEnclosure = nullptr);

// Compares every listed pair (the C++ ones, or the Visual Basic ones);
// prints each difference and returns how many there were.
int CompareFiles(const std::vector<ComparedFile>& files, bool visualBasic);

}  // namespace lumarix::frontend::sessions
