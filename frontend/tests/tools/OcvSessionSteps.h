// The steps of the character-verification session, callable from any
// headless session program: they render "LOT 42" and a copy with its first
// stroke erased into DIR, open both, learn the text with the tool, save and
// load the template, edit a text parameter, inspect both images with
// statistics, a location option and a tolerance adjustment, and write the
// last inspection's figures as DIR/front-ocv.txt. The recorded C++ script
// gains the lines that write the same figures as DIR/script-ocv.txt.
#pragma once
#include <string>

namespace lumarix::frontend {

class YAccApp;

// 0 on success, else the number of the step that failed. The tool is
// registered by the call; message boxes are the application's own.
int RunOcvSessionSteps(YAccApp& app, const std::string& dir);

}  // namespace lumarix::frontend
