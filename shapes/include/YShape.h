// The shapes, gauges and calibration library: geometry values, the world
// calibration, and the interactive shape tree rooted in a world shape.
//
// Shapes form trees: each has at most one mother and any number of
// daughters, and its geometry lives in its mother's local coordinates. The
// root of every tree is a world shape, whose calibration takes world
// coordinates to the sensor. The library's own world shape, OrvaWorld, is
// made on first use; every new shape hangs from it until attached elsewhere.
#pragma once
#include <cstdint>

#include "Gdi.h"
#include "YGeometry.h"
#include "YROI.h"
#include "YWorld.h"

enum INS_SHAPE_TYPES : std::int32_t {
  INS_NO_SHAPE = 0,
  INS_SHAPE = 1,
  INS_POINT_SHAPE = 2,
  INS_LINE_SHAPE = 3,
  INS_CIRCLE_SHAPE = 4,
  INS_WEDGE_SHAPE = 5,
  INS_RECTANGLE_SHAPE = 6,
  INS_FRAME_SHAPE = 7,
  INS_WORLD_SHAPE = 8,
  INS_POINT_MEASURE = 9,
  INS_LINE_MEASURE = 10,
  INS_CIRCLE_MEASURE = 11,
  INS_RECTANGLE_MEASURE = 12,
  INS_BGA_BALL = 13,
  INS_BGA_ARRAY = 14,
  INS_BGA_COMPONENT = 15,
  INS_BGA = 16,
  INS_WEDGE_MEASURE = 17,
  INS_FIND = 18,
};

enum INS_HANDLES : std::int32_t {
  INS_HANDLE_NONE = 0,
  INS_HANDLE_ORIGIN = 1,
  INS_HANDLE_X_AXIS = 2,
  INS_HANDLE_Y_AXIS = 3,
  INS_HANDLE_CENTER = 4,
  INS_HANDLE_ORG = 5,
  INS_HANDLE_MID = 6,
  INS_HANDLE_END = 7,
  INS_HANDLE_TOLERANCE_0 = 16,
  INS_HANDLE_TOLERANCE_1 = 17,
};

enum Y_DRAGGING_MODES : std::int32_t {
  Y_DRAG_CENTERED = 0,
  Y_DRAG_BY_POINTS = 1,
};

enum INS_DRAWING_MODES : std::int32_t {
  INS_DRAW_NOMINAL = 0,
  INS_DRAW_MEASURED = 1,
  INS_DRAW_SAMPLED_TOLERANCES = 3,
  INS_DRAW_SAMPLED_POINTS = 4,
};

// Flag bits of a shape, also the masks of the behaviour filter.
enum INS_SHAPE_BEHAVIOR : std::uint32_t {
  INS_VISIBLE = 0x1,
  INS_SELECTED = 0x2,
  INS_SELECTABLE = 0x4,
  INS_DRAGABLE = 0x8,
  INS_ROTATABLE = 0x10,
  INS_RESIZABLE = 0x20,
  INS_AUTO_ARRANGE = 0x100,
  INS_LABELED = 0x200,
  INS_ACTIVE = 0x400,
  INS_FOUND = 0x800,
  INS_INSPECTED = 0x1000,
  INS_PASSED = 0x2000,
  INS_ALLOCATED = 0x20000000,
  INS_INDEXED = 0x40000000,
  INS_2D_ARRAY = 0x80000000,
};

class YWorldShape;
class YRectangleShape;
class YWedgeShape;

class YShape {
 public:
  YShape();
  virtual ~YShape();

