/*
 * Builds the naming dialogs and carries each from proposal to accepted name. OnInitDialog writes a
 * default name made of a prefix and a number into the edit; OnOK checks the typed text against the
 * names in use, validates any size, and ends through Accept, which reserves the name. The dialogs
 * read the application's counters but do not advance them, so that is left to the code that
 * creates the object. A refusal leaves the dialog open, and the result fields are meaningful just
 * after an OK.
 */
#include "shell/NewObjectDlgs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "shell/RecordedText.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

constexpr const char* kFont = "MS Sans Serif";

// Takes and returns the template by value so that a constructor can set the font inside its
// initializer list, before the base form is built.
ui::DialogTemplate WithFont(ui::DialogTemplate t) {
  t.fontFace = kFont;
  return t;
}

// The extra controls go between the name edit and the buttons. A caller passes its own cancelId
// when its Cancel button must be told apart from the standard cancel command.
ui::DialogTemplate NameTemplate(int id, const char* caption, int nameEdit, std::vector<ui::ControlTemplate> more,
                                int cancelId = ui::kIdCancel) {
  ui::DialogTemplate t{id, caption, {0, 0, 186, 62}, {}};
  t.fontFace = kFont;
  t.controls.push_back({0, ui::Kind::Static, "Variable name", {7, 9, 50, 8}});
  t.controls.push_back({nameEdit, ui::Kind::Edit, "", {60, 7, 119, 12}});
  for (auto& c : more) t.controls.push_back(std::move(c));
  t.controls.push_back({ui::kIdOk, ui::Kind::Button, "OK", {40, 41, 50, 14}, ui::kStyleDefault});
  t.controls.push_back({cancelId, ui::Kind::Button, "Cancel", {96, 41, 50, 14}});
  return t;
}

// Joins prefix and number, so "YKernel" and 1 give "YKernel1"; the result is limited to 127
// characters.
std::string Numbered(const char* prefix, int number) {
  char text[128];
  std::snprintf(text, sizeof text, "%s%d", prefix, number);
  return text;
}

int Counter(const YAccApp& app, NameCounter c) { return app.names.counters[static_cast<std::size_t>(c)]; }

// A decimal unsigned number as the framework's data exchange reads it.
bool ReadUnsigned(const std::string& text, unsigned& value) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  // The first character must be a digit because strtoul itself accepts a sign and would turn "-1"
  // into a huge positive number. This also refuses empty text.
  if (*s < '0' || *s > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(s, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  // Refuses trailing text such as "7x" and values out of range. The explicit limit matters where
  // unsigned long is wider than 32 bits, since ERANGE is not raised there for 4294967296. On
  // failure value stays untouched.
  if (*end || errno == ERANGE || v > 0xFFFFFFFFul) return false;
  value = static_cast<unsigned>(v);
  return true;
}

}  // namespace

// An empty result means the name may be used. Both a malformed name and a keyword give the same
// message.
std::string RefusedNameText(const YAccApp& app, const std::string& name) {
  switch (CheckVariableName(name, app.names.used)) {
    case NameCheck::Ok: return {};
    case NameCheck::Empty: return kNameEmptyText;
    case NameCheck::InUse: return kNameInUseText;
    case NameCheck::NotIdentifier:
    case NameCheck::Keyword: return kNameInvalidText;
  }
  return kNameInvalidText;
}

// ---------------------------------------------------------------------------

YAccNameDlg::YAccNameDlg(YAccApp& app, ui::DialogTemplate t, int nameEdit)
    : ui::Form(std::move(t)), m_App(app), m_NameEdit(nameEdit) {}

void YAccNameDlg::Warn(const std::string& text) const {
  m_App.GetPrompts().Ask("Error", text, platform::kMbOk | platform::kMbIconWarning);
}

// The proposal is remembered as well as shown, because CheckName puts it back after a refusal.
void YAccNameDlg::Propose(std::string proposal) {
  m_Proposal = std::move(proposal);
  Ctrl(m_NameEdit).SetText(m_Proposal);
}

// The name field changes just on success; a refused text is replaced in the edit by the last
// proposal.
bool YAccNameDlg::CheckName() {
  const std::string typed = Ctrl(m_NameEdit).Text();
  const std::string refused = RefusedNameText(m_App, typed);
  if (!refused.empty()) {
    Warn(refused);
    Ctrl(m_NameEdit).SetText(m_Proposal);
    return false;
  }
  name = typed;
  return true;
}

// Reserves whatever the name field holds without checking it again, so call it after the name has
// passed the check. The name joins the list before the dialog ends and is taken by the time the
// caller resumes.
void YAccNameDlg::Accept() {
  m_App.names.used.push_back(name);
  EndDialog(ui::kIdOk);
}

