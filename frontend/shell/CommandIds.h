// The command ids of the application: its menus, tool bars and
// accelerators and those of its windows' own menus (image, script, vector
// and 3D windows), in one table; a command that several windows offer has
// one id (the window list adds kCmdWindowListFirst + i, the recent-file list
// kCmdRecentFileFirst + i).
#pragma once

namespace lumarix::frontend {

enum : int {
  // The menus' File commands and the script windows'
  kCmdFileNew = 57600,
  kCmdFileOpen = 57601,
  kCmdSaveImage = 57603,
  kCmdSaveImageAs = 57604,
  kCmdPrint = 57607,
  kCmdSaveScript = 32858,
  kCmdSaveScriptAs = 32859,
  kCmdChangeFont = 32843,
  kCmdClearScript = 32844,
  kCmdExit = 57665,
  // Edit
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdUndo = 57643,
  kCmdPasteAsNewImage = 32979,
  kCmdNextPane = 57680,
  kCmdPrevPane = 57681,
  // Images
  kCmdNewImage = 32775,
  kCmdOpenImages = 32809,
  kCmdLoadImages = 32774,
  kCmdImageInfo = 32798,
  kCmdResize = 32901,
  kCmdNewRoi = 32800,
  kCmdRoiManagement = 32889,
  kCmd3DHistogram = 32919,
  kCmd3DRendering = 32926,
  kCmdZoom = 32779,
  kCmdGrid = 32794,
  kCmdGrab = 32780,
  kCmdGrabTransfer = 32914,
  kCmdRecentFileFirst = 57616,
  // An image window's own: its file list, title and image
  kCmdLoadNext = 33023,
  kCmdLoadPrevious = 33024,
  kCmdShowFullPath = 32839,
  kCmdClearImage = 32918,
  // The character-verification display's entries of an image window's
  // context menu: the thresholded view and the three drawing switches
  kCmdOcvThresholdedView = 32949,
  kCmdOcvShowChars = 32950,
  kCmdOcvShowObjects = 32951,
  kCmdOcvShowTexts = 32952,
  // A 3D rendering window's sampling and reset
  kCmd3DSampling1 = 32927,
  kCmd3DSampling4 = 32928,
  kCmd3DSampling5 = 32929,
  kCmd3DSampling9 = 32930,
  kCmd3DReset = 32932,
  // A vector window's views and its printing (beside kCmdPrint)
  kCmdViewGraph = 32945,
  kCmdViewData = 32946,
  kCmdPrintDirect = 57608,
  kCmdPrintPreview = 57609,
  // OrvaImage
  kCmdNewVector = 32777,
  kCmdNewKernel = 32803,
  kCmdGainOffset = 33000,
  kCmdArithmeticLogic = 32846,
  kCmdConvolution = 32847,
  kCmdGrayThreshold = 32848,
  kCmdColorThreshold = 32938,
  kCmdGrayStatistics = 32849,
  kCmdColorStatistics = 32940,
  kCmdMorphology = 32850,
  kCmdHistogram = 32851,
  kCmdEqualize = 32943,
  kCmdContour = 32852,
  kCmdProfile = 32899,
  kCmdProjection = 32921,
  kCmdUniformize = 33001,
  kCmdScaleRotate = 32944,
  kCmdRegister = 33026,
  kCmdRingWarp = 33030,
  // OrvaColor, OrvaObject, OrvaMeasure and the tools
  kCmdNewColorLookup = 32933,
  kCmdGetSetComponent = 32934,
  kCmdAdjustGainOffset = 32935,
  kCmdWhiteBalance = 32983,
  kCmdColorConversion = 32984,
  kCmdNewObjectTool = 32853,
  kCmdMakeMinMax = 32920,
  kCmdNewPointMeasure = 32887,
  kCmdNewLineMeasure = 32908,
  kCmdNewCircleMeasure = 32941,
  kCmdNewMatchTool = 32923,
  kCmdNewFindTool = 33031,
  kCmdNewOcrTool = 32903,
  kCmdNewOcvTool = 32947,
  kCmdNewMatrixCodeTool = 32967,
  kCmdNewBgaTool = 32994,
  // View, Window, Help
  kCmdMainToolbar = 128,
  kCmdGrabToolbar = 130,
  kCmdStatusBar = 59393,
  kCmdExecTimeBar = 32898,
  kCmdColorBar = 33029,
  kCmdCppScript = 32972,
  kCmdVbScript = 32973,
  kCmdOptions = 32964,
  kCmdWindowArrange = 57649,
  kCmdWindowCascade = 57650,
  kCmdWindowTile = 57651,
  kCmdAssistant = 32936,
  kCmdMailSupport = 32993,
  kCmdAppAbout = 57664,
  kCmdHelp = 32996,
  kCmdWindowListFirst = 500000,  // + i, i from 0 to 19
  kCmdWindowListSeparator = 499999,
  kCmdDatePane = 113,
  kCmdTimePane = 114,
};
inline constexpr int kMaxRecentFiles = 4;

}  // namespace lumarix::frontend