  // The virtual operations, in this order (derived classes rely on it).
  virtual INS_SHAPE_TYPES GetType();
  virtual void Process(YROI<unsigned char>* roi, int recursive);
  virtual YWorld* CastToWorld();
  virtual YFrame* CastToFrame() = 0;
  virtual void Closest() = 0;               // body: every daughter's Closest
  virtual void HitTest(int recursive) = 0;  // body: daughters until one is hit
  virtual void Drag(int x, int y) = 0;
  virtual void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) = 0;  // body: every daughter
  virtual YShape* New() = 0;
  virtual void ArrangeDaughters() = 0;
  virtual unsigned GetSignature() = 0;
  // The class's file body on an open stdio stream: written when `save` is
  // non-zero, read otherwise. `version` is handed on to nested bodies;
  // `daughters` non-zero includes the subtree.
  virtual void Serialize(void* file, int save, unsigned version, int daughters);
  // The scratch object Load first reads a file into: an object of this
  // class. New() unless a class's New makes an object of another class.
  virtual YShape* NewForLoad() { return New(); }

  // Tree.
  YShape* GetMother() const { return m_pMother; }
  unsigned GetNumDaughters() const { return m_un32NumDaughters; }
  unsigned GetMaxIndex() const { return GetIndexed() ? m_un32MaxDaughters : m_un32NumDaughters; }
  unsigned GetDaughterIndex() const { return m_un32DaughterIndex; }
  YShape* GetDaughter(unsigned i);
  // A mother that is this shape or one of its descendants is refused (12004).
  void Attach(YShape* mother);
  void Detach();
  void AttachIndexed(YShape* mother, unsigned i);
  // Into cell (col, row) of a two-dimensionally indexed rectangle or wedge.
  void AttachIndexed(YRectangleShape* mother, unsigned col, unsigned row);
  void AttachIndexed(YWedgeShape* mother, unsigned col, unsigned row);
  void SetIndexed(unsigned slots);
  void DetachDaughters();
  void InvalidateWorld();
  void ValidateWorld();
  // The root of the tree when it is a world shape (null otherwise).
  YWorldShape* GetWorldShape();
  int IsWorld() { return GetType() == INS_WORLD_SHAPE; }
  static int GetPreserveOrder() { return m_bPreserveOrder; }
  static void SetPreserveOrder(int on) { m_bPreserveOrder = on; }

  // Flags.
  int GetVisible() const { return Flag(INS_VISIBLE); }
  int GetSelected() const { return Flag(INS_SELECTED); }
  int GetSelectable() const { return Flag(INS_SELECTABLE); }
  int GetDragable() const { return Flag(INS_DRAGABLE); }
  int GetRotatable() const { return Flag(INS_ROTATABLE); }
  int GetResizable() const { return Flag(INS_RESIZABLE); }
  int GetAutoArrange() const { return Flag(INS_AUTO_ARRANGE); }
  int GetLabeled() const { return Flag(INS_LABELED); }
  int GetActive() const { return Flag(INS_ACTIVE); }
  int GetFound() const { return Flag(INS_FOUND); }
  int GetInspected() const { return Flag(INS_INSPECTED); }
  int GetPassed() const { return Flag(INS_PASSED); }
  int GetAllocated() const { return Flag(INS_ALLOCATED); }
  int GetIndexed() const { return Flag(INS_INDEXED); }
  int Get2DArray() const { return Flag(INS_2D_ARRAY); }
  void SetVisible(int value, int recursive) { SetFlag(INS_VISIBLE, value, recursive); }
  void SetSelected(int value, int recursive) { SetFlag(INS_SELECTED, value, recursive); }
  void SetSelectable(int value, int recursive) { SetFlag(INS_SELECTABLE, value, recursive); }
  void SetDragable(int value, int recursive) { SetFlag(INS_DRAGABLE, value, recursive); }
  void SetRotatable(int value, int recursive) { SetFlag(INS_ROTATABLE, value, recursive); }
  void SetResizable(int value, int recursive) { SetFlag(INS_RESIZABLE, value, recursive); }
  void SetAllocated(int value, int recursive) { SetFlag(INS_ALLOCATED, value, recursive); }
  void SetActive(int value, int recursive) { SetFlag(INS_ACTIVE, value, recursive); }
  void SetAutoArrange(int value, int recursive) { SetFlag(INS_AUTO_ARRANGE, value, recursive); }
  void SetFound(int value, int recursive) { SetFlag(INS_FOUND, value, recursive); }
  void SetInspected(int value, int recursive) { SetFlag(INS_INSPECTED, value, recursive); }
  void SetPassed(int value, int recursive) { SetFlag(INS_PASSED, value, recursive); }
  void SetLabeled(int value, int recursive) { SetFlag(INS_LABELED, value, recursive); }
  unsigned GetFlags() const { return m_un32Flags; }
  Y_DRAGGING_MODES GetDraggingMode() const { return m_eDraggingMode; }
  void SetDraggingMode(Y_DRAGGING_MODES mode) { m_eDraggingMode = mode; }

  // Name: an owned copy; a null argument is ignored.
  const char* GetName() const { return m_pszName; }
  void SetName(const char* name);

  // Behaviour filter: a shape is filtered in when none of its flag bits in
  // use differs from the required value.
  static void EnableFilter(INS_SHAPE_BEHAVIOR mask, int value);
  static void DisableFilter(INS_SHAPE_BEHAVIOR mask);
  int FilteredIn() const;

  // Display: display pixel = floor((sensor + pan + 0.5) x zoom).
  static void SetZoom(float x, float y) { m_f32ZoomX = x, m_f32ZoomY = y != 0 ? y : x; }
  static void SetPan(float x, float y) { m_f32PanX = x, m_f32PanY = y; }
  static float GetZoomX() { return m_f32ZoomX; }
  static float GetZoomY() { return m_f32ZoomY; }
  static float GetPanX() { return m_f32PanX; }
  static float GetPanY() { return m_f32PanY; }

  // Interaction: SetCursor on a button press, then HitTest(1) or Closest()
  // of a root, then Drag of the hit shape while the button is held.
  static void SetCursor(int x, int y);
  static YShape* GetHitShape() { return m_pHitShape; }
  static INS_HANDLES GetHitHandle() { return m_eHitHandle; }
  static YShape* GetClosestShape() { return m_pClosestShape; }
  void Select(int x0, int y0, int x1, int y1, int recursive);

  // Coordinate chain: local -> world (frames) -> sensor (calibration) -> display.
  YPoint LocalToWorld(YPoint p);
  YLine LocalToWorld(const YLine& l);
  YCircle LocalToWorld(const YCircle& c);
  YPoint WorldToLocal(YPoint p);
  YPoint LocalToSensor(YPoint p);
  YPoint SensorToLocal(YPoint p);
  YPoint DisplayToLocal(int x, int y);
  void LocalToDisplay(YPoint p, int& x, int& y);
  void LocalToDisplay(const YLine& l, int& x0, int& y0, int& x1, int& y1);
  void LocalToDisplay(const YCircle& c, int& x0, int& y0, int& x1, int& y1);

  // Copies: New() copies appended to (or filling the slots of) a mother.
  void Clone(YShape* mother);
  void Clone(YShape* mother, unsigned n);
  // Makes the mother a cols x rows lattice and fills its cells with copies
  // (with `alternate` non-zero only the cells where col + row is even).
  void Clone(YRectangleShape* mother, unsigned cols, unsigned rows, int alternate);
  void Clone(YWedgeShape* mother, unsigned cols, unsigned rows, int alternate);

  // Shape files: header, type word, then the body. Load reads into this
  // existing shape, which must be of the file's class; a file that fails
  // leaves the shape as it was.
  void Save(const char* path, int daughters);
  void Load(const char* path, int daughters);

  // Diagnostic listing on standard output.
  void Dump(int recursive);

  // Restores every process-wide setting of the shape classes (interaction
  // state, zoom, pan, filter, preserve order, dump depth, label formats):
  // for tests and for applications that start a new session.
  static void ResetClassState();

  // Process-wide state.
  static int m_n32CursorX, m_n32CursorY;
  static YShape* m_pHitShape;
  static INS_HANDLES m_eHitHandle;
  static YShape* m_pClosestShape;
  static float m_f32BestDistance;
  static float m_f32ZoomX, m_f32ZoomY;
  static float m_f32PanX, m_f32PanY;
  static unsigned m_un32BehaviorFilterUse;
  static unsigned m_un32BehaviorFilterValue;
  static int m_bPreserveOrder;

 protected:
  // Copies the flag word and dragging mode only: the copy has no name, no
  // mother and no daughters (what New() starts from).
  YShape(const YShape& other);
  YShape& operator=(const YShape&) = delete;

  YShape* Copy(YShape* copy, int deep);
  // The shared part of every body; `slots` receives the slot count stored.
  void SerializeShared(void* file, int save, unsigned version, int daughters, unsigned* slots);
  void SetIndexedAs(unsigned slots, const char* trace);
  // The lattice forms for either lattice mother (defined beside them).
  template <class Lattice>
  void AttachToCell(Lattice* mother, unsigned col, unsigned row, const char* trace);
  template <class Lattice>
  void CloneIntoCells(Lattice* mother, unsigned cols, unsigned rows, int alternate, const char* trace);
  // The cursor in the mother's local coordinates (a shape without a mother:
  // the sensor point divided by its own scale).
  YPoint CursorInMother(int x, int y);
  // Links a new shape to OrvaWorld (end of its list).
  void LinkToWorld();
  void Link(YShape* mother, unsigned i);
  void Unlink();
  int Flag(std::uint32_t mask) const { return (m_un32Flags & mask) ? 1 : 0; }
  void SetFlag(std::uint32_t mask, int value, int recursive);
  // The mother's conversions (the shape's own when it has no mother).
  YShape* Frame() { return m_pMother ? m_pMother : this; }
  // Tests one handle at display (x, y) against the cursor; records a hit.
  bool TestHandle(int x, int y, INS_HANDLES handle);
  // Handles: 8 x 8 squares or circles with the stock black pen.
  static void DrawSquareHandle(HDC hdc, int x, int y);
  static void DrawCircleHandle(HDC hdc, int x, int y);
  void DrawLabel(HDC hdc, int x, int y, const char* format, const double* values, int count);
  // Arranging setters end with this.
  void Changed(bool arranging);
  bool IsAncestorOrSelf(const YShape* other) const;

  char* m_pszName = nullptr;
  std::uint32_t m_un32Flags = 0x445;
  Y_DRAGGING_MODES m_eDraggingMode = Y_DRAG_CENTERED;
  YShape* m_pMother = nullptr;
  std::uint32_t m_un32DaughterIndex = 0xFFFFFFFFu;
  YShape** m_ppDaughter = nullptr;
  std::uint32_t m_un32NumDaughters = 0;
  std::uint32_t m_un32MaxDaughters = 0;
  YShape* m_pWorldShape = nullptr;  // root of the tree; null: not validated

  static int m_n32DumpDepth;
};

