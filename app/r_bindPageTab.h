#pragma once
// The Page tab in the running program: its page over the project's page
// model, re-entered with the Map view's centre and scale, and its keys.

namespace korvane {

void bindPageTabHooks();

} // namespace korvane
