#pragma once
// The live layer's map mask as the layer editor's site-mask page edits it
// (TmaskEdit): the page reads and writes the values of a TsiteMask in place;
// this one takes them from the mask when bound and hands them back before
// every operation and after every change, so the mask the map draws and the
// project saves is the one the page shows. Main thread only.
#include "layers/ui/r_layerPageMask.h"

namespace korvane {

class TmetaClipBase;

class TmaskEdit : public TsiteMask {
public:
  // Binds the mask (not owned; none unbinds) and reads its values.
  void bind(TmetaClipBase* mask);
  TmetaClipBase* mask() const { return fmask; }

  void loadFromFile(const std::string& filename) override;
  void clearMask() override;
  // Hands the values back and remakes the mask for its view.
  void refreshClip() override;

  // The values of the mask into this object, and back.
  void pull();
  void push();

private:
  TmetaClipBase* fmask = nullptr;
};

} // namespace korvane
