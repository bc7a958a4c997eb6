// A window's own table beside the one table.
enum : int { kWinCmdClose = 57602 };
