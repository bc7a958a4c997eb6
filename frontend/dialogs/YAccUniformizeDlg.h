// The Uniformize dialog: corrects the uneven lighting of a grey source
// against a light reference (the lighting of a uniform white target) or a
// light and a dark reference, into a destination, and records the call.
#pragma once
#include "dialogs/YAccSourceImageDlg.h"

namespace lumarix::frontend {

class YAccUniformizeDlg : public YAccSourceImageDlg {
 public:
  enum : ui::CtrlId {
    kLightThumb = 1291,
    kLightList = 1438,
    kLightNew = 1287,
    kLightOpen = 1288,
    kLightPrev = 1289,
    kLightNext = 1290,
    kLightLoadPrev = 2163,
    kLightLoadNext = 2164,
    kLightLevel = 1594,
    kDarkThumb = 1296,
    kDarkList = 1439,
    kDarkNew = 1292,
    kDarkOpen = 1293,
    kDarkPrev = 1294,
    kDarkNext = 1295,
    kDarkLoadPrev = 2165,
    kDarkLoadNext = 2166,
    kDarkLevel = 1017,
    kTwoReferences = 2168,
    kDestThumb = 1301,
    kDestList = 2167,
    kDestNew = 1297,
    kDestOpen = 1298,
    kDestPrev = 1299,
    kDestNext = 1300,
    kSameAsSource = 1345,
  };

  explicit YAccUniformizeDlg(YAccApp& app);

  ImageChoice& Light() { return m_Light; }
  ImageChoice& Dark() { return m_Dark; }
  // Puts a document into the light, dark or destination slot as its list does.
  void ChooseLight(YAccImgDoc* doc) { SetSlot(*m_LightSlot, doc, nullptr); }
  void ChooseDark(YAccImgDoc* doc) { SetSlot(*m_DarkSlot, doc, nullptr); }
  void ChooseDest(YAccImgDoc* doc) { SetSlot(*m_DestSlot, doc, nullptr); }
  bool SameAsSource() const { return m_Follow; }

  void Execute() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;

 protected:
  void OnInitDialog() override;

 private:
  void FollowSource();
  void OnSameAsSource();
  void OnTwoReferences();
  bool TwoReferences() { return Ctrl(kTwoReferences).Check() != 0; }

  ImageChoice m_Light, m_Dark;
  ImageSlot* m_LightSlot = nullptr;
  ImageSlot* m_DarkSlot = nullptr;
  ImageSlot* m_DestSlot = nullptr;
  bool m_Follow = false;
};

}  // namespace lumarix::frontend
