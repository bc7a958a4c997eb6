/*
 * Grabs a drawn scene through a simulated board and checks the part in it step by step. The
 * inspector first learns its models from a reference picture; Inspect then finds the fiducial and
 * places the gauges and the blob, label and code regions by its shift from the nominal place. Each
 * step adds a row to the results, and the part passes when all the rows do. The models keep the
 * gauges, blobs and shift of the last inspection, and Annotate draws from them, so it has to
 * follow the Inspect call whose results it is given.
 */
#include "Inspection.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "PcDriverSim.h"

namespace inspection {
namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Both values travel as doubles, so a count needs a floating-point field too: 5 with "%.0f" gives
// "5". A format with a single field ignores b, and text beyond 95 characters is cut.
std::string Format(const char* fmt, double a, double b = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Guards scene_, which Grab writes and the drawing callback reads. All cameras share it, and it is
// held only while a scene is copied.
std::mutex g_sceneLock;

// Inspection limits of the part (what the table calls the tolerance).
constexpr double kLocateRange = 20;  // the part may sit this far from its nominal place
constexpr double kAgreement = 1.0;   // finder and matcher agree within this
// The nominal sizes are derived from the geometry the scene is drawn with, so a change there moves
// these limits too.
constexpr double kEdgeNominal = kFiducialX - kPlateLeft, kEdgeTolerance = 0.5;
constexpr double kHoleNominal = 2 * kHoleRadius, kHoleTolerance = 0.6;
constexpr double kHoleArea = 3.14159265358979 * kHoleRadius * kHoleRadius, kAreaTolerance = 0.1;
constexpr unsigned kThreshold = 120;  // between the dark and bright levels of every feature

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

std::string WithoutSpaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// ---------------------------------------------------------------- camera

Camera::Camera() {
  // The board, its frame period and the drawing callback are in place before the library is opened
  // and the image is assigned its source.
  PcSimReset();
  const PcSimBoard board{3, 1, "Demo", "DEMO0", 4711};
  PcSimAddBoard(&board);
  PcSimSetFramePeriod(1000);
  PcSimSetScene(&Camera::Draw, this);
  OPCOpen();
  image_ = std::make_unique<OPCImageBW8>();
  image_->AssignSourceByIndex("demo.cam", "SyncEIA", 0);
  ok_ = YGetError() == 0 && image_->GetOPCChannel() && image_->GetWidth() == kWidth && image_->GetHeight() == kHeight;
}

Camera::~Camera() {
  // The image is released before the library closes. The callback is withdrawn because it holds a
  // pointer to this camera, which would dangle afterwards.
  image_.reset();
  OPCClose();
  PcSimSetScene(nullptr, nullptr);
  PcSimReset();
}

void Camera::Draw(void* context, std::uint8_t* base, std::int64_t size, std::int64_t pitch, std::uint32_t) {
  auto* self = static_cast<Camera*>(context);
  Scene scene;
  {
    // Draws from a copy, so that a scene replaced meanwhile can't mix two scenes in one frame, and
    // the lock isn't held during the slow rendering.
    std::lock_guard lock(g_sceneLock);
    scene = self->scene_;
  }
  // The buffer's height follows from its size: 307200 bytes at a pitch of 640 are 480 rows. The
  // width is held to the pitch so that no row runs into the next.
  const int width = static_cast<int>(std::min<std::int64_t>(pitch, kWidth));
  Render(scene, base, width, static_cast<int>(size / pitch), pitch);
}

bool Camera::Grab(const Scene& scene, YImageBW8& out) {
  if (!ok_) return false;
  {
    // The scene has to be stored before the grab below, since the callback draws whatever scene_
    // holds at that moment.
    std::lock_guard lock(g_sceneLock);
    scene_ = scene;
  }
  image_->Grab();
  if (YGetError() != 0) return false;
  out.SetSize(kWidth, kHeight);
  ImgCopy(image_.get(), &out);
  // Counts the frame once it is grabbed, even if the copy left an error and the call returns
  // false.
  ++frames_;
  return YGetError() == 0;
}

// ---------------------------------------------------------------- models

struct Inspector::Models {
  YImageBW8 reference;  // the unshifted good scene every model is learnt from
  YFind finder;
  double finderRefX = 0, finderRefY = 0;
  YMatch matcher;
  double matcherRefX = 0, matcherRefY = 0;
  YImageBW8 card;  // the font card the reader learns from
  YOCR ocr;
  YCodedImage ocvCoded;
  YOCV ocv;
  YMatrixCode code;
  // The last inspection's gauges, blobs and regions (for drawing).
  YLineMeasure edge;
  YCircleMeasure hole;
  YCodedImage blobs;
  int blobOrgX = 0, blobOrgY = 0, labelOrgX = 0, labelOrgY = 0, codeOrgX = 0, codeOrgY = 0;
  double dx = 0, dy = 0;
};

// Learns in the order the libraries build on: pattern before search, segmented characters before
// their patterns, and blobs before the verifier's characters and texts. The error state is cleared
// first, so that ok_ judges this learning alone.
Inspector::Inspector() : m_(std::make_unique<Models>()) {
  const auto start = Clock::now();
  Models& m = *m_;
  YOk();
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);  // the gauges' and the finder's angles
  m.reference.SetSize(kWidth, kHeight);
  Render(Scene{}, m.reference.GetImagePtr(0, 0), kWidth, kHeight, m.reference.GetRowPitch());

  // The fiducial: one pattern for the finder and the matcher, and where each
  // sees it in the reference (positions are reported against that).
  const int pw = 2 * Round(kFiducialOuter + 8);
  // The width is twice a rounded number, hence even, and pw / 2 is exact on both sides of the
  // centre. An outer radius of 20 would give 2 * 28 = 56 pixels, 8 of them margin on each side.
  YROIBW8 pattern(&m.reference, Round(kFiducialX) - pw / 2, Round(kFiducialY) - pw / 2, pw, pw);
  m.finder.SetInterpolate(1);
  m.finder.Learn(&pattern);
  // Searching the reference itself records where the finder places an unshifted fiducial. Inspect
  // subtracts this, so a constant offset between the finder's centre and the drawn one cancels
  // out.
  m.finder.Find(&m.reference);
  m.finderRefX = m.finder.GetCenterX(), m.finderRefY = m.finder.GetCenterY();
  m.matcher.SetMaxPositions(1);
  m.matcher.SetInterpolate(1);
  m.matcher.LearnPattern(&pattern);
  m.matcher.Match(&m.reference);
  if (m.matcher.GetNumPositions() == 1)
    m.matcherRefX = m.matcher.GetPosition(0)->m_f32CenterX, m.matcherRefY = m.matcher.GetPosition(0)->m_f32CenterY;

  // The reader learns its font from a card of every character.
  m.card.SetSize(400, 60);
  RenderFontCard(m.card.GetImagePtr(0, 0), 400, 60, m.card.GetRowPitch());
  m.ocr.NewFont(10, 14);
  m.ocr.SetMinCharWidth(4);
  m.ocr.SetThreshold(kThreshold);
  m.ocr.BuildObjects(&m.card);
  m.ocr.FindAllChars(&m.card);
  // Pairs the characters found on the card with kFontChars by position, so the card must show them
  // in that order and each must be segmented as one character. The pattern count in ok_ checks the
  // total.
  m.ocr.LearnPatterns(&m.card, kFontChars, OCR_ALL_CLASSES);

  // The verifier learns the printed lot number of the reference label.
  YROIBW8 label(&m.reference, Round(kLabelLeft), Round(kLabelTop), Round(kLabelRight - kLabelLeft),
                Round(kLabelBottom - kLabelTop));
  m.ocvCoded.SetThreshold(kThreshold);
  m.ocvCoded.BuildObjects(&label);
  m.ocv.SetTemplateImage(&label);
  // The template is built upwards: blobs become objects, overlapping objects are joined into
  // characters, and characters into texts. Inspect relies on the single text that ok_ asks for.
  m.ocv.CreateTemplateObjects(&m.ocvCoded, Y_SELECTED_ANY);
  m.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_OVERLAP);
  m.ocv.CreateTemplateTexts(Y_SELECTED_ANY);
  m.ocv.Learn(&label, Y_SELECTED_ANY, Y_SELECTED_ANY);

