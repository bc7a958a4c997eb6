// Drawing of the model: the packages, the array labels, the clutter blobs
// and the extra balls of the last inspection.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YBGA.h"
#include "model/Tree.h"

using namespace lumarix::bga;

namespace {

// Twenty letters, without I, O, Q, S, X and Z. RowLabel counts in base 20 on them, so its limits
// of 20 and 400 depend on this length.
constexpr char kRowAlphabet[] = "ABCDEFGHJKLMNPRTUVWY";

void Text(HDC hdc, int x, int y, const char* s) { TextOutA(hdc, x, y, s, static_cast<int>(std::strlen(s))); }

}  // namespace

void YBGA::RowLabel(unsigned row, char out[3]) {
  if (row < 20) {
    out[0] = kRowAlphabet[row], out[1] = 0;
  } else if (row < 400) {
    // The first letter starts at A for row 20, hence the - 1: row 20 is "AA", row 45 is "BF" and
    // row 399, the last with a label, is "WY".
    out[0] = kRowAlphabet[row / 20 - 1], out[1] = kRowAlphabet[row % 20], out[2] = 0;
  } else {
    out[0] = ' ', out[1] = ' ', out[2] = 0;
  }
}

void YBGA::DrawPackages(HDC hdc) {
  ForEachComponent(this, [hdc](YBGAComponent* c) { c->Draw(hdc, INS_DRAW_NOMINAL, 1); });
}

void YBGA::DrawArrayLabels(HDC hdc) {
  const float h = GetPackageWidth() / 2, v = GetPackageHeight() / 2;
  YBGAArray* a = GetArray();
  if (!a) return;
  const float px = GetArrayPitchX(), py = GetArrayPitchY();
  const unsigned C = a->GetNumCols(), R = a->GetNumRows();
  const unsigned oldAlign = SetTextAlign(hdc, TA_BOTTOM | TA_CENTER);
  SIZE size{};

  // Column numbers above and below the package.
  GetTextExtentPoint32A(hdc, C < 10 ? "8 " : "88 ", C < 10 ? 2 : 3, &size);
  int W = size.cx, H = size.cy, half = H / 2, stagger = 0, firstX = 0;
  for (unsigned i = 0; i < C; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%u", i + 1);
    // Columns are centred on the array's origin: 5 columns of pitch 1 run from -2 to 2.
    const float X = (static_cast<float>(i) - static_cast<float>(C - 1) * 0.5f) * px;
    int x, y;
    a->LocalToDisplay(YPoint(X, v), x, y);
    if (i == 0) firstX = x;
    // If the first two columns are no further apart on the display than the widest label, the odd
    // columns move one text height outwards so that neighbours don't overlap. The difference is
    // taken in 64 bits because two int coordinates can overflow an int.
    if (i == 1 && std::llabs(static_cast<long long>(x) - firstX) <= std::llabs(W)) stagger = H;
    const int s = (i & 1) ? stagger : 0;
    Text(hdc, x, y + half - H - s, label);
    a->LocalToDisplay(YPoint(X, -v), x, y);
    Text(hdc, x, y + half + H + s, label);
  }

  // Row letters left and right of it.
  GetTextExtentPoint32A(hdc, R < 20 ? "A" : "AA", R < 20 ? 1 : 2, &size);
  W = size.cx, H = size.cy, half = H / 2, stagger = 0;
  int firstY = 0;
  for (unsigned j = 0; j < R; ++j) {
    char label[3];
    RowLabel(j, label);
    const float Y = (static_cast<float>(j) - static_cast<float>(R - 1) * 0.5f) * py;
    int x, y;
    a->LocalToDisplay(YPoint(-h, Y), x, y);
    if (j == 0) firstY = y;
    // Same test for rows, against the text height; odd rows then move sideways by a label's width.
    if (j == 1 && std::llabs(static_cast<long long>(y) - firstY) <= std::llabs(H)) stagger = W;
    const int s = (j & 1) ? stagger : 0;
    Text(hdc, x - W - s, y + half, label);
    a->LocalToDisplay(YPoint(h, Y), x, y);
    Text(hdc, x + W + s, y + half, label);
  }
  SetTextAlign(hdc, oldAlign);
}

void YBGA::DrawClutter(HDC hdc) {
  YLandmarksVector& marks = m_Landmarks.GetLandmarks();
  for (unsigned i = 0; i < marks.GetNumElements(); ++i) {
    const YLandmark& l = marks.GetDataPtr()[i];
    // Blobs of an earlier image of the same inspection are gone.
    if (l.placed != BGA_CLUTTER_DIAGNOSTIC || !l.item) continue;
    m_CodedImage.DrawObject(hdc, l.item, GetZoomX(), GetZoomY(), GetPanX(), GetPanY());
  }
}

void YBGA::DrawExtraBalls(HDC hdc) {
  YShape* world = GetWorldShape();
  // A model that is attached to no world shape maps the landmarks through its own frame.
  if (!world) world = this;
  YLandmarksVector& marks = m_Landmarks.GetLandmarks();
  for (unsigned i = 0; i < marks.GetNumElements(); ++i) {
    const YLandmark& l = marks.GetDataPtr()[i];
    if (l.placed != BGA_EXTRA_DIAGNOSTIC) continue;
    const YCircle c(l.world, l.words.measure.value[0], 0, 1);
    int x0, y0, x1, y1;
    world->LocalToDisplay(c, x0, y0, x1, y1);
    // The hollow brush keeps the image visible inside the circle. GDI leaves out the right and
    // bottom edges of the bounding box, hence the + 1 on both.
    HGDIOBJ old = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Ellipse(hdc, x0, y0, x1 + 1, y1 + 1);
    SelectObject(hdc, old);
  }
}
