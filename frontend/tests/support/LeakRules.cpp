// The leak checker's rules for the front-end's test programs: the font
// configuration library keeps its cache of font files for the process's
// life in memory the checker cannot see referenced (the toolkit shares it, so
// it is never finished). The same rule stands in the adapter's suppressions.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
extern "C" __attribute__((used)) const char* __lsan_default_options() { return "print_suppressions=0"; }
