#pragma once
// The map view's group labeller and map mask in the program: the layers and
// the live layer make theirs from the view's classes, the map tools draw the
// live layer's mask, and the live layer editor's site-mask page edits it.

namespace korvane {

class TmapPage2;
struct TlayerEditHooks;

// Once, before the project is made (in the window and without one).
void installMapDrawing();
// The Map tab's tools draw with the live layer's mask.
void bindMaskPage(TmapPage2& page);
// The live layer editor's site-mask page edits that mask.
void bindMaskEditor(TlayerEditHooks& h, TmapPage2& page);

} // namespace korvane
