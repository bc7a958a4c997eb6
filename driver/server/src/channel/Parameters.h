// What a server channel needs of its parameter object: values by id with
// range checks and the change flags of each register group.
#pragma once
#include <cstdint>
#include <memory>

namespace lumarix::pcserver {

enum ParamId : std::uint32_t {
  kParamStandard = 13,
  kParamFieldMode = 18,
  kParamFirstFieldLines = 32,
  kParamSecondFieldLines = 34,
  kParamImageSizeX = 60,
  kParamImageFlipY = 66,
  kParamExternalMux = 75,
  kParamDigitalIoControl = 76,
  kParamDigitalIoConfig = 77,
  kParamDigitalIoStatus = 78,
  kParamColorTrap = 138,
  kParamVideoFilter = 139,
  kParamCoring = 140,
  kParamVideoGain = 141,
  kParamVideoOffset = 142,
  kParamVideoUGain = 143,
  kParamVideoVGain = 144,
  kParamVideoHue = 145,
  kParamAcqColFmt = 146,
  kParamAcqMinVal = 147,
  kParamAcqMaxVal = 148,
  kParamInitPause = 149,
  kParamInitTrigger = 150,
  kParamInitGrabSync = 151,
  kParamInitGrabDelay = 152,
  kParamRepeatPause = 153,
  kParamRepeatGrabSync = 155,
  kParamRepeatGrabDelay = 156,
  kParamRepeatGrabCount = 157,
  kParamTriggerMode = 158,
  kParamTriggerMask = 159,
  kParamChannelState = 163,
  kParamChannelSurfaceCount = 164,
  kParamChannelTimeCode = 165,
  kParamVerticalYComb = 166,
  kParamVerticalCComb = 167,
  kParamCAGC = 168,
  kParamCKILL = 169,
  kParamGamma = 170,
};

class ChannelParameters {
 public:
  virtual ~ChannelParameters() = default;
  virtual bool SetInt(std::uint32_t id, std::int32_t value) = 0;
  virtual bool SetFloat(std::uint32_t id, float value) = 0;
  virtual bool SetString(std::uint32_t id, const char* text, std::uint32_t size) = 0;
  virtual bool GetInt(std::uint32_t id, std::int32_t* value) = 0;
  virtual bool GetFloat(std::uint32_t id, float* value) = 0;
  // Writes at most size bytes (256 for the command).
  virtual bool GetString(std::uint32_t id, char* out, std::uint32_t size) = 0;
  // I/O texts as 64 lines of 32 characters.
  virtual const char* IoText(std::uint32_t id) = 0;
  // Change flags, each read and cleared.
  virtual std::uint32_t TakeGrabberMask() = 0;
  virtual std::uint32_t TakeOnlineMask() = 0;
  virtual bool TakeOffline() = 0;
  virtual bool TakeChannelOffline() = 0;
  virtual bool TakeProgram() = 0;
};

// The parameter object for a board type.
std::unique_ptr<ChannelParameters> MakeChannelParameters(std::uint32_t boardType);

}  // namespace lumarix::pcserver
