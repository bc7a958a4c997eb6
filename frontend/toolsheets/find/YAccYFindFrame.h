// The geometric-finder tool: one YFind learnt from a grey image or region
// (don't-care areas become a separate 255/0 mask), saved and loaded as a
// model file, and searched for in grey images, again by itself whenever a
// learnt finder's source image changes. Pages: Learning, Finding, Results,
// Don't Care Areas.
#pragma once
#include <memory>
#include <string>

#include "YFind.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccYFindFrame;

namespace findctl {
constexpr ui::CtrlId kLoadPrevious = 2161, kLoadNext = 2162, kLoad = 2265, kSaveAs = 2266, kFileName = 2267;
constexpr ui::CtrlId kMaxInstances = 2239, kMinScore = 2241, kAngleBias = 2249, kAngleTolerance = 2255,
                     kScaleBias = 2250, kScaleTolerance = 2256, kContrast = 2247, kInterpolate = 2246,
                     kDrawEdges = 2248, kAngleLabel = 2270;
constexpr ui::CtrlId kResults = 2268;
constexpr ui::CtrlId kUndo = 2271;
}  // namespace findctl

// The image selector's two file buttons (a document's file list).
void UpdateFileButtons(ui::Form& page, YAccImgDoc* doc);

class YAccYFindLearnPage : public YAccToolPage {
 public:
  YAccYFindLearnPage(YAccApp& app, YAccYFindFrame& frame);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnSetActive() override;
  bool OnKillActive() override;

  void Learn();
  void LoadModel();
  void SaveModelAs();

 protected:
  void InitPage() override;
  void Execute() override { Learn(); }
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  YAccYFindFrame& m_Frame;
};

class YAccYFindFindPage : public YAccToolPage {
 public:
  YAccYFindFindPage(YAccApp& app, YAccYFindFrame& frame);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateAngleUnitLabel() override;
  // Every field written from the finder's values.
  void ReloadFromFinder();
  void EnableSelector();
  bool DrawEdges();
  // Runs the search as the button does.
  void Find() { Execute(); }

 protected:
  void InitPage() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  enum Param { kMax, kScore, kAngBias, kAngTol, kScBias, kScTol, kContrastP, kInterp, kParamCount };
  void OnField(ui::CtrlId id, Param p);

  YAccYFindFrame& m_Frame;
  bool m_Changed[kParamCount] = {};
  bool m_Reloading = false;
};

class YAccYFindResultPage : public YAccToolPage {
 public:
  YAccYFindResultPage(YAccApp& app, YAccYFindFrame& frame);
  void Refill();
  void UpdateAngleUnitLabel() override;
  int SelectedRow();

 protected:
  void InitPage() override;

 private:
  void BuildColumns();
  YAccYFindFrame& m_Frame;
};

class YAccYFindDontCare : public YAccToolPage {
 public:
  YAccYFindDontCare(YAccApp& app, YAccYFindFrame& frame);
  void OnSetActive() override;
  bool OnKillActive() override;
  void CheckAreas();

 protected:
  void InitPage() override;
  void Execute() override;

 private:
  YAccYFindFrame& m_Frame;
};

class YAccYFindFrame : public YAccToolFrame, public DontCareToolFrame, public FindToolFrame {
 public:
  explicit YAccYFindFrame(YAccApp& app);

  void RecordDeclaration() override;
  // Any image document modified: the areas are emptied.
  void RedrawThumbnails(const YAccImgDoc* modified) override;

  YAccYFindLearnPage* LearnPage() { return PageAs<YAccYFindLearnPage>(0); }
  YAccYFindFindPage* FindPage() { return PageAs<YAccYFindFindPage>(1); }
  YAccYFindResultPage* ResultPage() { return PageAs<YAccYFindResultPage>(2); }
  YAccYFindDontCare* DontCarePage() { return PageAs<YAccYFindDontCare>(3); }

  YFind& Tool() { return m_Find; }

  int DrawingState() override { return areaMode; }
  std::vector<DontCareArea>& Areas() override { return dontCareAreas; }
  YFind* Finder() override { return &m_Find; }
  int DrawBox() override;
  int SelectedInstance() override;

 protected:
  std::vector<PageSpec> MakePages() override;
  std::string SaveQuestion() const override { return "Save the YFind model ?"; }
  void SaveModel() override;
  void OnClosed() override;
  void OnActivated() override;
  YAccImgDoc* AreaDocument() override;

 private:
  YFind m_Find;
};

void RegisterFindTool(YAccApp& app);

}  // namespace lumarix::frontend
