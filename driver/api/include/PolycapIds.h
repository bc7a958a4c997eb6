// Names a user of the acquisition driver needs besides the calls: the
// channel parameter identifiers (PolycapChannelSetParameter*/Get*, and the
// driver server's commands 10 and 11), the board parameter identifiers
// (PolycapSystemGetBoardParam/SetBoardParam) and the signal numbers of an
// application's event records (PolycapSignal*, the server's commands 1-4
// and 7). Included by Polycap32.h and PolycapServerProtocol.h.
#pragma once
#include <cstdint>

// Channel parameters by numeric id. The timing ids (2-7, 32-44) describe
// the video standard; the image ids (59-66) the part of it acquired; the
// acquisition ids (146-160) colour format, levels and the trigger
// sequence; 163-165 are read-only channel state.
enum PolycapParam : std::int32_t {
  SK_PARAM_QntTmgScaleX = 2,
  SK_PARAM_QntTmgSizeX = 3,
  SK_PARAM_QntTmgOffsetX = 4,
  SK_PARAM_QntTmgScaleY = 5,
  SK_PARAM_QntTmgSizeY = 6,
  SK_PARAM_QntTmgOffsetY = 7,
  SK_PARAM_Standard = 13,
  SK_PARAM_Reserved14 = 14,
  SK_PARAM_Sampling = 15,
  SK_PARAM_FieldMode = 18,
  SK_PARAM_FirstFieldLines = 32,
  SK_PARAM_SecondFieldLines = 34,
  SK_PARAM_LinePeriod = 36,
  SK_PARAM_PixelClock = 37,
  SK_PARAM_PixelPeriod = 40,
  SK_PARAM_LinesPerFrame = 43,
  SK_PARAM_LinePixels = 44,
  SK_PARAM_ImageScaleX = 59,
  SK_PARAM_ImageSizeX = 60,
  SK_PARAM_ImageOffsetX = 61,
  SK_PARAM_ImageScaleY = 62,
  SK_PARAM_ImageSizeY = 63,
  SK_PARAM_ImageOffsetY = 64,
  SK_PARAM_ImageFlipY = 66,
  SK_PARAM_ExternalMux = 75,
  SK_PARAM_DigitalIoControl = 76,  // a text: one character per I/O line
  SK_PARAM_DigitalIoConfig = 77,   // a text: one character per I/O line
  SK_PARAM_DigitalIoStatus = 78,
  SK_PARAM_HueRegister = 119,
  SK_PARAM_Reserved120 = 120,
  SK_PARAM_ColorTrap = 138,
  SK_PARAM_VideoFilter = 139,
  SK_PARAM_Coring = 140,
  SK_PARAM_VideoGain = 141,
  SK_PARAM_VideoOffset = 142,
  SK_PARAM_VideoUGain = 143,
  SK_PARAM_VideoVGain = 144,
  SK_PARAM_VideoHue = 145,
  SK_PARAM_AcqColFmt = 146,
  SK_PARAM_AcqMinVal = 147,
  SK_PARAM_AcqMaxVal = 148,
  SK_PARAM_InitPause = 149,
  SK_PARAM_InitTrigger = 150,
  SK_PARAM_InitGrabSync = 151,
  SK_PARAM_InitGrabDelay = 152,
  SK_PARAM_RepeatPause = 153,
  SK_PARAM_RepeatTrigger = 154,
  SK_PARAM_RepeatGrabSync = 155,
  SK_PARAM_RepeatGrabDelay = 156,
  SK_PARAM_RepeatGrabCount = 157,
  SK_PARAM_TriggerMode = 158,
  SK_PARAM_TriggerMask = 159,
  SK_PARAM_AssemblerMask = 160,
  SK_PARAM_Reserved161 = 161,
  SK_PARAM_ChannelState = 163,
  SK_PARAM_ChannelSurfaceCount = 164,
  SK_PARAM_ChannelTimeCode = 165,
  SK_PARAM_VerticalYComb = 166,
  SK_PARAM_VerticalCComb = 167,
  SK_PARAM_CAGC = 168,
  SK_PARAM_CKILL = 169,
  SK_PARAM_Gamma = 170,
};

// Board parameters by numeric id: the watchdog, the serial line, the boot,
// application and alarm time-outs and the alarm. The digital I/O lines are
// reached by groups of ids (bits 8-11 give the group, the low bits the
// line), which have no names of their own.
enum PolycapBoardParam : std::int32_t {
  SK_BOARD_PARAM_WatchDog = 79,
  SK_BOARD_PARAM_SerialSettings = 121,
  SK_BOARD_PARAM_SerialChar = 122,
  SK_BOARD_PARAM_BootTimeout = 123,
  SK_BOARD_PARAM_ApplicationTimeout = 124,
  SK_BOARD_PARAM_WatchDogConfig = 125,
  SK_BOARD_PARAM_AlarmConfig = 176,
  SK_BOARD_PARAM_AlarmTimeout = 177,
};

// Signals: an application's event records arrive on ten signals, 0 to 9,
// each with its own thread in the interface library. The driver raises the
// three named here; the others carry only records an application queues
// itself (PolycapSignalTrigger).
enum PolycapSignal : std::int32_t {
  SK_SIGNAL_SURFACE_STATE = 2,      // a grab has filled a surface
  SK_SIGNAL_SURFACE_AVAILABLE = 3,  // a filled surface is handed to the application
  SK_SIGNAL_ASM_ERROR = 5,          // a DMA or video error on a channel
  SK_SIGNAL_COUNT = 10,
};
