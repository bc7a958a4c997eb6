// lmxvb: runs the Visual Basic dialect the script recorder writes, every
// call going through the dispatch layer (GetIDsOfNames, then Invoke).
//
// The dialect: Dim (scalars and one-dimensional arrays), Const and Public
// Const, assignments, Set, property puts, method statements with or without
// Call, function calls in expressions, For ... To ... [Step] ... Next,
// If ... Then ... [ElseIf / Else] ... End If (and the one-line If), string,
// number, &H, True, False and Nothing literals, the operators of VB
// expressions (& joins texts), Asc, Chr, Left, InStr and a few conversion
// functions, and comments. Sub/End Sub and Option lines are accepted and
// ignored. Texts may hold NUL characters, as a module's returned text does;
// Debug.Print writes them whole.
//
// Names the script does not define (yDegrees, sngPALGamma) are the type
// library's enumerators and module constants, read through type
// information: the library registered for the module's classes, else that
// of a control the script made.
//
// Hostile scripts end with an error and its line, never a crash: the
// parser and evaluator nest at most 256 levels (parentheses, unary
// operators, arguments: "Expression too complex"; blocks: "Out of stack
// space"), an expression's tree at most 1024 levels, a logical line holds at
// most 1 MiB, a text at most 4 Mi characters and all arrays together at
// most 4 Mi elements ("Out of memory"); a failed allocation is "Out of
// memory" too. A For whose Step does not move its counter is an "Invalid
// procedure call". A loop that simply runs long is bounded by the host's
// time limit (SetTimeLimit; lmxvb --timeout).
//
// Objects: a comment line "'<Name> (<Class>) ..." declares a form control
// named <Name>; a name made of a class stem and a number (OrvaMain1,
// YBW8Image2) is one too. Controls are created by ProgID
// ("ORVAX." + stem + "Ctrl.1") on first use.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Com.h"

namespace lumarix::vb {

struct RunError {
  int line = 0;  // 1-based line of the script, 0 when none
  std::string message;
  com::HRESULT code = 0;
};

class Runner {
 public:
  Runner();
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Parses and runs a whole script; false with the error on the first
  // failure (nothing after it runs).
  bool Run(const std::string& source, RunError* error);

  // The library whose enumerators and constants the script may name; by
  // default the registered library of the module's classes.
  void SetTypeLibrary(com::ComPtr<com::ITypeLib> lib);
  // Stops a run that lasts longer ("Interrupted", 0x800A0012, with the line
  // it was running); 0, the default, sets no limit.
  void SetTimeLimit(double seconds);

  // Creates form controls; by default through CoCreateInstanceByProgID.
  using Factory = std::function<com::HRESULT(const std::string& progId, com::IDispatch** out)>;
  void SetFactory(Factory f);

  // The controls the script created, by name (in creation order).
  std::vector<std::pair<std::string, com::ComPtr<com::IDispatch>>> Controls() const;
  // A variable's or constant's value (case-insensitive), empty when unknown.
  com::Variant Value(const std::string& name) const;
  // Text the script printed (Debug.Print).
  const std::string& Output() const;
  // The line of the script running now (0 before the first statement); may
  // be read from another thread while Run runs.
  int CurrentLine() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Maps a declared class name to the module's stem ("YImageBW8" -> "YBW8Image").
std::string StemOfClass(const std::string& className);

}  // namespace lumarix::vb