  ok_ = YGetError() == 0 && m.finder.GetNumInstances() == 1 && m.matcher.GetNumPositions() == 1 &&
        m.ocr.GetNumPatterns() == static_cast<int>(std::strlen(kFontChars)) && m.ocv.GetNumTexts() == 1;
  learnMs_ = MsSince(start);
}

// Defined here, where Models is complete; the unique_ptr in the header couldn't delete the
// incomplete type.
Inspector::~Inspector() = default;

Results Inspector::Inspect(YImageBW8& image, const Row* grab) {
  Models& m = *m_;
  Results r;
  if (grab) r.rows.push_back(*grab);
  // A row's time runs from t to this call, so t has to be reset before each step or the row would
  // include the steps before it.
  auto row = [&](const char* step, std::string value, std::string tolerance, bool pass, Clock::time_point t) {
    r.rows.push_back({step, std::move(value), std::move(tolerance), pass, MsSince(t)});
  };
  YOk();

  // Locate the part by its fiducial: the finder, then the matcher as a check.
  auto t = Clock::now();
  m.finder.Find(&image);
  if (m.finder.GetNumInstances() > 0) {
    m.finder.SelectInstance(0);
    // Turns the position into a shift from the reference and adds it to the nominal centre: seen
    // at 103.5 now and 100.5 in the reference, the part has moved by 3.
    r.finderX = kFiducialX + m.finder.GetCenterX() - m.finderRefX;
    r.finderY = kFiducialY + m.finder.GetCenterY() - m.finderRefY;
    r.finderScore = m.finder.GetScore();
    // The range is a distance, not a limit per axis: a shift of (10, 15) is 18.0 and is accepted,
    // while (15, 15) is 21.2 and is not.
    r.located = std::hypot(r.finderX - kFiducialX, r.finderY - kFiducialY) <= kLocateRange;
  }
  row("fiducial (finder)", r.located ? Format("%.2f, %.2f", r.finderX, r.finderY) : "not found",
      Format("%.0f px of %.0f, ", kLocateRange, kFiducialX) + Format("%.0f", kFiducialY), r.located, t);
  t = Clock::now();
  m.matcher.Match(&image);
  bool agree = false;
  if (m.matcher.GetNumPositions() == 1) {
    const YMatchPosition* p = m.matcher.GetPosition(0);
    r.matcherX = kFiducialX + p->m_f32CenterX - m.matcherRefX;
    r.matcherY = kFiducialY + p->m_f32CenterY - m.matcherRefY;
    r.matcherScore = p->m_f32Score;
    // Needs the finder's result as well, so the matcher's row fails whenever the finder's does.
    agree = r.located && std::hypot(r.matcherX - r.finderX, r.matcherY - r.finderY) <= kAgreement;
  }
  row("fiducial (matcher)", Format("%.2f, %.2f", r.matcherX, r.matcherY), Format("finder +-%.1f px", kAgreement), agree,
      t);
  // Everything else is placed from where the fiducial is.
  m.dx = r.located ? r.finderX - kFiducialX : 0;
  m.dy = r.located ? r.finderY - kFiducialY : 0;

  // The plate's left edge, across a vertical gauge: its distance to the
  // fiducial is a dimension of the part.
  t = Clock::now();
  // Subtracts half a pixel to go from scene to gauge coordinates, and the result below adds it
  // back. The y of 250 needs no such care, because the gauge is vertical and only its x is
  // reported.
  m.edge.Set(YLine(YPoint(static_cast<float>(kPlateLeft - 0.5 + m.dx), static_cast<float>(250 + m.dy)), 120, 90));
  m.edge.SetTolerance(8, 0);
  m.edge.SetSamplingStep(6);
  m.edge.Measure(&image);
  r.edgeFound = m.edge.GetFound();
  r.edgeX = m.edge.GetMeasuredLine().GetCenter().x + 0.5;
  r.edgeDistance = r.finderX - r.edgeX;
  row("edge to fiducial (line gauge)", r.edgeFound ? Format("%.2f px", r.edgeDistance) : "not found",
      Format("%.1f +-%.1f px", kEdgeNominal, kEdgeTolerance),
      r.edgeFound && std::fabs(r.edgeDistance - kEdgeNominal) <= kEdgeTolerance, t);

  // The first hole's diameter, across radial samples.
  t = Clock::now();
  // The circle is given by its diameter, hence kHoleNominal rather than the radius.
  m.hole.Set(YCircle(YPoint(static_cast<float>(kHoleX0 - 0.5 + m.dx), static_cast<float>(kHoleY - 0.5 + m.dy)),
                     static_cast<float>(kHoleNominal), 0, 1));
  m.hole.SetTolerance(6, 0);
  m.hole.SetSamplingStep(3);
  m.hole.Measure(&image);
  r.holeFound = m.hole.GetFound();
  r.holeX = m.hole.GetMeasuredCircle().x + 0.5, r.holeY = m.hole.GetMeasuredCircle().y + 0.5;
  r.holeDiameter = 2 * m.hole.GetMeasuredCircle().GetRadius();
  row("hole diameter (circle gauge)", r.holeFound ? Format("%.2f px", r.holeDiameter) : "not found",
      Format("%.1f +-%.1f px", kHoleNominal, kHoleTolerance),
      r.holeFound && std::fabs(r.holeDiameter - kHoleNominal) <= kHoleTolerance, t);

  // The row of holes as dark blobs: how many, and each one's area.
  t = Clock::now();
  // The region starts half a pitch before the first hole and is one pitch wide per hole, with a
  // radius of margin above and below. The clamps keep it inside the image for a shifted part: in
  // an image 640 wide, a left edge at 600 leaves at most 40 columns.
  m.blobOrgX = std::clamp(Round(kHoleX0 - kHolePitch / 2 + m.dx), 0, kWidth - 1);
  m.blobOrgY = std::clamp(Round(kHoleY - 2 * kHoleRadius + m.dy), 0, kHeight - 1);
  YROIBW8 holes(&image, m.blobOrgX, m.blobOrgY, std::min(Round(kHoles * kHolePitch), kWidth - m.blobOrgX),
                std::min(Round(4 * kHoleRadius), kHeight - m.blobOrgY));
  m.blobs.SetWhiteClass(0);
  m.blobs.SetBlackClass(1);
  m.blobs.SetThreshold(kThreshold);
  m.blobs.BuildObjects(&holes);
  m.blobs.AnalyseObjects(OBJ_AREA, OBJ_GRAVITY_CENTER_X);
  r.blobCount = m.blobs.GetNumObjects();
  bool areasOk = true;
  for (int i = 0; i < r.blobCount; ++i) {
    int area = 0;
    m.blobs.GetObjectFeature(OBJ_AREA, i, area);
    r.blobAreas.push_back(area);
    // The tolerance is a fraction of the nominal area: a radius of 10 gives 314.2, so whole areas
    // from 283 to 345 pass. With no blobs areasOk stays true, and the count fails the row instead.
    areasOk = areasOk && std::fabs(area - kHoleArea) <= kAreaTolerance * kHoleArea;
  }
  row("holes (blobs)", Format("%.0f", r.blobCount) + (r.blobCount ? Format(", %.0f px first", r.blobAreas[0]) : ""),
      Format("%.0f, area +-%.0f%%", kHoles, kAreaTolerance * 100), r.blobCount == kHoles && areasOk, t);

  // The lot number: read, then its print verified against the template.
  m.labelOrgX = std::clamp(Round(kLabelLeft + m.dx), 0, kWidth - 1);
  m.labelOrgY = std::clamp(Round(kLabelTop + m.dy), 0, kHeight - 1);
  YROIBW8 label(&image, m.labelOrgX, m.labelOrgY, std::min(Round(kLabelRight - kLabelLeft), kWidth - m.labelOrgX),
                std::min(Round(kLabelBottom - kLabelTop), kHeight - m.labelOrgY));
  t = Clock::now();
  // Zero-filled, so that the lot text is empty if the reader writes nothing.
  char text[32] = {};
  m.ocr.Recognize(&label, 16, OCR_ALL_CLASSES, text);
  r.lotText = text;
  row("lot number (OCR)", "\"" + r.lotText + "\"", "\"" + WithoutSpaces(kLotText) + "\" (spaces not read)",
      WithoutSpaces(r.lotText) == WithoutSpaces(kLotText), t);
  // Clears what the reader may have left, so its errors don't carry over into the next step.
  YOk();
  t = Clock::now();
  m.ocv.Inspect(&label, kThreshold);
  r.ocvDiagnostics = m.ocv.GetDiagnostics();
  if (m.ocv.GetNumTexts() == 1) {
    const YOCVText& txt = m.ocv.m_Texts[0];
    // Stops at the first character with a diagnostic. badChar stays -1 if the defect is flagged
    // for no single character, and the row then shows '?'.
    for (unsigned c = 0; c < txt.m_Chars.GetNumElements() && r.badChar < 0; ++c)
      if (txt.m_Chars.GetDataPtr()[c].m_un32Diagnostics) r.badChar = static_cast<int>(c);
  }
  char defects[40];
  // The verifier's characters don't include spaces, so the index applies to the text without them:
  // in "AB 12" index 2 is '1'.
  const std::string printed = WithoutSpaces(kLotText);
  std::snprintf(defects, sizeof defects, "defects 0x%03X at '%c'", r.ocvDiagnostics,
                r.badChar >= 0 && r.badChar < static_cast<int>(printed.size())
                    ? printed[static_cast<std::size_t>(r.badChar)]
                    : '?');
  row("lot print (verifier)", r.ocvDiagnostics ? defects : "no defect", "no defect", r.ocvDiagnostics == 0, t);
  YOk();

  // The Data Matrix symbol.
  t = Clock::now();
  // Leaves about three modules of clear space around the symbol: for modules of 5 pixels the
  // margin is 15 and the side 16 * 5 + 30 = 110.
  const int margin = 3 * Round(kCodeModule);
  m.codeOrgX = std::clamp(Round(kCodeLeft + m.dx) - margin, 0, kWidth - 1);
  m.codeOrgY = std::clamp(Round(kCodeTop + m.dy) - margin, 0, kHeight - 1);
  const int side = Round(kCodeModules * kCodeModule) + 2 * margin;
  YROIBW8 code(&image, m.codeOrgX, m.codeOrgY, std::min(side, kWidth - m.codeOrgX),
               std::min(side, kHeight - m.codeOrgY));
  char content[64] = {};
  m.code.AutoReadSymbol(&code, content, sizeof content);
  // Relies on the error state cleared after the verifier, since an older error would make a good
  // read count as "not read".
  r.code = YGetError() == 0 ? content : "";
  row("serial (Data Matrix)", r.code.empty() ? "not read" : "\"" + r.code + "\"", std::string("\"") + kCodeText + "\"",
      r.code == kCodeText, t);
  YOk();

  r.pass = true;
  // Includes the grab's row when one was given, so a failed grab fails the part.
  for (const Row& x : r.rows) r.pass = r.pass && x.pass;
  return r;
}