// ---------------------------------------------------------------------------

YAccNewClassDlg::YAccNewClassDlg(YAccApp& app, std::string caption, std::string prefix, int number)
    : YAccNameDlg(app, NameTemplate(kNewClassTemplate, "New Class", kNewClassName, {}, kNewClassCancel), kNewClassName),
      m_CaptionText(std::move(caption)) {
  // The constructor just stores the proposal; OnInitDialog puts it into the edit.
  m_Proposal = Numbered(prefix.c_str(), number);
  // This button needs its own handler because OnCancel is overridden to accept the name.
  On(kNewClassCancel, ui::Notice::Clicked, [this](ui::Event&) { EndDialog(ui::kIdCancel); });
}

void YAccNewClassDlg::OnInitDialog() {
  SetCaption(m_CaptionText);
  Propose(m_Proposal);
}

void YAccNewClassDlg::OnOK() {
  if (CheckName()) Accept();
}

// Escape is taken as OK: the tool is created under the name shown.
void YAccNewClassDlg::OnCancel() { OnOK(); }

// ---------------------------------------------------------------------------

YAccNewMeasureDlg::YAccNewMeasureDlg(YAccApp& app, int kind_)
    : YAccNameDlg(app, NameTemplate(kNewMeasureTemplate, "New Measure", kNewClassName, {}), kNewClassName),
      kind(kind_) {}

void YAccNewMeasureDlg::OnInitDialog() {
  static const char* const kPrefixes[] = {"YPointMeasure", "YLineMeasure", "YCircleMeasure"};
  // The three kinds share one counter: with four measurements counted, a line is proposed as
  // "YLineMeasure5". A kind outside the table gets an empty proposal, so the user has to type a
  // name.
  if (kind >= 0 && kind <= 2) {
    Propose(Numbered(kPrefixes[kind], Counter(m_App, kCountMeasurements) + 1));
  } else {
    Propose("");
  }
}

void YAccNewMeasureDlg::OnOK() {
  if (CheckName()) Accept();
}

// ---------------------------------------------------------------------------

YAccNewYImageDlg::YAccNewYImageDlg(YAccApp& app)
    : YAccNameDlg(app,
                  WithFont(ui::DialogTemplate{
                      kNewYImageTemplate,
                      "New YImage",
                      {0, 0, 186, 110},
                      {
                          {0, ui::Kind::Static, "Width", {7, 9, 40, 8}},
                          {kNewYImageWidth, ui::Kind::Edit, "", {60, 7, 50, 12}},
                          {0, ui::Kind::Static, "Height", {7, 25, 40, 8}},
                          {kNewYImageHeight, ui::Kind::Edit, "", {60, 23, 50, 12}},
                          {kNewYImageGray, ui::Kind::Radio, "Gray Scale", {120, 7, 60, 10}, ui::kStyleGroup},
                          {kNewYImageColor, ui::Kind::Radio, "Color", {120, 23, 60, 10}},
                          {0, ui::Kind::Static, "Variable name", {7, 48, 50, 8}},
                          {kNewImageName, ui::Kind::Edit, "", {60, 46, 119, 12}},
                          {ui::kIdOk, ui::Kind::Button, "OK", {40, 88, 50, 14}, ui::kStyleDefault},
                          {ui::kIdCancel, ui::Kind::Button, "Cancel", {96, 88, 50, 14}},
                      }}),
                  kNewImageName) {
  // Choosing a type proposes a name again, which overwrites anything already typed in the name
  // edit.
  On(kNewYImageGray, ui::Notice::Clicked, [this](ui::Event&) { ProposeForType(1); });
  On(kNewYImageColor, ui::Notice::Clicked, [this](ui::Event&) { ProposeForType(2); });
}

// Grey and colour images share one counter, so switching the type changes the prefix but not the
// number.
void YAccNewYImageDlg::ProposeForType(int t) {
  Propose(Numbered(t == 2 ? "YC24Image" : "YBW8Image", Counter(m_App, kCountImages) + 1));
}

void YAccNewYImageDlg::OnInitDialog() {
  Ctrl(kNewYImageWidth).SetText(std::to_string(width));
  Ctrl(kNewYImageHeight).SetText(std::to_string(height));
  const bool colour = type == 2;
  Ctrl(colour ? kNewYImageColor : kNewYImageGray).SetCheck(1);
  // Any type other than 2 becomes 1 here, so the field agrees with the radio button that was
  // checked.
  type = colour ? 2 : 1;
  ProposeForType(type);
}

