// A stand-in for the outside grab program: it serves a namespace, creates
// the objects of up to nine sources (command and acknowledge events, a
// control block and an image block) and answers grab commands from a
// thread of its own, as it is told to.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sys.h"

namespace lumarix::frontend::testing {

struct FakeBoard {
  std::int32_t width = 64, height = 48;
  std::int32_t version = 2;
  std::int32_t boardType = 3;
  std::int32_t pixelFormat = 2;  // read only when version > 2
  std::int16_t firstSource = 0, secondSource = 0;
};

class FakeOrvaGrab {
 public:
  enum class Answer { Ok, Fail, Silent };

  explicit FakeOrvaGrab(std::string ns);
  ~FakeOrvaGrab();
  FakeOrvaGrab(const FakeOrvaGrab&) = delete;
  FakeOrvaGrab& operator=(const FakeOrvaGrab&) = delete;

  bool Serving() const { return m_Serving; }
  // Creates and publishes slot i. The image block holds `imageBytes`
  // (0: exactly the rows of the board's image at the library's pitch), the
  // control block `controlBytes`.
  bool OpenSlot(int i, const FakeBoard& board, std::size_t imageBytes = 0, std::size_t controlBytes = 40);
  // Withdraws slot i and lets go of its objects.
  void CloseSlot(int i);
  bool IsOpen(int i) const;
  // The bytes of the blocks (null when the slot is closed).
  std::uint8_t* ControlBlock(int i);
  std::uint8_t* ImageBlock(int i);
  std::size_t ImageBlockSize(int i) const;
  // How the next grab commands of slot i are answered: status 1, status 0,
  // or never.
  void SetAnswer(int i, Answer answer);
  // Withdraws the two event names of slot i only (its blocks stay).
  void WithdrawEvents(int i);
  int Commands(int i) const { return m_Commands[static_cast<std::size_t>(i)].load(); }
  // Fills the image block with a pattern that changes with `seed`.
  void FillPattern(int i, int seed);

 private:
  struct Slot {
    sys::HANDLE command = sys::kNullHandle, acknowledge = sys::kNullHandle;
    sys::HANDLE control = sys::kNullHandle, image = sys::kNullHandle;
    std::uint8_t* controlView = nullptr;
    std::uint8_t* imageView = nullptr;
    std::size_t controlSize = 0, imageSize = 0;
    Answer answer = Answer::Ok;
  };
  void Respond();
  void Release(Slot& s);

  std::string m_Namespace;
  bool m_Serving = false;
  mutable std::mutex m_Lock;
  std::array<Slot, 9> m_Slots;
  std::array<std::atomic<int>, 9> m_Commands{};
  std::atomic<bool> m_Stop{false};
  std::thread m_Responder;
};

}  // namespace lumarix::frontend::testing
