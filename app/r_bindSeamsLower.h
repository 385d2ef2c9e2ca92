#pragma once
// The lower layers' links to the assembled window, bound once when the Map
// tab's page is made: long operations' progress shown by the busy window,
// the pointer recentred with the map, the Live layer section's rows after
// each live redraw, the select tool's live redraws and the live overlay's
// base map, and the hits of an object search on the next live redraw.
namespace korvane {

class TOxbelForm;
class TmapPage2;

void bindLowerHooks(TOxbelForm& form, TmapPage2& page);

} // namespace korvane