// A marked position: a frame whose origin is the point.
class YPointShape : public YShape {
 public:
  YPointShape(float x = 0, float y = 0);
  ~YPointShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_POINT_SHAPE; }
  YFrame* CastToFrame() override { return &m_Frame; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  void ArrangeDaughters() override {}
  unsigned GetSignature() override;
  virtual void SetCenter(YPoint centre);

  const YFrame& GetFrame() const { return m_Frame; }
  // Label format: conversions for (name, centre x, centre y): %s first, then
  // floating conversions (f, e, g); %% for a percent sign.
  static void SetFormat(const char* format);
  static const char* GetFormat();
  static unsigned GetReferenceCount();

 protected:
  YPointShape(const YPointShape& other);
  YFrame m_Frame;
};

// A segment: a line value whose frame runs along it.
class YLineShape : public YShape {
 public:
  YLineShape(float x = 0, float y = 0, float length = 1, float angle = 0);
  ~YLineShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_LINE_SHAPE; }
  YFrame* CastToFrame() override { return &m_Line; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  void ArrangeDaughters() override;
  unsigned GetSignature() override;

  void Set(YPoint centre, float length, float angle);
  void Set(YPoint org, YPoint end);
  void SetLength(float length);
  // Centre, and the angle only when Rotatable; scale 1; arranges.
  void Set(YPoint centre, float angle);
  const YLine& GetLine() const { return m_Line; }

  // Conversions for (name, length, angle, centre x, centre y).
  static void SetFormat(const char* format);
  static const char* GetFormat();
  static unsigned GetReferenceCount();

 protected:
  YLineShape(const YLineShape& other);
  YLine m_Line;
};

