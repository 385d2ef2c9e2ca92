#pragma once
// The Resources tab in the running program: its page as the tab's page and
// the makers of the sections whose panels are built.

namespace korvane {

class TOxbelForm;
class TZQcontrol;

void bindResourcesHooks();
// A legend box asks to edit its legend (its key names the legend file): the
// Resources tab is selected and its Legends section opened on that file.
void doGoToLegend(TOxbelForm& form, TZQcontrol* legendBox);

} // namespace korvane
