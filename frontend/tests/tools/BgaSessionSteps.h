// The steps of the BGA tool's headless session, callable from any session
// program: a dot grid and a rendered package are written to DIR and loaded
// as image documents, the world is calibrated on the dot grid, a model is
// built on the Package and Arrays pages, the package is inspected (one ball
// left out) and its statistics shown. Returns the front-end's figures as a
// line ("found missing extra clutter average-diameter max-offset", reals
// in hexadecimal); `printLine` is the C++ statement that prints the same
// line from the replayed script (added to the C++ script by the caller or
// not). Messages during the steps are counted by the caller's prompts.
#pragma once
#include <string>

namespace lumarix::frontend {

class YAccApp;

struct BgaSessionResult {
  bool ok = false;
  std::string figures;    // the front-end's line, ending with "\n"
  std::string printLine;  // a C++ statement printing the script's line
};

// The BGA tool must be registered (RegisterBgaTool) and no BGA tool open.
BgaSessionResult RunBgaSessionSteps(YAccApp& app, const std::string& dir);

}  // namespace lumarix::frontend
