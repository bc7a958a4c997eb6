// The clipboard: typed blocks of bytes held for the process. One owner at a
// time has it open; a block set while open replaces the block of its format.
// A front-end mirrors it to the desktop's clipboard; headless it is this
// in-process store.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumarix::clipboard {

constexpr unsigned CF_TEXT = 1;  // text without its terminating zero
constexpr unsigned CF_BITMAP = 2;
constexpr unsigned CF_DIB = 8;

// `owner` names the window that opens it; false while another owner has it.
bool OpenClipboard(const void* owner);
bool CloseClipboard();
bool EmptyClipboard();                                                       // only while open
bool SetClipboardData(unsigned format, std::vector<std::uint8_t> block);     // only while open
std::optional<std::vector<std::uint8_t>> GetClipboardData(unsigned format);  // only while open
// The stored block itself, without a copy; null when absent or not open.
std::shared_ptr<const std::vector<std::uint8_t>> GetClipboardBlock(unsigned format);
bool IsClipboardFormatAvailable(unsigned format);
// Called (outside the lock) when the clipboard closes after its content was
// set or emptied: a front-end mirrors it to the desktop. Empty: none.
void SetChangeListener(std::function<void()> listener);

}  // namespace lumarix::clipboard