// A circle or arc, with a mid and an end handle (angles in radians from the
// arc's start direction).
class YCircleShape : public YShape {
 public:
  YCircleShape(float x = 0, float y = 0, float diameter = 1, float angle = 0, int direct = 1);
  YCircleShape(YPoint centre, float diameter, float angle, float amplitude);
  YCircleShape(YPoint org, YPoint mid, YPoint end, int full);
  YCircleShape(YPoint centre, YPoint org, int direct);
  ~YCircleShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_CIRCLE_SHAPE; }
  YFrame* CastToFrame() override { return &m_Circle; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  void ArrangeDaughters() override;
  unsigned GetSignature() override;

  void Set(YPoint centre, float diameter, float angle, int direct);
  void Set(YPoint centre, YPoint org, int direct);
  void Set(YPoint centre, float diameter, float angle, float amplitude);
  void Set(YPoint org, YPoint mid, YPoint end, int full);
  void SetIndexed(unsigned slots);
  const YCircle& GetCircle() const { return m_Circle; }
  float GetMidHandleAngle() const { return m_f32MidAngle; }
  float GetEndHandleAngle() const { return m_f32EndAngle; }
  YPoint GetMidHandle() const;
  YPoint GetEndHandle() const;

  // Conversions for (name, diameter, amplitude, angle, centre x, centre y).
  static void SetFormat(const char* format);
  static const char* GetFormat();
  static unsigned GetReferenceCount();

 protected:
  YCircleShape(const YCircleShape& other);
  void PlaceHandles();
  YCircle m_Circle;
  float m_f32MidAngle = 3.1415927f;
  float m_f32EndAngle = 6.2831855f;
};

