#pragma once
// The Resources tab in the running program: its page as the tab's page and
// the makers of the sections whose panels are built.

namespace korvane {

void bindResourcesHooks();

} // namespace korvane
