// What each tool shows over the image views of one image document: its
// switches and options, kept per document (two images can show different
// tools at once). The view reads them through the document's display
// getters when it draws through the tool's interface
// (docs/YAccImgViewTools.h).
//
// Every overlay turns itself off when another tool's overlay replaces it
// (ImageOverlay::TurnOff); what outlives that is the overlay's own business
// and stays in TurnOff. ClearDisplayModes walks ImageOverlays::All(); the
// document itself keeps only its own displays (region tree, 3D view).
#pragma once
#include <array>
#include <cstdint>

#include "YBaseImage.h"
#include "shell/ToolWindows.h"

namespace lumarix::frontend {

class ImageOverlay {
 public:
  virtual ~ImageOverlay() = default;
  // Another tool's overlay takes the image: off, keeping only what
  // outlives that.
  virtual void TurnOff() = 0;

 protected:
  ImageOverlay() = default;
  ImageOverlay(const ImageOverlay&) = default;
  ImageOverlay& operator=(const ImageOverlay&) = default;
};

// The blob tool: the objects of a borrowed coded image (set by the
// coded-image document; both pointers opaque here) and the nine drawing
// options, which outlive a clearing.
struct BlobOverlay final : ImageOverlay {
  enum Option {
    kDrawObjects,
    kDrawEllipse,
    kDrawFeretBox,
    kDrawCentroid,
    kDrawLimitRect,
    kDrawLimit45Rect,
    kDrawLimit22Rect,
    kDrawLimit68Rect,
    kDrawGravityCenter,
    kOptionCount
  };
  int objects = 0;
  std::array<int, kOptionCount> options{};
  void* codedImage = nullptr;
  void* codedImageDoc = nullptr;
  void TurnOff() override { objects = 0; }
};

// An overlay with one switch and nothing that outlives a clearing.
struct SwitchOverlay final : ImageOverlay {
  int on = 0;
  void TurnOff() override { on = 0; }
};

// The projection dialog's profile of sums.
using ProjectionOverlay = SwitchOverlay;

// The pattern matcher: its positions; the don't-care areas stay shown.
struct MatchOverlay final : ImageOverlay {
  int positions = 0, dontCare = 0;
  void TurnOff() override { positions = 0; }
};

// The geometric finder: its instances and don't-care areas both stay shown.
struct FindOverlay final : ImageOverlay {
  int instances = 0, dontCare = 0;
  void TurnOff() override {}
};

// The contour dialog: the extracted path and the start-point mode.
struct ContourOverlay final : ImageOverlay {
  int path = 0, mode = 0;
  void TurnOff() override { path = mode = 0; }
};

// The point, line and circle measurement tools (by KindIndex): shown, the
// probes interactive, which tool indices are attached and the drag in
// progress (kind 6 point, 7 line, 8 circle; index -1: none). Attachments
// and the drag outlive a clearing.
struct MeasureOverlay final : ImageOverlay {
  static constexpr int kMaxTools = 100;
  struct Drag {
    int inProgress = 0;
    int kind = 0;
    std::int16_t point = -1, line = -1, circle = -1;
  };
  std::array<int, kMeasureKindCount> shown{}, interactive{1, 1, 1};
  std::array<std::array<bool, kMaxTools>, kMeasureKindCount> attached{};
  Drag drag;
  void TurnOff() override {
    shown.fill(0);
    interactive.fill(0);
  }
};

// The profile dialog's line and its end-point editing.
struct ProfileOverlay final : ImageOverlay {
  int line = 0, edit = 0;
  void TurnOff() override { line = edit = 0; }
};

// Region editing in the view: editing, the highlighted region and the
// pending new region (the region tree itself is the document's).
struct RoiEditOverlay final : ImageOverlay {
  int edit = 0, highlight = 0, newRegion = 0;
  void TurnOff() override { edit = highlight = newRegion = 0; }
};

// The character-recognition tools: learning, segmentation and characters
// of the tool at `toolIndex` (-1: none).
struct OcrOverlay final : ImageOverlay {
  int learn = 0, segmentation = 0, chars = 0, toolIndex = -1;
  void TurnOff() override {
    learn = segmentation = chars = 0;
    toolIndex = -1;
  }
};

// An operation's result shown in place of the image, grey or colour. The
// borrowed images stay; only the switches turn off.
struct PreviewOverlay final : ImageOverlay {
  int grey = 0, colour = 0;
  YImageBW8* greyImage = nullptr;
  YImageC24* colourImage = nullptr;
  void TurnOff() override { grey = colour = 0; }
};

// The scale-and-rotate dialog: its preview and the destination centre.
struct ScaleRotateOverlay final : ImageOverlay {
  int preview = 0, dstCentre = 0;
  void TurnOff() override { preview = dstCentre = 0; }
};

// The character-verification tool's model.
using OcvOverlay = SwitchOverlay;

// The matrix-code tool's corners and code.
using MatrixCodeOverlay = SwitchOverlay;

// The grey and colour threshold displays; the grey one's above and below
// styles outlive a clearing.
struct ThresholdOverlay final : ImageOverlay {
  int grey = 0, colour = 0;
  int aboveStyle = 0, belowStyle = 3;
  void TurnOff() override { grey = colour = 0; }
};

// The Register dialog: its pivots and its preview.
struct RegisterOverlay final : ImageOverlay {
  int pivots = 0, preview = 0;
  void TurnOff() override { pivots = preview = 0; }
};

// The Ring Warp dialog's ring.
using RingWarpOverlay = SwitchOverlay;

// The BGA tool: world, inspection and its two options, ball blobs, and the
// calibration dots, which outlive a clearing.
struct BgaOverlay final : ImageOverlay {
  int world = 0, inspect = 0, option1 = 0, option2 = 0, blobs = 0, calibDots = 0;
  void TurnOff() override { world = inspect = option1 = option2 = blobs = 0; }
};

// One document's overlays, one per tool.
struct ImageOverlays {
  BlobOverlay blobs;
  ProjectionOverlay projection;
  MatchOverlay match;
  FindOverlay find;
  ContourOverlay contour;
  MeasureOverlay measure;
  ProfileOverlay profile;
  RoiEditOverlay roiEdit;
  OcrOverlay ocr;
  PreviewOverlay preview;
  ScaleRotateOverlay scaleRotate;
  OcvOverlay ocv;
  MatrixCodeOverlay matrixCode;
  ThresholdOverlay threshold;
  RegisterOverlay registration;
  RingWarpOverlay ringWarp;
  BgaOverlay bga;

  std::array<ImageOverlay*, 17> All() {
    return {&blobs,   &projection,  &match, &find,       &contour,   &measure,      &profile,  &roiEdit, &ocr,
            &preview, &scaleRotate, &ocv,   &matrixCode, &threshold, &registration, &ringWarp, &bga};
  }
};

}  // namespace lumarix::frontend
