/*
 * Points a driver record's two callbacks at functions that append to texts and read filters at
 * each call, so a test may change filters after attach.
 */
#include "fake_engine.h"

#include "audio_driver.h"

namespace fake_engine {
std::vector<std::pair<int, std::string>> texts;
int filters = 0;

static void post_text(int type, const char *text) { texts.emplace_back(type, text); }
static int get_filters() { return filters; }

void attach(AudioDriver *d) {
  d->post_text = post_text;
  d->filters = get_filters;
}
}  // namespace fake_engine
