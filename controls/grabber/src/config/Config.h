// YConfigQuenta: the boards of the computer and the board-level functions
// of the Max boards (watchdog, serial line, time-outs, alarm, I/O lines).
#pragma once
#include <array>
#include <string>

#include "module/Driver.h"
#include "module/Module.h"

namespace lumarix::grabber {

class Config : public com::DispatchObject {
 public:
  Config();
  ~Config() override;
  com::HRESULT Construct();
  const com::DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kGrabberModuleTag; }
  const void* ClassTag() const override { return &kConfigClassId; }

 protected:
  void* QueryExtra(const com::IID& iid) override;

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