// The checks run in order, name, width, height, and the first failure keeps the dialog open. The
// name is reserved at the very end, so a refused size does not leave it marked as used.
void YAccNewYImageDlg::OnOK() {
  if (!CheckName()) return;
  if (Ctrl(kNewYImageWidth).Text().empty()) {
    Warn("You must enter an image width before closing !");
    Ctrl(kNewYImageWidth).SetText("512");
    return;
  }
  if (Ctrl(kNewYImageHeight).Text().empty()) {
    Warn("You must enter an image height before closing !");
    Ctrl(kNewYImageHeight).SetText("512");
    return;
  }
  // Read as decimal integers; a size the libraries cannot allocate is
  // brought into range rather than passed on.
  auto side = [this](int id) {
    // Text without leading digits reads as 0 and becomes 1; 20000 becomes 16384. An overflowing
    // number saturates in strtol and is clamped the same way.
    const long v = std::strtol(Ctrl(id).Text().c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, 1, kMaxNewImageSide));
  };
  width = side(kNewYImageWidth);
  height = side(kNewYImageHeight);
  type = Ctrl(kNewYImageGray).Check() ? 1 : 2;
  Accept();
}

// ---------------------------------------------------------------------------

YAccNewImageDlg::YAccNewImageDlg(YAccApp& app, int imageType)
    : YAccNameDlg(app, NameTemplate(kNewImageTemplate, "New Image", kNewImageName, {}), kNewImageName),
      m_ImageType(imageType) {}

void YAccNewImageDlg::OnInitDialog() {
  Propose(Numbered(m_ImageType == 2 ? "YC24Image" : "YBW8Image", Counter(m_App, kCountImages) + 1));
}

void YAccNewImageDlg::OnOK() {
  if (CheckName()) Accept();
}

// ---------------------------------------------------------------------------

YAccNewRoiDlg::YAccNewRoiDlg(YAccApp& app, std::string imageName, int number)
    : YAccNameDlg(app, NameTemplate(kNewRoiTemplate, "New Roi", kNewRoiName, {}), kNewRoiName),
      m_ImageName(std::move(imageName)),
      m_Number(number) {}

// The number is used as given, without adding one: image "YBW8Image1" and number 2 propose
// "YBW8Image1Roi2".
void YAccNewRoiDlg::OnInitDialog() { Propose(Numbered((m_ImageName + "Roi").c_str(), m_Number)); }

void YAccNewRoiDlg::OnOK() {
  if (CheckName()) Accept();
}

// ---------------------------------------------------------------------------

YAccNewKernelDlg::YAccNewKernelDlg(YAccApp& app)
    : YAccNameDlg(
          app,
          WithFont(ui::DialogTemplate{kNewKernelTemplate,
                                      "New User Defined Kernel",
                                      {0, 0, 186, 94},
                                      {
                                          {kNewKernelNameLabel, ui::Kind::Static, "Variable name", {7, 9, 50, 8}},
                                          {kNewKernelName, ui::Kind::Edit, "", {60, 7, 119, 12}},
                                          {0, ui::Kind::Static, "Width", {7, 28, 40, 8}},
                                          {kNewKernelWidth, ui::Kind::Edit, "", {60, 26, 30, 12}},
                                          {0, ui::Kind::Static, "Height", {7, 46, 40, 8}},
                                          {kNewKernelHeight, ui::Kind::Edit, "", {60, 44, 30, 12}},
                                          {ui::kIdOk, ui::Kind::Button, "OK", {40, 72, 50, 14}, ui::kStyleDefault},
                                          {ui::kIdCancel, ui::Kind::Button, "Cancel", {96, 72, 50, 14}},
                                      }}),
          kNewKernelName) {}

void YAccNewKernelDlg::OnInitDialog() {
  // The name field is filled before any OK, so a cancelled dialog also leaves text in it.
  name = Numbered("YKernel", Counter(m_App, kCountKernels) + 1);
  m_Proposal = name;
  Ctrl(kNewKernelName).SetText(name);
  Ctrl(kNewKernelWidth).SetText(std::to_string(width));
  Ctrl(kNewKernelHeight).SetText(std::to_string(height));
}