// ---------------------------------------------------------------- drawing

HDC Inspector::Annotate(YImageBW8& image, const Results& r) {
  Models& m = *m_;
  constexpr int kPanel = 380;
  HDC dc = lumarix::platform::CreateRasterDC(kWidth + kPanel, kHeight);
  if (!dc) return nullptr;
  image.Draw(dc, 1.0f, 1.0f);
  const COLORREF good = RGB(40, 220, 60), bad = RGB(255, 50, 50), info = RGB(60, 160, 255);
  const COLORREF gauge = RGB(255, 200, 0);
  HPEN goodPen = CreatePen(PS_SOLID, 1, good), badPen = CreatePen(PS_SOLID, 2, bad),
       infoPen = CreatePen(PS_SOLID, 1, info);
  HPEN gaugePen = CreatePen(PS_SOLID, 2, gauge);
  HGDIOBJ oldPen = SelectObject(dc, goodPen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  auto pen = [&](bool pass) { SelectObject(dc, pass ? goodPen : badPen); };
  // Finds a row by the exact step name used in Inspect. A name that matches no row counts as
  // failed and is drawn with the failure pen.
  auto passOf = [&](const char* step) {
    for (const Row& x : r.rows)
      if (x.step == step) return x.pass;
    return false;
  };

  // Every result through its library's own drawing.
  pen(passOf("fiducial (finder)"));
  m.finder.DrawInstances(dc, 0);
  SelectObject(dc, infoPen);
  m.matcher.DrawPositions(dc, 1);
  SelectObject(dc, passOf("edge to fiducial (line gauge)") ? gaugePen : badPen);
  m.edge.Draw(dc, INS_DRAW_MEASURED, 0);
  // The holes found, then the gauged one's circle over them.
  SelectObject(dc, goodPen);
  m.blobs.DrawObjects(dc, Y_SELECTED_ANY);
  SelectObject(dc, passOf("hole diameter (circle gauge)") ? gaugePen : badPen);
  m.hole.Draw(dc, INS_DRAW_MEASURED, 0);
  // The reader's character boxes; the verifier's text and characters, a
  // rejected one crossed out (both keep their region's origin).
  SelectObject(dc, infoPen);
  m.ocr.DrawChars(dc);
  pen(passOf("lot print (verifier)"));
  if (m.ocv.GetNumTexts() == 1) m.ocv.DrawTextChars(dc, m.ocv.m_Texts[0], Y_SELECTED_ANY);
  pen(passOf("serial (Data Matrix)"));
  m.code.DrawCorners(dc);  // the reader keeps its region's origin

  // The defects, marked where they are.
  SelectObject(dc, badPen);
  // Only a wrong count starts this search. If it comes from extra blobs and each hole is seen,
  // nothing is marked.
  if (r.blobCount != kHoles)
    for (int h = 0; h < kHoles; ++h) {
      const int cx = Round(kHoleX0 + h * kHolePitch + m.dx), cy = Round(kHoleY + m.dy);
      bool seen = false;
      for (int i = 0; i < r.blobCount; ++i) {
        float gx = 0;
        m.blobs.GetObjectFeature(OBJ_GRAVITY_CENTER_X, i, gx);
        // Blob centres are relative to their region, so its origin is added before comparing. A
        // hole counts as seen if a blob lies within half a pitch along x; y isn't compared.
        seen = seen || std::fabs(gx + m.blobOrgX - cx) < kHolePitch / 2;
      }
      if (!seen) {
        // GDI leaves out the right and bottom edges, so +23 against -22 centres the circle on the
        // hole.
        Ellipse(dc, cx - 22, cy - 22, cx + 23, cy + 23);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, bad);
        TextOutA(dc, cx - 24, cy + 26, "missing", 7);
      }
    }

  // The table beside the picture.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, kWidth, 0, kWidth + kPanel, kHeight);
  SetBkMode(dc, TRANSPARENT);
  auto text = [&](int x, int y, COLORREF c, const std::string& s) {
    SetTextColor(dc, c);
    TextOutA(dc, x, y, s.c_str(), static_cast<int>(s.size()));
  };
  // The verdict takes 30 pixels and each row 40, the name above its value. Nine rows start at y =
  // 42, and the last value is written at 42 + 8 * 40 + 16 = 378.
  int y = 12;
  text(kWidth + 12, y, r.pass ? good : bad, r.pass ? "PART PASSES" : "PART FAILS");
  y += 30;
  for (const Row& x : r.rows) {
    text(kWidth + 12, y, RGB(230, 230, 230), x.step);
    text(kWidth + 320, y, x.pass ? good : bad, x.pass ? "pass" : "FAIL");
    text(kWidth + 24, y + 16, x.pass ? RGB(170, 170, 170) : bad, x.value + "  (" + x.tolerance + ")");
    y += 40;
  }
  // The original pen and brush go back first, because GDI objects must not be deleted while
  // selected into a device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(goodPen);
  DeleteObject(badPen);
  DeleteObject(infoPen);
  DeleteObject(gaugePen);
  return dc;
}

// The widths pad but don't cut, so a longer value pushes its row's later columns to the right.
// Only a line beyond 255 characters is shortened.
std::string Table(const Results& r) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "  %-30s %-26s %-26s %-6s %8s\n", "step", "value", "tolerance", "result", "ms");
  out += line;
  for (const Row& x : r.rows) {
    std::snprintf(line, sizeof line, "  %-30s %-26s %-26s %-6s %8.1f\n", x.step.c_str(), x.value.c_str(),
                  x.tolerance.c_str(), x.pass ? "pass" : "FAIL", x.ms);
    out += line;
  }
  out += r.pass ? "  the part passes\n" : "  the part FAILS\n";
  return out;
}

}  // namespace inspection
