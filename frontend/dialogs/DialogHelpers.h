// What the operation dialogs, tool sheets and shell windows share besides
// their image choices (those are in OperationChoices.h): the scripts, the
// recorded image resize, texts for recorded lines, the checks before
// Execute, the colour lookups, pixel blocks and regions, the automatic
// threshold, and the formatting and clamping of edit controls. The helpers
// keep no state.
#pragma once
#include <cstdint>
#include <string>

#include "Orva.h"
#include "Ui.h"
#include "shell/RecordedResize.h"  // RecordImageSetSize

class YColorLookup;

namespace lumarix::frontend {

class YAccApp;
class YAccScriptDoc;
class YAccScriptDocVB;

// ---- scripts and small state
YAccScriptDoc& GetCppScriptDoc(YAccApp& app);
YAccScriptDocVB& GetVbScriptDoc(YAccApp& app);
void SetWorkspaceModified(YAccApp& app, int value);
// A path for a recorded C string literal: backslashes doubled (and quotes
// and control characters escaped, so the literal always compiles).
void EscapeBackslashes(const std::string& text, std::string& out);
std::string EscapeBackslashes(const std::string& text);
const char* BoolToCppText(int value);  // "TRUE" for 1, else "FALSE"
const char* BoolToVbText(int value);   // "True" for 1, else "False"

// ---- checks before Execute (1 when set; else an error box and 0)
int CheckSourceSelected(YAccApp& app, const void* source);
int CheckDestinationSelected(YAccApp& app, const void* destination);

// ---- colour lookups (combo boxes; item data = the lookup)
void FillColorLookupCombo(YAccApp& app, ui::Control& combo, YColorLookup* chosen);
void ValidateColorLookup(YAccApp& app, YColorLookup*& lookup);
int FindColorLookupIndex(YAccApp& app, const YColorLookup* lookup);
int NewColorLookup(YAccApp& app, YColorLookup*& lookup);

// ---- pixels and thresholds
// The block of width x height pixels whose top-left is (x, y) of the ROI,
// row after row without gaps. 0; 1405 when the block leaves the top image
// (or starts left of or above the ROI); 1400 when the ROI has no pixels.
int GetRoiPixelsBW8(YROIBW8* roi, int x, int y, int width, int height, std::uint8_t* buffer);
int CreateRoiBW8(YROIBW8*& roi, YROIBW8* parent, int orgX, int orgY, int width, int height);
// The histogram threshold of a grey region: -5 maximum entropy, -4 minimum
// residue, any other mode isodata over 0..255; 0 for no region.
std::uint8_t ComputeAutoThreshold(YROIBW8* roi, int mode);

// ---- edit controls
void InitSpinControl(ui::Control& spin, ui::Control& buddy, int lower, int upper, int position);
void SetWindowTextFloat(ui::Control& window, const char* format, double value);
// Reads the text as a number and clamps it to [minimum, maximum]; when the
// clamped value differs from the value read, the text becomes the clamped
// value ("%.<decimals>f", "%d", "%u"). Text that is not a number reads as 0.
void ClampEditFloat(ui::Control& edit, float minimum, float maximum, int decimals);
void ClampEditInt(ui::Control& edit, int minimum, int maximum);
void ClampEditUInt(ui::Control& edit, unsigned minimum, unsigned maximum);
// The beep for rejected input.
void ErrorBeep();

}  // namespace lumarix::frontend