void YAccNewKernelDlg::OnOK() {
  // The fields take the controls' values first; a size that is not an
  // unsigned number keeps its previous value and the dialog stays open.
  unsigned h = height, w = width;
  // Both sizes are parsed into locals first, so one bad field leaves width and height both
  // unchanged.
  if (!ReadUnsigned(Ctrl(kNewKernelHeight).Text(), h) || !ReadUnsigned(Ctrl(kNewKernelWidth).Text(), w)) {
    Warn("Please enter a positive integer.");
    return;
  }
  height = h;
  width = w;
  name = Ctrl(kNewKernelName).Text();
  // CheckName is not used here because it would put the proposal back; this dialog leaves the
  // typed text for the user to correct.
  std::string refused = RefusedNameText(m_App, name);
  // Compares the message's contents to recognise the empty case and gives it this dialog's own
  // wording.
  if (refused == kNameEmptyText) refused = "Please enter a variable name ! ";
  if (!refused.empty()) {
    Warn(refused);
    return;
  }
  // By now the fields already hold the refused size, for example 9 x 3, and they keep it until a
  // later OK replaces it.
  if (width == 0 || width > 7 || height == 0 || height > 7) {
    Warn("Invalid kernel size ! \n Please enter a valid kernel size (minimum 1x1 and maximum 7x7) !");
    return;
  }
  Accept();
}

// ---------------------------------------------------------------------------

const YAccNewVectorDlg::VectorType YAccNewVectorDlg::kTypes[9] = {
    {1255, "BW8", 1, "YBW8Vector"},         {1256, "BW16", 2, "YBW16Vector"},
    {1257, "BW32", 3, "YBW32Vector"},       {1254, "BW8Histogram", 4, "YBW8HistogramVector"},
    {1258, "C24", 5, "YC24Vector"},         {1253, "BW8Path", 6, "YBW8PathVector"},
    {1259, "C24Path", 7, "YC24PathVector"}, {1260, "Path", 8, "YPathVector"},
    {1248, "Peaks", 9, "YPeaksVector"},
};

namespace {
ui::DialogTemplate VectorTemplate() {
  ui::DialogTemplate t{kNewVectorTemplate, "New Vector", {0, 0, 230, 150}, {}};
  t.fontFace = kFont;
  t.controls.push_back({0, ui::Kind::Group, "Vector type", {7, 4, 216, 78}});
  int i = 0;
  for (const auto& v : YAccNewVectorDlg::kTypes) {
    // Lays the types out three to a row: index 4 falls in column 1, row 1, at x 84 and y 36. The
    // group style on the first radio alone puts all nine in one group.
    const int col = i % 3, row = i / 3;
    t.controls.push_back(
        {v.radio, ui::Kind::Radio, v.text, {14 + col * 70, 16 + row * 20, 68, 10}, i == 0 ? ui::kStyleGroup : 0u});
    ++i;
  }
  t.controls.push_back({0, ui::Kind::Static, "Variable name", {7, 95, 50, 8}});
  t.controls.push_back({kNewVectorName, ui::Kind::Edit, "", {60, 93, 163, 12}});
  t.controls.push_back({ui::kIdOk, ui::Kind::Button, "OK", {62, 128, 50, 14}, ui::kStyleDefault});
  t.controls.push_back({ui::kIdCancel, ui::Kind::Button, "Cancel", {118, 128, 50, 14}});
  return t;
}
}  // namespace

YAccNewVectorDlg::YAccNewVectorDlg(YAccApp& app, int requiredType)
    : YAccNameDlg(app, VectorTemplate(), kNewVectorName), m_RequiredType(requiredType) {
  for (const auto& t : kTypes) {
    // Capturing t by reference is sound because it refers to an element of the static table, which
    // outlives the dialog.
    On(t.radio, ui::Notice::Clicked, [this, &t](ui::Event&) { Choose(t); });
  }
}

// Keeps the type code and the proposed name in step. All vector types share one counter, and a
// name already typed is overwritten.
void YAccNewVectorDlg::Choose(const VectorType& t) {
  typeCode = t.code;
  Propose(Numbered(t.prefix, Counter(m_App, kCountVectors) + 1));
}

void YAccNewVectorDlg::OnInitDialog() {
  const int required = m_RequiredType;
  const VectorType* chosen = &kTypes[0];
  // A required type of 6 disables all nine radios, then enables and selects "BW8Path" alone. A
  // value outside 1 to 9 leaves every type open, with "BW8" selected.
  if (required >= 1 && required <= 9) {
    for (const auto& t : kTypes) {
      Ctrl(t.radio).Enable(false);
      if (t.code == required) chosen = &t;
    }
    Ctrl(chosen->radio).Enable(true);
  }
  Ctrl(chosen->radio).SetCheck(1);
  // Called directly so that the type code and proposal are set without waiting for a click.
  Choose(*chosen);
}

void YAccNewVectorDlg::OnOK() {
  if (CheckName()) Accept();
}

}  // namespace lumarix::frontend
