#pragma once
// The download window: a small borderless stay-on-top window with the item
// word, what the download waits for, the progress bar, the percentage and the
// Escape hint, the view of a Tdownloader (web/r_download.h).
#include <memory>

#include "web/r_download.h"

namespace korvane {

// The window of `owner`, for downloadViewMaker.
std::unique_ptr<TdownloadView> makeDownloadWindow(Tdownloader& owner);

} // namespace korvane
