#pragma once
// Window states that a form drawing its own frame asks of the desktop: the
// desktop's own maximise ("zoomed") and minimise.
#include <vector>

#include "platform/vcl/controls.h"

namespace korvane {

// True when the desktop (the window manager) has maximised the form's window.
bool FormZoomedBySystem(const Tform& form);
// True when the form's window is minimised.
bool FormMinimized(const Tform& form);
// The work area (the bounds less panels) of a display as the desktop reports it,
// for a frame maximising itself; false when the display is unknown.
bool DisplayWorkArea(int32_t index, TRect& area);

// Makes a picture the window's icon (for the task bar and window lists);
// pixels of `transparent` are left out. False when the form has no window yet
// or the desktop refuses.
bool SetFormIcon(const Tform& form, const TdibSection& image, TColorRef transparent);

// The screens of an X server that joins several screens with Xinerama
// (where the desktop's display list shows one display for all of them), in
// virtual-screen pixels, in the server's order; empty when the server does
// not use Xinerama, the desktop is not X11 or the Xinerama library is missing.
std::vector<TRect> XineramaScreens();

} // namespace korvane