// A local coordinate system drawn as two axes.
class YFrameShape : public YShape {
 public:
  YFrameShape(float x = 0, float y = 0, float angle = 0, float scale = 1, float sizeX = 64, float sizeY = 64,
              int unlinked = 0);
  ~YFrameShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_FRAME_SHAPE; }
  YFrame* CastToFrame() override { return &m_Frame; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  void ArrangeDaughters() override {}
  unsigned GetSignature() override;

  void SetAxis(YPoint centre, float angle, float scale, float sizeX, float sizeY);
  void Set(YPoint centre, float angle, float scale);
  void SetAngle(float angle);
  void SetScale(float scale);
  void SetCenter(YPoint centre);
  void SetCenter(float x, float y) { SetCenter(YPoint(x, y)); }
  void SetSize(float x, float y);
  float GetSizeX() const { return m_f32SizeX; }
  float GetSizeY() const { return m_f32SizeY; }
  const YFrame& GetFrame() const { return m_Frame; }
  // Crosses at the (nx + 1) x (ny + 1) points of a grid in local coordinates;
  // nx and ny of 0 draw nothing.
  void DrawCrossGrid(HDC hdc, float x0, float x1, float y0, float y1, unsigned nx, unsigned ny);

  // Conversions for (name, angle, scale x 100, centre x, centre y).
  static void SetFormat(const char* format);
  static const char* GetFormat();
  static unsigned GetReferenceCount();

 protected:
  YFrameShape(const YFrameShape& other);
  YFrame m_Frame;
  float m_f32SizeX = 64, m_f32SizeY = 64;
};

// A rectangle whose daughters may sit on a column-by-row lattice of it.
class YRectangleShape : public YShape {
 public:
  YRectangleShape(float centerX = 0, float centerY = 0, float sizeX = 1, float sizeY = 1, float angle = 0);
  YRectangleShape(YPoint corner1, YPoint corner2);
  YRectangleShape(YPoint p0, YPoint p1, YPoint p2);
  ~YRectangleShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_RECTANGLE_SHAPE; }
  YFrame* CastToFrame() override { return &m_Rectangle; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void ArrangeDaughters() override;
  unsigned GetSignature() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  void Set(YPoint centre, float sizeX, float sizeY, float angle);
  void Set(YPoint corner1, YPoint corner2);
  void Set(YPoint p0, YPoint p1, YPoint p2);
  void SetSize(float sizeX, float sizeY);
  const YRectangle& GetRectangle() const { return m_Rectangle; }

  // Column-major cells: (col, row) is slot col x rows + row.
  void SetIndexed(unsigned cols, unsigned rows);
  unsigned GetDaughterIndex(unsigned col, unsigned row);
  YShape* GetDaughter(unsigned col, unsigned row) { return YShape::GetDaughter(GetDaughterIndex(col, row)); }
  YShape* GetDaughter(unsigned i) { return YShape::GetDaughter(i); }
  void SetDaughter(unsigned, unsigned, YShape*) {}
  unsigned GetNumCols() const { return m_un32NumRows ? GetMaxIndex() / m_un32NumRows : 0; }
  unsigned GetNumRows() const { return m_un32NumRows; }

  // The mask of `roi` becomes the rectangle's inside (sensor pixels).
  void SetupMask(YROI<unsigned char>* roi);
  void SetupMask(YROI<YC24>* roi);

  // Conversions for (name, size x, size y, angle, centre x, centre y).
  static void SetFormat(const char* format);
  static const char* GetFormat();
  static unsigned GetReferenceCount();

 protected:
  YRectangleShape(const YRectangleShape& other);
  YRectangle m_Rectangle;
  std::uint32_t m_un32NumRows = 0;
};

