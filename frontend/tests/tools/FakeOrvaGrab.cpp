/*
 * Plays the grab program's side of a shared-memory protocol for up to nine slots. OpenSlot creates
 * a slot's events and mapped blocks, fills the control header and publishes the names; a client
 * then sets the command event, and the Respond thread writes a status and sets the acknowledge
 * event. One mutex guards the slot table between that thread and the test's calls, and a slot
 * counts as open while its command handle is non-null.
 */
#include "FakeOrvaGrab.h"

#include <cstdio>
#include <cstring>

namespace lumarix::frontend::testing {
namespace {

std::string Name(const char* prefix, int i) { return prefix + std::to_string(i); }

void Put32(std::uint8_t* p, std::int32_t v) {
  // Going through unsigned keeps the shifts well defined for negative values. The low byte comes
  // first: 64 is stored as 64, 0, 0, 0.
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(u >> (8 * k));
}

std::int32_t Get32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

FakeOrvaGrab::FakeOrvaGrab(std::string ns) : m_Namespace(std::move(ns)) {
  m_Serving = sys::ServeNamespace(m_Namespace);
  m_Responder = std::thread([this] { Respond(); });
}

FakeOrvaGrab::~FakeOrvaGrab() {
  // The thread uses the slots and the mutex, so it has to be joined before any member is
  // destroyed.
  m_Stop = true;
  m_Responder.join();
  for (int i = 0; i < 9; ++i) CloseSlot(i);
  sys::StopNamespace(m_Namespace);
}

bool FakeOrvaGrab::OpenSlot(int i, const FakeBoard& b, std::size_t imageBytes, std::size_t controlBytes) {
  // Has to come before the lock is taken: CloseSlot locks the same non-recursive mutex.
  CloseSlot(i);
  std::lock_guard lock(m_Lock);
  Slot& s = m_Slots[static_cast<std::size_t>(i)];
  const int bytesPerPixel = b.version > 2 && b.pixelFormat == 13 ? 3 : 1;
  // Rows are padded to a multiple of 4 bytes: a width of 45 at one byte per pixel gives (360 + 31)
  // / 32 * 4 = 48.
  const std::int64_t pitch = (std::int64_t{b.width} * bytesPerPixel * 8 + 31) / 32 * 4;
  if (imageBytes == 0) imageBytes = static_cast<std::size_t>(pitch * b.height);
  s.command = sys::CreateEvent(true, false);
  s.acknowledge = sys::CreateEvent(true, false);
  s.control = sys::CreateFileMapping(controlBytes);
  s.image = sys::CreateFileMapping(imageBytes);
  if (!s.command || !s.acknowledge || !s.control || !s.image) {
    Release(s);
    return false;
  }
  s.controlView = static_cast<std::uint8_t*>(sys::MapViewOfFile(s.control, &s.controlSize));
  s.imageView = static_cast<std::uint8_t*>(sys::MapViewOfFile(s.image, &s.imageSize));
  if (s.controlSize >= 40) {
    Put32(s.controlView + 16, b.width);
    Put32(s.controlView + 20, b.height);
    Put32(s.controlView + 24, b.version);
    Put32(s.controlView + 28, b.boardType);
    Put32(s.controlView + 32, b.pixelFormat);
    std::memcpy(s.controlView + 36, &b.firstSource, 2);
    std::memcpy(s.controlView + 38, &b.secondSource, 2);
  }
  s.answer = Answer::Ok;
  // Published last, so that a client finding a name sees a filled header. Publishing stops at the
  // first failure, and the slot then stays open until CloseSlot.
  return sys::PublishObject(m_Namespace, Name("YATxEv", i), s.command) &&
         sys::PublishObject(m_Namespace, Name("YAAckEv", i), s.acknowledge) &&
         sys::PublishObject(m_Namespace, Name("YAInfo", i), s.control) &&
         sys::PublishObject(m_Namespace, Name("YAImage", i), s.image);
}

// The caller holds m_Lock. Resetting the slot also marks it closed and puts its answer back to Ok.
void FakeOrvaGrab::Release(Slot& s) {
  if (s.controlView) sys::UnmapViewOfFile(s.controlView, s.controlSize);
  if (s.imageView) sys::UnmapViewOfFile(s.imageView, s.imageSize);
  for (sys::HANDLE h : {s.command, s.acknowledge, s.control, s.image})
    if (h) sys::CloseHandle(h);
  s = Slot{};
}

void FakeOrvaGrab::CloseSlot(int i) {
  std::lock_guard lock(m_Lock);
  Slot& s = m_Slots[static_cast<std::size_t>(i)];
  if (!s.command) return;
  for (const char* p : {"YATxEv", "YAAckEv", "YAInfo", "YAImage"}) sys::UnpublishObject(m_Namespace, Name(p, i));
  Release(s);
}

void FakeOrvaGrab::WithdrawEvents(int i) {
  std::lock_guard lock(m_Lock);
  for (const char* p : {"YATxEv", "YAAckEv"}) sys::UnpublishObject(m_Namespace, Name(p, i));
}

bool FakeOrvaGrab::IsOpen(int i) const {
  std::lock_guard lock(m_Lock);
  return m_Slots[static_cast<std::size_t>(i)].command != sys::kNullHandle;
}

std::uint8_t* FakeOrvaGrab::ControlBlock(int i) { return m_Slots[static_cast<std::size_t>(i)].controlView; }
std::uint8_t* FakeOrvaGrab::ImageBlock(int i) { return m_Slots[static_cast<std::size_t>(i)].imageView; }
std::size_t FakeOrvaGrab::ImageBlockSize(int i) const { return m_Slots[static_cast<std::size_t>(i)].imageSize; }

void FakeOrvaGrab::SetAnswer(int i, Answer answer) {
  std::lock_guard lock(m_Lock);
  m_Slots[static_cast<std::size_t>(i)].answer = answer;
}

void FakeOrvaGrab::FillPattern(int i, int seed) {
  std::lock_guard lock(m_Lock);
  Slot& s = m_Slots[static_cast<std::size_t>(i)];
  // With seed 10 the bytes run 10, 17, 24 and so on, wrapping from 255 at k = 35 to 6 at k = 36.
  for (std::size_t k = 0; k < s.imageSize; ++k)
    s.imageView[k] = static_cast<std::uint8_t>((k * 7 + static_cast<std::size_t>(seed)) & 255);
}

void FakeOrvaGrab::Respond() {
  while (!m_Stop) {
    bool any = false;
    {
      std::lock_guard lock(m_Lock);
      for (int i = 0; i < 9; ++i) {
        Slot& s = m_Slots[static_cast<std::size_t>(i)];
        if (!s.command || sys::WaitForSingleObject(s.command, 0) != sys::WAIT_OBJECT_0) continue;
        any = true;
        // Reset before the command is answered, so that a client's next command, set right after
        // the acknowledgement, is not wiped out.
        sys::ResetEvent(s.command);
        if (s.controlSize < 40 || Get32(s.controlView + 4) != 2) continue;
        // Counted before the Silent test, so Commands also includes grabs left unanswered.
        ++m_Commands[static_cast<std::size_t>(i)];
        if (s.answer == Answer::Silent) continue;
        // The blocks are written before the acknowledgement is set.
        Put32(s.controlView + 8, s.answer == Answer::Ok ? 1 : 0);
        sys::SetEvent(s.acknowledge);
      }
    }
    if (!any) sys::Sleep(1);
  }
}

}  // namespace lumarix::frontend::testing
