// The engine's side of the driver: text events are recorded, the filter word is the test's.
#include <stdarg.h>
#include <stdio.h>

#include "fake_engine.h"

namespace fake_engine {
std::vector<std::pair<int, std::string>> texts;
int filters = 0;
}  // namespace fake_engine

void voip_post_text(int type, const char *format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  fake_engine::texts.emplace_back(type, buf);
}

int voip_get_filters(void) { return fake_engine::filters; }
