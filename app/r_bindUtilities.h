#pragma once
// The Utilities tab's page in the running program.

namespace korvane {

// Makes the Utilities tab's page through TOxbelForm::makePage; the other
// tabs keep the pages bound before.
void bindUtilitiesHooks();

} // namespace korvane
