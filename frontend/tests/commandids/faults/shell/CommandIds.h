// Two names for one command.
enum : int { kCmdCopy = 57634, kCmdCopyImage = 57634 };
