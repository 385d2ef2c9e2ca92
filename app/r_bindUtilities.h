#pragma once
// The Utilities tab's page in the running program.

namespace korvane {

// Makes the Utilities tab's page through TOxbelForm::makePage; the other
// tabs keep the pages bound before.
void bindUtilitiesHooks();
// Makes the Help tab's page and runs its reenter at each selection of the tab.
void bindHelpHooks();

} // namespace korvane
