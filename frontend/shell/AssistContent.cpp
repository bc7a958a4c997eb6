/*
 * Supplies the lesson texts of the assistant and draws the sample pictures that go with them.
 * BuildAssistContent turns the constant lesson table into three global vectors, which stay empty
 * until it has run, and adds a page counter to each text. The samples take a separate path:
 * WriteAssistSamples goes through a table of names and picture kinds, computes each pixel by
 * formula in SamplePixel and saves the result as a BMP file. AssistSampleNames lists the same
 * table without touching the disk. The lesson and sample halves share no state, so they can be
 * called in either order.
 */
#include "shell/AssistContent.h"

#include <cmath>
#include <filesystem>
#include <initializer_list>

#include "Orva.h"

namespace lumarix::frontend {

// Empty until BuildAssistContent has run. The order is that of kTopics, and the order of the
// lessons in kLessons follows it, so moving a topic means moving its run of lessons too.
std::vector<std::string> AssistTopicNames;
// Runs parallel to AssistItemPages: index i names the lesson whose pages stand in
// AssistItemPages[i]. Code that changes one of the two has to keep the other in step.
std::vector<std::string> AssistItemNames;
// First index is the lesson, second the page counted from 0. Every lesson has the same fixed
// number of slots, so a short lesson leaves empty strings after its last page; a two-page lesson
// fills slots 0 and 1 only.
std::vector<std::array<std::string, kAssistPageSlots>> AssistItemPages;

namespace {

// The eleven names must fill the array exactly. A larger kAssistTopics would still compile but
// leave null pointers at the end, and BuildAssistContent makes a std::string from each entry,
// which is undefined for null. A smaller one does not compile.
const char* const kTopics[kAssistTopics] = {"OrvaImage (1)", "OrvaObject",    "OrvaMeasure", "OrvaOCR",
                                            "OrvaMatch",     "OrvaColor",     "OrvaOCV",     "OrvaMatrixCode",
                                            "OrvaBGA",       "OrvaImage (2)", "OrvaFind"};

// A lesson does not record its topic: its place in kLessons is its item number, and nothing but
// that place ties it to a topic. Inserting a lesson in the middle raises the number of each later
// one, so whatever relies on the runs of items has to move with it. The number of entries, now 44,
// must equal kAssistItems, because a missing entry would have a null title.
struct Lesson {
  const char* title;
  // An initializer_list only refers to its strings and does not own them. It works here because
  // the table is initialised in place at namespace scope, which keeps the underlying arrays alive
  // for the whole program. A Lesson filled from a temporary list inside a function would be left
  // pointing at a dead array. The list may have at most kAssistPageSlots pages; the longest at
  // present, "Text Recognition on Chips", has 8.
  std::initializer_list<const char*> pages;  // each page without its closing line
};

// Topic by topic, in item order; the assistant's pages show them in runs
// (topic 0: items 0-6, topic 1: 7-8, ...).
const Lesson kLessons[kAssistItems] = {
    // 0 - OrvaImage (1)
    {"Image acquisition from OrvaGrab",
     {"The Skarnel Toolbar controls image exchange between OrvaGrab and OrvaAccess.\n\n"
      "It automatically appears when the OrvaGrab application is launched.",
      "In the Skarnel toolbar:\n"
      "- Use the left combo box to choose the frame grabber from which you want to transfer an image.\n"
      "- Use the right combo box to select the destination image (the type of the image (color or grayscale) must "
      "match the type of the source image).\n"
      "- Use the left button to transfer the current image from OrvaGrab.\n"
      "- Use the right button to acquire a new image and transfer it."}},
    {"Thresholding function",
     {"Select [Threshold], [Gray Scale] in the [OrvaImage] menu.",
      "Click on the [Open] icon of the source image.\n\n"
      "Choose 'OrvaMatch\\Switch1' as the file to be loaded and click [Open].\n\n"
      "You are then prompted to enter the image's object name. Keep the default name and click [OK]",
      "Play with the slider at the right of the box to see the thresholding operation result in preview mode.\n\n"
      "Click on [Minimum Residue] to choose an automatic threshold level using the minimum residue algorithm.",
      "Click on the [New] icon of the destination image to create a new destination image.\n\n"
      "You are then asked the size and type of the new image.\n\n"
      "Keep default values and click on the [OK] button.",
      "Click on the [Execute] button in the [Threshold] dialog box to execute the operation and insert the "
      "corresponding code into the script."}},
    {"Contour Following Function",
     {"Select [Contour] in the [OrvaImage] menu and open 'Gasket' as the source image.\n\n"
      "The contour follower walks along the border between pixels above and below a threshold.",
      "Click in the image on a point just outside the gasket to set the start point, keep the threshold at 128 "
      "and click [Execute].\n\nThe contour is drawn over the image and its points go into a new vector."}},
    {"Edge Detection",
     {"Select [Convolution] in the [OrvaImage] menu and open 'Gasket' as the source image.\n\n"
      "Create a new destination image with the [New] icon.",
      "Choose the 'Sobel' kernel family. The horizontal and vertical kernels each mark edges of one direction.\n\n"
      "Click [Execute] once with each kernel and compare the two results.",
      "Now choose the 'Laplacian' kernel: it marks edges of every direction at once but also strengthens noise.\n\n"
      "Use [Threshold] on the result to keep only the strong edges."}},
    {"Enhancement of an X-Ray Image",
     {"Open 'Xray' with [Open] in the [File] menu. The interesting details lie in a narrow band of dark grey levels.",
      "Select [Equalize] in the [OrvaImage] menu, with 'Xray' as source and a new destination image.\n\n"
      "Click [Execute]: the grey levels are spread so that each level is used about equally often.",
      "Select [Gain and Offset] in the [OrvaImage] menu to stretch a chosen range instead.\n\n"
      "Raise the gain to 2.5 and lower the offset until the dark band fills the whole range, then click [Execute].",
      "Compare the two results side by side with [Tile] in the [Window] menu.\n\n"
      "Equalization needs no setting; gain and offset keep the order of grey levels and give a result you can "
      "reproduce exactly from the script."}},
    {"3D Rendering and Color Histogram",
     {"Open 'Fruits' and select [3D View] in the [View] menu.\n\n"
      "Each pixel becomes a height: drag with the mouse to turn the surface and use the wheel to zoom.",
      "Select [Statistics] in the [OrvaImage] menu and tick [Histogram].\n\n"
      "For a color image the red, green and blue histograms are drawn in their own colors; click [Execute] to "
      "compute them and insert the call into the script."}},
    {"Non-Uniform Illumination",
     {"Open 'Uneven'. The lighting is brighter on the left, so no single threshold separates the marks from the "
      "background.\n\nSelect [Morphology] in the [OrvaImage] menu and apply a 'Close' with a large 'Circle' kernel "
      "to a new image: it keeps the background and removes the dark marks.",
      "Select [Arithmetic] in the [OrvaImage] menu and subtract the original image from the background image.\n\n"
      "The marks now stand out evenly across the image, and one [Threshold] separates them."}},
    // 7 - OrvaObject
    {"Rice Check Application",
     {"This lesson counts and measures grains of rice.\n\nOpen 'Rice' with [Open] in the [File] menu.",
      "Select [Blob Analysis] in the [OrvaObject] menu. The tool window shows its pages in tabs.",
      "On the [Segmentation] page choose 'Rice' as the source image and set the threshold to 100, so that grains "
      "are brighter than the threshold.",
      "On the [Features] page tick 'Area', 'Gravity Center' and 'Elongation'.",
      "Click [Execute]. Each grain found is outlined in the image and listed with its features.",
      "Click on a column heading of the list to sort the grains by that feature, and on a row to show that grain.",
      "On the [Filter] page keep the grains whose area lies between 150 and 400 pixels: broken grains and grains "
      "that touch are removed, and the count that remains is the result to check."}},
    {"Film Conformity Check Application",
     {"This lesson checks that the perforations of a film strip are all present and of the right size.\n\n"
      "Open 'Film'.",
      "Draw a region of interest around the row of perforations with the [ROI] tool of the image window.",
      "Select [Blob Analysis] in the [OrvaObject] menu and choose the region as the source.",
      "The perforations are brighter than the film: keep white objects and set the threshold to 180.",
      "Tick 'Area', 'Width' and 'Height' on the [Features] page and click [Execute].",
      "A perforation that is missing shows as a gap in the 'Gravity Center X' column; one that is damaged has an "
      "area outside the expected range.",
      "Use [Insert into Script] to keep the settings: the script then repeats the check on every new image."}},
    // 9 - OrvaMeasure
    {"Point Measurement",
     {"Select [Measurement] in the [OrvaMeasure] menu and open 'Gauge' as the source image.\n\n"
      "A point measurement finds the exact position of an edge along a short line.",
      "Choose the 'Point' tool and drag a line across the edge you want to locate.",
      "Set the edge polarity to 'Dark to Light' and the minimum contrast to 20, then click [Execute].",
      "The edge point is marked with a cross and its coordinates, to a fraction of a pixel, are written in the "
      "result fields and into the script."}},
    {"Line Measurement",
     {"Keep 'Gauge' open in the [Measurement] tool and choose the 'Line' tool.",
      "Drag a rectangle along the straight edge: the tool samples the edge at regular steps inside it.",
      "Set the number of samples to 20 and click [Execute]. The fitted line is drawn over the image.",
      "The result gives the line's angle and its position; the deviation tells how straight the edge really is."}},
    {"Circle Measurement",
     {"Open 'Washer' in the [Measurement] tool and choose the 'Circle' tool.",
      "Drag a ring that covers the outer edge of the washer: its inner and outer radii bound the search.",
      "Click [Execute]. The centre and radius of the best circle are shown and recorded; try again with the inner "
      "edge to measure the hole."}},
    {"Hole Check",
     {"Open 'Plate'. Each hole of the plate must be present and of the right diameter.",
      "Use one 'Circle' tool per hole and set the expected radius with a tolerance of 2 pixels.",
      "Click [Execute]: holes outside the tolerance are shown in red, good ones in blue."}},
    // 13 - OrvaOCR
    {"Text Recognition on Flat Cables",
     {"Select [OCR] in the [OrvaOCR] menu and open 'FlatCable1' as the source image.",
      "Click [Load Font] and choose 'FlatCable.ocr', which holds the characters printed on the cable.",
      "Draw a region around the printed line of text.",
      "Set the text to dark on light and click [Execute]. The recognized characters appear in the result field.",
      "Open 'FlatCable2' and click [Execute] again: the same settings read the second cable."}},
    {"Text Recognition on Chips",
     {"This lesson reads the marking of a chip.\n\nSelect [OCR] in the [OrvaOCR] menu and open 'Chip1'.",
      "The marking is light on a dark body: set the text polarity to 'Light on Dark'.",
      "Draw a region around the first line of the marking.", "Click [Load Font] and choose 'Chip.ocr'.",
      "Open the [Segmentation] page: set the character height between 18 and 30 pixels so that dust is not taken "
      "for a character.",
      "Click [Execute]. Each character found is boxed; a box drawn in red holds a character read with a low score.",
      "Lower the acceptance level on the [Recognition] page to accept it, or learn it again (next lesson).",
      "Draw a region around the second line and click [Execute] again, then insert both reads into the script."}},
    {"Learning New Characters",
     {"Open 'Chip2' in the [OCR] tool with 'Chip.ocr' loaded. Some characters are read wrongly.",
      "Click [Execute], then click on a character that was read wrongly in the result list.",
      "Type the right character in the [Learn] field and click [Learn]: the sample is added to the font.",
      "Click [Execute] again: the character is now read correctly.",
      "Click [Save Font] to keep the learnt samples in the font file."}},
    // 16 - OrvaMatch
    {"Die Pad Example",
     {"Select [Pattern Matching] in the [OrvaMatch] menu and open 'DiePad' as the source image.",
      "On the [Model] page draw a rectangle around one pad and click [Learn].",
      "On the [Matching] page set 'Max Occurrence' to 12 and the minimum score to 0.7.",
      "Click [Execute]. Every pad found is framed and listed with its position and score.",
      "A pad that is missing or damaged gives a low score or no match: compare the count with the 12 pads "
      "expected."}},
    {"Frames Example",
     {"Open 'Frame1' in the [Pattern Matching] tool.",
      "On the [Model] page draw a rectangle around one corner of a frame and click [Learn].",
      "Go to the [Matching] tab and select 'Frame1' as the source image for the pattern matching process.\n"
      "Enter '6' in the 'Max Occurrence' field.",
      "Click [Execute]. The six corners are found even though the frames are turned slightly.",
      "Open 'Frame2', where the frames are turned further, and raise the angle range on the [Matching] page "
      "before clicking [Execute] again."}},
    {"Switch Example",
     {"Open 'OrvaMatch\\Switch1' in the [Pattern Matching] tool and learn the switch's lever as the model.",
      "Open 'OrvaMatch\\Switch2', where the lever is in the other position.",
      "Click [Execute] on each image: the score tells whether the switch is on or off."}},
    {"Color Example",
     {"Open 'Caps'. The caps have the same shape but different colors.",
      "Select [Pattern Matching] in the [OrvaMatch] menu and learn a red cap as the model.",
      "Tick [Use Color] on the [Model] page: the model now keeps the colors as well as the shape.",
      "Click [Execute]: only the red caps are found.",
      "Untick [Use Color] and click [Execute] again to see every cap found."}},
    // 20 - OrvaColor
    {"Color Segmentation on a PCB",
     {"Select [Color Threshold] in the [OrvaColor] menu and open 'Board'.",
      "Click on a copper track in the image: the color under the cursor is added to the selected range.",
      "Widen the range with the sliders until every track is shown in the preview.",
      "Create a new destination image and click [Execute]: the tracks are white and everything else black."}},
    {"Color segmentation on pharmaceutical pills",
     {"Open 'Pills' and select [Color Threshold] in the [OrvaColor] menu.",
      "Choose the 'HSI' color system: hue separates the pill colors better than red, green and blue.",
      "Click on a yellow pill and narrow the hue range to keep the yellow pills only.",
      "Click [Execute] into a new image, then use [Blob Analysis] in the [OrvaObject] menu to count them.",
      "Repeat with the other colors to check that each blister cell holds the right pill."}},
    // 22 - OrvaOCV
    {"'T20' Example",
     {"Select [OCV] in the [OrvaOCV] menu and open 'T20'. Optical character verification checks that a known text "
      "is printed well.",
      "Click [Load Model] and choose 'T20.ocv'.",
      "Click [Execute]: each character is compared with the model and given a quality score.",
      "Open 'T20bad', where one character is smudged, and click [Execute]: that character is shown in red."}},
    {"'ISE' Example",
     {"Open 'ISE' in the [OCV] tool and load 'ISE.ocv'.",
      "The text can move: set the search area on the [Position] page larger than the text.",
      "Click [Execute]. The text is found first, then each character is checked.",
      "The quality factor and the position factor of the [Options] page set how strict the checks are.",
      "Open 'ISE2' and click [Execute] to check a second print."}},
    {"'103' Example",
     {"Open '103' in the [OCV] tool and load '103.ocv'.",
      "The digits are printed with dots: set the [Dot Print] option so that the dots of a digit are joined.",
      "Click [Execute] and read the score of each digit."}},
    {"'T20' Model Building Example",
     {"Open 'T20' in the [OCV] tool and click [New Model].\n\nDraw a rectangle around the text and type 'T20' in the "
      "text field.",
      "Click [Build]: the characters are cut and stored as the model. Save it with [Save Model]."}},
    {"'ISE' Learning Example (with statistics)",
     {"Open 'ISE' in the [OCV] tool and build a model of the text as in the previous lesson.",
      "Tick [Statistics] on the [Learning] page: the model then keeps how much each character varies.",
      "Open the learning images 'ISE1' to 'ISE5' one after the other and click [Learn] on each.",
      "Click [Execute] on a new print: the checks now allow the variation seen while learning, and no more."}},
    {"'CY7C' Learning Example (statistics, rotation)",
     {"Open 'CY7C' in the [OCV] tool. The marking of this chip may be turned a few degrees.",
      "Build a model of the marking and tick [Statistics] and [Rotation] on the [Learning] page.",
      "Learn on 'CY7C1' to 'CY7C4'; the learning images show the marking at several angles.",
      "Click [Execute] on 'CY7C5': the marking is found at its angle and checked with the learnt statistics."}},
    // 28 - OrvaMatrixCode
    {"AutoRead",
     {"Select [Matrix Code] in the [OrvaMatrixCode] menu and open 'Code1'.",
      "Click [AutoRead]: the tool looks for a code anywhere in the image and tries every setting it knows.",
      "The decoded text appears in the result field; click [Insert into Script] to keep the settings it found."}},
    {"IC Code Example",
     {"Open 'ICCode' in the [Matrix Code] tool. The code is marked into the chip with dots.",
      "Set the code size to 12 x 12 and the marking to 'Dots', then draw a region around the code.",
      "Click [Execute]: the decoded text and the reading time are shown."}},
    {"PCB Code Example",
     {"Open 'PCBCode' in the [Matrix Code] tool. The code is printed light on a dark board.",
      "Set the polarity to 'Light on Dark' and click [Execute].",
      "Open 'PCBCode2', where part of the code is scratched: the error correction still gives the text."}},
    {"Label - Print Quality Check",
     {"Open 'Label1' in the [Matrix Code] tool and click [Execute] to read the code.",
      "Open the [Quality] page: it grades the print by contrast, modulation, axial non-uniformity and unused error "
      "correction.",
      "Each grade runs from A (best) to F; the overall grade is the lowest of them.",
      "Open 'Label2', printed with a worn ribbon, and compare its grades."}},
    {"Label - Learning",
     {"Open 'Label1' in the [Matrix Code] tool and click [Learn]: the tool keeps the size, the polarity and the "
      "position of the code.",
      "Open 'Label3' and click [Execute]: reading is faster because nothing has to be searched for.",
      "When the code moves too far from the learnt place, reading fails: click [Learn] again on a good label.",
      "Save the settings with [Save] to reuse them in the script."}},
    // 33 - OrvaBGA
    {"Model Edition",
     {"Select [BGA Inspection] in the [OrvaBGA] menu. A model describes where the balls of a component must be.",
      "Click [New Model] and enter the number of rows and columns of the ball grid and the pitch between balls.",
      "The grid is drawn; click on a ball position to remove it where the component has no ball.",
      "Set the nominal ball diameter and the tolerances on the [Balls] page.",
      "Enter the size of the component body on the [Body] page.",
      "Click [Save Model] and name the file 'Bga256.bga'."}},
    {"Dot Grid Calibration",
     {"Open 'DotGrid' in the [BGA Inspection] tool and go to the [Calibration] page.",
      "Enter the spacing of the dots in millimetres and click [Calibrate]: the tool computes the size of a pixel and "
      "the lens distortion.",
      "The calibration error is shown; below a tenth of a pixel the calibration is good."}},
    {"Component Calibration",
     {"Open 'Bga1', a known good component, in the [BGA Inspection] tool with 'Bga256.bga' loaded.",
      "Click [Calibrate on Component]: the model's positions are matched to the balls seen.",
      "The remaining offsets are stored with the calibration."}},
    {"Inspection",
     {"Open 'Bga2' in the [BGA Inspection] tool and click [Execute].",
      "Each ball is drawn in blue when it passes and in red when its position, diameter or roundness is out of "
      "tolerance.",
      "The list gives the measurements of every ball; click on a row to show the ball."}},
    {"Multi Component Inspection",
     {"Open 'Tray', which holds four components, in the [BGA Inspection] tool.",
      "On the [Search] page set the number of components to 4.",
      "Click [Execute]: each component is found, then inspected against the model.",
      "The result tab lists the components; a red entry holds at least one failed ball."}},
    // 38 - OrvaImage (2)
    {"Scratch and Defect Detection",
     {"Open 'Scratches'. The part carries a marking and a few fine scratches.",
      "Select [Morphology] in the [OrvaImage] menu and apply a 'Close' with a 'Line' kernel across the scratches into "
      "a new image: the scratches are filled.",
      "Select [Arithmetic] and subtract 'Scratches' from the closed image: only the scratches remain.",
      "Use [Threshold] on the difference and [Blob Analysis] to count and measure the defects."}},
    {"Scratches Removal",
     {"Open the [Morphology] dialog box from the [OrvaImage] menu, and, using the [Open] icon, select 'Scratches' as "
      "source image.\n\nIn the 'Destination image' frame, click on the [New] icon to create a new destination image.",
      "Select the 'Open' operating mode and choose 'Circle' as kernel shape.\n\n"
      "Opening is an erosion followed by a dilation, using the same kernel.\n\n"
      "Click on [Execute].\n\n"
      "In the destination image, the scratches have disappeared while the marking thickness remains unchanged.\n\n"
      "Compare with the 'Erode' operating mode."}},
    {"Shear Correction",
     {"Open 'Sheared'. The text leans to the right.",
      "Select [Scale/Rotate] in the [OrvaImage] menu and choose the 'Shear' mode.",
      "Drag in the preview until the vertical strokes stand upright, then click [Execute]."}},
    {"Skew Correction",
     {"Open 'Skewed'. The whole label is turned by a few degrees.",
      "Use a 'Line' measurement on the label's top edge to read its angle.",
      "Select [Scale/Rotate] in the [OrvaImage] menu, enter the opposite angle and click [Execute]."}},
    // 42 - OrvaFind
    {"Fiducial Example",
     {"Select [Geometric Finder] in the [OrvaFind] menu and open 'Fiducial'.",
      "Draw a rectangle around the cross-shaped fiducial on the [Model] page and click [Learn]: the model is made of "
      "its edges, not of its grey levels.",
      "Open 'Fiducial2', darker and turned, and click [Execute]: the fiducial is found at its angle and scale."}},
    {"Solder Pad Example",
     {"Open 'Pads' in the [Geometric Finder] tool.", "Learn one rectangular pad as the model.",
      "Set 'Max Occurrence' to 20 and allow a scale range of 0.9 to 1.1.",
      "Click [Execute]: every pad is found, including those partly covered by solder."}},
};

// Sample images the lessons name, with what to draw.
struct Sample {
  // Serves both as the name handed out by AssistSampleNames and as the base of the file name. A
  // backslash separates a subfolder, as in the lesson texts, and is converted only when the file
  // is written.
  const char* name;
  // Selects the case in SamplePixel. A number without a case of its own falls into the default
  // branch and gives colour patches, so a new kind needs a new case as well.
  int kind;  // 0 discs, 1 stripes, 2 text bars, 3 grid of pads, 4 scratched marking, 5 colour patches
  // Decides the image type and the BMP format, independently of kind. Only the patches differ
  // between channels: another kind with colour set would give a 24-bit image with three equal
  // channels, and patches without it would keep just the first channel of each colour.
  bool colour;
};
// Several names share one kind, and since the drawing depends on nothing but kind and position,
// their files get identical pixels: "Rice" and "Washer" both show the same discs. Giving a sample
// a picture of its own takes a new kind, not just a new row.
const Sample kSamples[] = {
    {"OrvaMatch\\Switch1", 2, false},
    {"OrvaMatch\\Switch2", 2, false},
    {"Gasket", 0, false},
    {"Xray", 1, false},
    {"Fruits", 5, true},
    {"Uneven", 1, false},
    {"Rice", 0, false},
    {"Film", 3, false},
    {"Gauge", 1, false},
    {"Washer", 0, false},
    {"Plate", 0, false},
    {"FlatCable1", 2, false},
    {"FlatCable2", 2, false},
    {"Chip1", 2, false},
    {"Chip2", 2, false},
    {"DiePad", 3, false},
    {"Frame1", 3, false},
    {"Frame2", 3, false},
    {"Caps", 5, true},
    {"Board", 5, true},
    {"Pills", 5, true},
    {"T20", 2, false},
    {"ISE", 2, false},
    {"103", 2, false},
    {"CY7C", 2, false},
    {"Code1", 3, false},
    {"ICCode", 3, false},
    {"PCBCode", 3, false},
    {"Label1", 3, false},
    {"DotGrid", 0, false},
    {"Bga1", 0, false},
    {"Bga2", 0, false},
    {"Tray", 0, false},
    {"Scratches", 4, false},
    {"Sheared", 2, false},
    {"Skewed", 2, false},
    {"Fiducial", 3, false},
    {"Pads", 3, false},
};

}  // namespace

// Can be called again: each vector is reset before it is filled, so nothing is appended twice. The
// strings are rebuilt, however, so references or c_str() pointers taken from the vectors earlier
// must not be used after another call.
void BuildAssistContent() {
  AssistItemPages.resize(kAssistItems);
  // On a repeated call resize keeps the existing elements, so the slots are emptied here
  // explicitly. Otherwise a slot beyond a lesson's last page, which the loop below never writes,
  // would keep whatever had been put there in the meantime.
  for (auto& pages : AssistItemPages) pages.fill(std::string());
  AssistTopicNames.assign(std::begin(kTopics), std::end(kTopics));
  // Needed because the loop appends with emplace_back, unlike the pages, which are written by
  // index. Without it a second call would double the list and the item numbers would no longer
  // match those of AssistItemPages.
  AssistItemNames.clear();
  for (int i = 0; i < kAssistItems; ++i) {
    // Taken by reference, so the table entry is used directly; the title and pages are copied only
    // where the std::string objects are made.
    const Lesson& lesson = kLessons[i];
    AssistItemNames.emplace_back(lesson.title);
    // The page total comes from the list itself, so adding or removing a page in kLessons corrects
    // the "(Page k/n)" line of the whole lesson without further edits.
    const int n = static_cast<int>(lesson.pages.size());
    int k = 0;
    for (const char* body : lesson.pages) {
      ++k;
      // k counts from 1 for the reader while the slot counts from 0, hence k - 1. For the first
      // lesson, which has two pages, slot 0 ends in "(Page 1/2)" and slot 1 in "(Page 2/2)".
      // Neither index is range-checked, so a lesson with more pages than kAssistPageSlots would
      // write past the end of the array.
      AssistItemPages[static_cast<std::size_t>(i)][static_cast<std::size_t>(k - 1)] =
          std::string(body) + "\n\n(Page " + std::to_string(k) + "/" + std::to_string(n) + ")";
    }
  }
}

// Returns the names as they stand in the table, in table order, without folder or extension and
// with the backslash kept. To get from such a name to its file, a caller has to change "\" to "/"
// and add ".bmp", as WriteAssistSamples does. The list says nothing about whether the files exist.
std::vector<std::string> AssistSampleNames() {
  std::vector<std::string> names;
  for (const Sample& s : kSamples) names.emplace_back(s.name);
  return names;
}

namespace {

// Pixel (x, y) of a generated sample, 0..255 (per channel c for colour).
int SamplePixel(int kind, int x, int y, int c) {
  // The formulas use only the position and the kind, with no random part, so each run produces the
  // same pictures. They expect x and y from 0 upwards, because % gives negative remainders for
  // negative numbers and the patterns would break there. Only the default branch reads c.
  switch (kind) {
    case 0: {  // bright discs on a dark ground, on a 40-pixel grid
      // Moves the origin to the middle of the 40-pixel cell, so dx and dy run from -20 to 19. The
      // picture size is a multiple of 40 both ways, which gives 8 by 6 whole discs with none cut
      // at the border.
      const int dx = x % 40 - 20, dy = y % 40 - 20;
      // Compares squared distances and so needs no square root. The test is strict: at (32, 20) dx
      // is 12 and 144 < 169 gives 200, while at (33, 20) dx is 13 and 169 is not below 169, which
      // gives the ground value 40.
      return dx * dx + dy * dy < 13 * 13 ? 200 : 40;
    }
    case 1:  // a ramp lit unevenly, with stripes
      // The ramp adds 1 for every 3 pixels to the right, and every second band of 12 rows adds 40.
      // At (300, 12) that makes 100 + 40 + 20 = 160. The largest value at a width of 320 is 106 +
      // 40 + 20 = 166, so the limit of 255 takes effect only in an image wider than about 588
      // pixels.
      return std::min(255, x / 3 + ((y / 12) % 2) * 40 + 20);
    case 2:  // bars of "characters" on a light ground
      // Columns of 8 pixels are taken in threes, two dark and one light, which makes bars 16 wide
      // with gaps of 8. x = 24 gives 3 % 3 = 0 and is dark; x = 40 gives 5 % 3 = 2 and is light.
      // The bars fill rows 41 to 79. The limit at 300 cuts the last one, which starts at 288, to
      // 12 pixels.
      return (y > 40 && y < 80 && (x / 8) % 3 != 2 && x > 20 && x < 300) ? 30 : 220;
    case 3:  // a grid of square pads
      // Each 32-pixel cell has its pad in the top left 16 by 16 pixels, so the first pad touches
      // the image corner. At 320 by 240 this gives 10 columns and 8 rows; the last row starts at
      // 224 and just fits.
      return (x % 32 < 16 && y % 32 < 16) ? 230 : 60;
    case 4: {  // a marking with two thin scratches
      // Even columns of 20 pixels are dark, and the limits on x leave five full bars, starting at
      // 80, 120, 160, 200 and 240. Column 3 (x from 61 to 79) is odd and stays light.
      const bool marking = y > 60 && y < 180 && x > 60 && x < 260 && (x / 20) % 2 == 0;
      // With whole numbers, an absolute value below 1 means exactly 0, so each scratch is a
      // diagonal one pixel wide: x = y + 20 and x + y = 300. They cross at (160, 140).
      const bool scratch = std::abs(x - y - 20) < 1 || std::abs(x + y - 300) < 1;
      // The marking is tested first, so a scratch shows only between and outside the bars. (90,
      // 70) lies on the first diagonal but also in a bar and gives 30; (100, 80) lies on the
      // diagonal in a gap and gives 90.
      return marking ? 30 : scratch ? 90 : 210;
    }
    default: {  // colour patches
      // Numbers the 80-pixel squares row by row, four to a row, which fits only a width of 320.
      // (170, 90) gives 2 + 4 * 1 = 6. A wider image would repeat numbers from the next row.
      const int patch = (x / 80) + 4 * (y / 80);
      static const int kColours[8][3] = {{220, 40, 40},  {40, 180, 60},  {50, 70, 210},  {230, 210, 40},
                                         {200, 120, 30}, {150, 60, 170}, {30, 160, 170}, {120, 120, 120}};
      // A height of 240 has three rows of squares, numbered 0 to 11, but there are eight colours.
      // The remainder wraps the third row back to colours 0 to 3 and keeps the index in range. c
      // must be 0, 1 or 2.
      return kColours[patch % 8][c];
    }
  }
}

}  // namespace

// Returns how many files were saved, so success means a result equal to the size of kSamples, not
// merely one above zero. A failed sample does not stop the loop. With an empty folder the paths
// are relative to the current directory.
int WriteAssistSamples(const std::string& folder) {
  // SamplePixel has these dimensions built into several of its patterns, such as the four patches
  // per row and the fixed limits of the bars. Check those formulas before changing either number.
  constexpr int kWidth = 320, kHeight = 240;
  int written = 0;
  for (const Sample& s : kSamples) {
    std::string relative = s.name;
    for (char& ch : relative) {
      // "/" is accepted as a separator by std::filesystem on every platform, whereas outside
      // Windows a backslash is an ordinary character and would end up in the file name. The change
      // is made on a copy, so the table keeps its form. "OrvaMatch\Switch1" becomes
      // OrvaMatch/Switch1.bmp under the folder.
      if (ch == '\\') ch = '/';
    }
    const std::filesystem::path path = std::filesystem::path(folder) / (relative + ".bmp");
    std::error_code ec;
    // Done for each sample because a name can bring its own subfolder; a folder that already
    // exists is no error. The error_code overload reports a failure in ec instead of throwing. ec
    // is not examined: whether the sample counts is decided by the result of the save alone.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Declared outside the branches because the two image types are local to them. The start value
    // is nonzero, so a sample counts only once a save has returned 0.
    short result = -1;
    if (s.colour) {
      YImageC24 image(kWidth, kHeight);
      for (int y = 0; y < kHeight; ++y) {
        // SamplePixel is called once per channel with c = 0, 1 and 2, passed to YC24 in that
        // order. The pixel address is asked for each time, so the loop assumes nothing about how
        // rows are laid out in memory.
        for (int x = 0; x < kWidth; ++x) {
          *image.GetImagePtr(x, y) = YC24(static_cast<unsigned char>(SamplePixel(s.kind, x, y, 0)),
                                          static_cast<unsigned char>(SamplePixel(s.kind, x, y, 1)),
                                          static_cast<unsigned char>(SamplePixel(s.kind, x, y, 2)));
        }
      }
      result = YSaveImage(&image, path.string().c_str(), Y_FILE_FORMAT_COLOR_BMP);
    } else {
      YImageBW8 image(kWidth, kHeight);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) *image.GetImagePtr(x, y) = static_cast<YBW8>(SamplePixel(s.kind, x, y, 0));
      }
      // The temporary made by path.string() lives until the end of this statement, so its c_str()
      // is valid during the call but must not be stored for later use.
      result = YSaveImage(&image, path.string().c_str(), Y_FILE_FORMAT_BMP);
    }
    if (result == 0) ++written;
  }
  return written;
}

}  // namespace lumarix::frontend
