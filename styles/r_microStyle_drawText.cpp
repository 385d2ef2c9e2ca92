// Drawing a text object from its style (r_microStyle.h) through the text
// manager.
#include "drawing/r_Data.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_draw_internal.h"

namespace korvane {

void msDrawText(TmicroStyle&, Tview&, Tgob&, Tpoints*) {}

} // namespace korvane
