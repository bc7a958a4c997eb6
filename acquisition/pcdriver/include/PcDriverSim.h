// Controls of the stand-in driver for tests, benchmarks and soaks.
#pragma once
#include <cstdint>

extern "C" {

struct PcSimBoard {
  std::int32_t type;  // 1 to 5
  std::int32_t pciPosition;
  const char* name;
  const char* identifier;
  std::int32_t serial;
};

// Forgets every board and object and closes the driver; then adds boards.
void PcSimReset();
void PcSimAddBoard(const PcSimBoard* board);
// A model: its frame size and acquisition pixel size.
void PcSimAddModel(const char* name, std::int32_t width, std::int32_t height, std::int32_t pixelSize);
// The next `count` calls of the named operation (e.g. "PcSetParamInt")
// return `status` (count -1: until cleared with status 0).
void PcSimFail(const char* call, std::int32_t status, std::int32_t count);
// Time between two frames of a running channel, in microseconds.
void PcSimSetFramePeriod(std::int32_t microseconds);
// The chooser's answer; `fail` > 0 makes the factory (1), the instance (2)
// or the first method (3) fail.
void PcSimSetChooser(std::int32_t board, const char* camFile, const char* model, std::int32_t fail);
// The camera's picture: called on the frame thread, with the driver's lock
// held, to fill each frame (rows of `pitch` bytes, `size` bytes in all; the
// frame counter of the channel). Null (and the reset) restores the
// synthetic ramp with the frame counter at both ends of every row.
typedef void (*PcSimScene)(void* context, std::uint8_t* base, std::int64_t size, std::int64_t pitch,
                           std::uint32_t frame);
void PcSimSetScene(PcSimScene scene, void* context);
// Frames written by every channel since the reset.
std::uint32_t PcSimFrames();
// Live objects (channels, surfaces, processors) and running frame threads.
std::int32_t PcSimObjects();
std::int32_t PcSimRunningThreads();

}  // extern "C"
