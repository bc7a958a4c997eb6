// YConfigQuenta: the boards of the computer and the board-level functions
// of the Max boards (watchdog, serial line, time-outs, alarm, I/O lines).
#pragma once
#include <array>
#include <string>

#include "Persist.h"
#include "module/Driver.h"
#include "module/Module.h"

namespace lumarix::grabber {

class Config : public com::DispatchObject,
               public IDesignView,
               public com::IPersistStreamInit,
               public com::IPersistStorage {
 public:
  Config();
  ~Config() override;
  com::HRESULT Construct();
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override { return ObjectBase::QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return ObjectBase::AddRef(); }
  std::uint32_t Release() override { return ObjectBase::Release(); }
  const com::DispatchMap& Map() const override { return map_; }
  // The map's call, with the class's name as the source of its errors.
  com::HRESULT Invoke(com::DISPID id, const com::IID& iid, std::uint32_t lcid, std::uint16_t flags,
                      com::DISPPARAMS* params, com::Variant* result, com::EXCEPINFO* excep, unsigned* argErr) override {
    const com::HRESULT hr = DispatchObject::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
    SetErrorSource(hr, excep, "YQuentaACL.YConfigQuenta.1");
    return hr;
  }

  // IDesignView: the toolbox picture.
  void Draw(HDC dc, const RECT& bounds) override { DrawDesignBitmap(kConfigBitmap, dc, bounds); }
  void NaturalExtent(int* cx, int* cy) override { DesignExtent(kConfigBitmap, cx, cy); }

  // Persistence of a control without settings: the stream form is the
  // version alone (0x300; a newer one is refused), in a stream or in a
  // storage's "Contents".
  com::HRESULT InitNew() override { return com::S_OK; }
  com::HRESULT Load(com::Stream* stream) override;
  com::HRESULT Save(com::Stream* stream, bool clearDirty) override;
  com::HRESULT IsDirty() override { return com::S_FALSE; }
  com::HRESULT InitNew(com::Storage* storage) override { return storage ? com::S_OK : com::E_POINTER; }
  com::HRESULT Load(com::Storage* storage) override;
  com::HRESULT Save(com::Storage* storage, bool sameAsLoad) override;
  const void* ModuleTag() const override { return &kGrabberModuleTag; }
  const void* ClassTag() const override { return &kConfigClassId; }

 protected:
  void* QueryExtra(const com::IID& iid) override;
  unsigned TypeInfoCount() const override { return 1; }
  com::HRESULT LoadTypeInfo(com::ITypeInfo** out) override { return LoadModuleTypeInfo(kConfigInterfaceId, out); }

 private:
  struct Boards {
    bool ok = false;
    std::int32_t count = 0;
    std::int32_t words[10 * kPolycapBoardInfoWords] = {};
    const std::int32_t* Record(std::int32_t i) const { return words + i * kPolycapBoardInfoWords; }
  };
  Boards ReadBoards() const;
  // The record of a board, or a failure with the given texts.
  const std::int32_t* Record(const Boards& b, std::int32_t index, const char* readText, const char* indexText) const;
  bool IsMaxBoard(std::int32_t index) const;
  void RequireMax(std::int32_t index) const;
  bool EnsureBoardChannel(std::int32_t index);
  std::int32_t GetParam(std::int32_t index, std::int32_t id, const char* text) const;
  void SetParam(std::int32_t index, std::int32_t id, std::int32_t value, const char* text) const;
  void BuildMap();

  com::DispatchMap map_;
  std::array<std::uint32_t, 10> channels_{};
  bool bound_ = false;
};

}  // namespace lumarix::grabber
