#include "MessageBox.h"

#include <cstdio>
#include <string>

namespace lumarix::platform {
namespace {
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}
}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

int ShowMessage(const char* caption, const char* text, unsigned flags) {
  if (Handler()) return Handler()(caption, text, flags);
  std::string line;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\n')
      line += " | ";
    else
      line += *p;
  }
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", line.c_str());
  return 1;
}

}  // namespace lumarix::platform