// An annular sector whose daughters may sit on a polar lattice of it.
class YWedgeShape : public YShape {
 public:
  YWedgeShape(float centerX = 0, float centerY = 0, float diameter = 1, float breadth = 0, float orgAngle = 0,
              int direct = 1);
  YWedgeShape(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude);
  YWedgeShape(YPoint p0, YPoint p1, YPoint p2, float breadth, int full);
  YWedgeShape(YPoint centre, YPoint org, float breadth, int direct);
  ~YWedgeShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_WEDGE_SHAPE; }
  YFrame* CastToFrame() override { return &m_Wedge; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int x, int y) override;
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void ArrangeDaughters() override;
  unsigned GetSignature() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;

  void Set(YPoint centre, float diameter, float breadth, float orgAngle, int direct);
  void Set(YPoint centre, YPoint org, float breadth, int direct);
  void Set(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude);
  void Set(YPoint p0, YPoint p1, YPoint p2, float breadth, int full);
  const YWedge& GetWedge() const { return m_Wedge; }
  float GetMidHandleAngle() const { return m_f32MidAngle; }
  float GetEndHandleAngle() const { return m_f32EndAngle; }

  void SetIndexed(unsigned cols, unsigned rows);
  unsigned GetDaughterIndex(unsigned col, unsigned row);
  YShape* GetDaughter(unsigned col, unsigned row) { return YShape::GetDaughter(GetDaughterIndex(col, row)); }
  YShape* GetDaughter(unsigned i) { return YShape::GetDaughter(i); }
  void SetDaughter(unsigned, unsigned, YShape*) {}

  void SetupMask(YROI<unsigned char>* roi);

  // Conversions for (name, inner diameter, outer diameter, amplitude,
  // origin angle, centre x, centre y).
  static void SetFormat(const char* format);
  static const char* GetFormat();
  static unsigned GetReferenceCount();

 protected:
  YWedgeShape(const YWedgeShape& other);
  void SetHandles(float mid, float end) { m_f32MidAngle = mid, m_f32EndAngle = end; }
  YPoint GetOrgHandle() const { return HandleAt(0, true); }
  YPoint GetMidHandle() const { return HandleAt(m_f32MidAngle, true); }
  YPoint GetEndHandle() const { return HandleAt(m_f32EndAngle, true); }
  YPoint GetCoOrgHandle() const { return HandleAt(0, false); }
  YPoint GetCoMidHandle() const { return HandleAt(m_f32MidAngle, false); }
  YPoint GetCoEndHandle() const { return HandleAt(m_f32EndAngle, false); }
  YPoint HandleAt(float angle, bool outer) const;
  YWedge m_Wedge;
  float m_f32MidAngle = 3.1415927f;
  float m_f32EndAngle = 6.2831855f;
  std::uint32_t m_un32NumRows = 0;
};

// The root of a shape tree: a shape that is also a world calibration.
class YWorldShape : public YWorld, public YShape {
 public:
  // The six values are accepted for compatibility and have no effect.
  YWorldShape(float = 0, float = 0, float = 0, float = 1, float = 64, float = 64);
  ~YWorldShape() override;
  INS_SHAPE_TYPES GetType() override { return INS_WORLD_SHAPE; }
  YWorld* CastToWorld() override { return this; }
  YFrame* CastToFrame() override { return this; }
  void Closest() override;
  void HitTest(int recursive) override;
  void Drag(int, int) override {}
  void Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) override;
  YShape* New() override;
  void Serialize(void* file, int save, unsigned version, int daughters) override;
  void ArrangeDaughters() override {}
  unsigned GetSignature() override;

  void SetSize(float sx, float sy);
  float GetSizeX() const { return m_f32SizeX; }
  float GetSizeY() const { return m_f32SizeY; }
  // The neighbour links of the calibration grid from the selected landmark
  // (the placed flags are left as the grid walk set them).
  void DrawGrid(HDC hdc);
  void DrawLandmarks(HDC hdc);
  void DrawCrossGrid(HDC hdc, float x0, float x1, float y0, float y1, unsigned nx, unsigned ny);
  void HitLandmark();
  unsigned GetHitLandmark() const { return static_cast<unsigned>(m_n32HitLandmark); }
  void DragLandmark(int x, int y);

 protected:
  YWorldShape(const YWorldShape& other);
  float m_f32SizeX = 0, m_f32SizeY = 0;
  std::int32_t m_n32HitLandmark = -1;
};

// The library's world shape, made on first use and destroyed at exit after
// every shape made before it was first used. Shapes still hanging from it
// at exit are let go (their mother becomes null), never deleted unless the
// library allocated them.
YWorldShape& YOrvaWorld();
// Null once the library's world shape has been destroyed at exit.
YWorldShape* YOrvaWorldIfAlive();
#define OrvaWorld (YOrvaWorld())
#include "YGauge.h"
#include "YBGAShape.h"
