// CYDisplay: the display control. Updates store the frame's description
// under the control's lock and ask for a repaint; drawing reads it under the
// same lock, so an update and a repaint never interleave.
#pragma once
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "Persist.h"
#include "YDisplay.h"

namespace lumarix::display {

extern const int kDisplayModuleTag;

class Display : public com::DispatchObject,
                public IYDisplayCallBack,
                public IDisplayView,
                public com::StatePersistence,
                public com::IPersistPropertyBag,
                public com::ICategorizeProperties {
 public:
  Display();

  com::HRESULT QueryInterface(const com::IID& iid, void** out) override { return ObjectBase::QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return ObjectBase::AddRef(); }
  std::uint32_t Release() override { return ObjectBase::Release(); }
  const com::DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kDisplayModuleTag; }
  const void* ClassTag() const override { return &kDisplayModuleTag; }

  // IYDisplayCallBack
  com::HRESULT UpdateImage(std::int32_t size, const std::uint8_t* buffer, std::int32_t colorFormat, std::int32_t sizeX,
                           std::int32_t sizeY) override;
  com::HRESULT UpdateImageEx(std::int32_t size, const std::uint8_t* buffer, std::int32_t colorFormat,
                             std::int32_t sizeX, std::int32_t sizeY, const std::int32_t* palette) override;
  com::HRESULT UpdateImageShared(std::shared_ptr<const void> owner, std::int32_t size, const std::uint8_t* buffer,
                                 std::int32_t colorFormat, std::int32_t sizeX, std::int32_t sizeY) override;

  // IDisplayView
  void SetSite(IDisplaySite* site) override { site_ = site; }
  void Draw(HDC dc, const RECT& bounds) override;
  com::HRESULT Save(std::vector<std::uint8_t>& stream) override;
  com::HRESULT Load(const std::vector<std::uint8_t>& stream) override;
  bool Modified() const override { return modified_; }

  // The container's persistence: the stream form above, in a stream or in a
  // storage's "Contents", and the property bag's "AutoSizePicture" (a
  // VT_BOOL, or any value that converts to one).
  using com::StatePersistence::InitNew;
  using com::StatePersistence::Load;
  using com::StatePersistence::Save;
  com::HRESULT InitNew() override;
  com::HRESULT Load(com::Stream* stream) override;
  com::HRESULT Load(com::IPropertyBag* bag) override;
  com::HRESULT Save(com::IPropertyBag* bag, bool clearDirty, bool saveAll) override;

  // Property categories: AutoSize files under appearance.
  com::HRESULT MapPropertyToCategory(com::DISPID id, std::int32_t* category) override;
  com::HRESULT GetCategoryName(std::int32_t category, std::uint32_t lcid, com::Bstr* name) override;

 protected:
  void* QueryExtra(const com::IID& iid) override;
  com::HRESULT SaveState(std::vector<std::uint8_t>& bytes) override { return Save(bytes); }
  com::HRESULT LoadState(const std::vector<std::uint8_t>& bytes) override { return Load(bytes); }
  // Described by the registered type library, as a host sees it.
  unsigned TypeInfoCount() const override { return 1; }
  com::HRESULT LoadTypeInfo(com::ITypeInfo** out) override;

 private:
  // A colour-table header: the 40-byte info header and 256 entries.
  struct TableHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  };
  com::HRESULT Store(std::shared_ptr<const void> owner, std::int32_t size, const std::uint8_t* buffer,
                     std::int32_t colorFormat, std::int32_t sizeX, std::int32_t sizeY, const std::int32_t* palette);
  void Repaint();
  void DrawBars(HDC dc, const RECT& bounds);

  com::DispatchMap map_;
  IDisplaySite* site_ = nullptr;
  bool autoSize_ = false;

  std::mutex lock_;  // guards everything below
  const std::uint8_t* buffer_ = nullptr;
  std::shared_ptr<const void> owner_;
  std::int32_t format_ = 0, width_ = 0, height_ = 0, size_ = 0;
  bool callerPalette_ = false;
  TableHeader grey_{}, palette_{};
  BITMAPINFO colour_{};
};

}  // namespace lumarix::display
