#pragma once
// The select side page's share of the Map tab's connections: the page made
// on the first press of the select button, the select tool's selections
// handed to it, Escape, F8 and the Live layer section's "select all".
namespace korvane {

class TOxbelForm;
class TmapPage2;
class TsidePanel;

// Binds once, with the side bar's other seams.
void bindSelectionHooks(TOxbelForm& form, TmapPage2& page, TsidePanel& bar);

} // namespace korvane
