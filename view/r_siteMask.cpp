// TmaskEdit: the site-mask page's values kept in step with the live layer's
// map mask.
#include "view/r_siteMask.h"

#include "project/r_metaClipBase.h"

namespace korvane {

void TmaskEdit::bind(TmetaClipBase* mask) {
  fmask = mask;
  pull();
}

void TmaskEdit::pull() {
  if (!fmask) {
    fclipfile.clear();
    fclipG = nullptr;
    fclipArea = 0;
    return;
  }
  const TmetaClipBase& m = *fmask;
  fclipfile = m.fclipfile;
  fclipG = m.clipG();
  fclipArea = m.fclipArea;
  active = m.active;
  showclip = m.showclip;
  showBoundary = m.showBoundary;
  asMetres = m.asMetres;
  intensity = m.intensity;
  bandMM = m.bandMM;
  boundaryMM = m.boundaryMM;
  bandPercent = m.bandPercent;
  bandColour = m.bandColour;
  boundaryColour = m.boundaryColour;
}

void TmaskEdit::push() {
  if (!fmask) return;
  TmetaClipBase& m = *fmask;
  m.active = active;
  m.showclip = showclip;
  m.showBoundary = showBoundary;
  m.asMetres = asMetres;
  m.intensity = intensity;
  m.bandMM = bandMM;
  m.boundaryMM = boundaryMM;
  m.bandPercent = bandPercent;
  m.bandColour = bandColour;
  m.boundaryColour = boundaryColour;
}

void TmaskEdit::loadFromFile(const std::string& filename) {
  if (!fmask) return;
  push();
  fmask->loadFromFile(filename);
  pull();
}

void TmaskEdit::clearMask() {
  if (!fmask) return;
  push();
  // An empty name unloads the mask and reads nothing.
  fmask->loadFromFile("");
  pull();
}

void TmaskEdit::refreshClip() {
  if (!fmask) return;
  push();
  fmask->refreshClip();
  pull();
}

} // namespace korvane
