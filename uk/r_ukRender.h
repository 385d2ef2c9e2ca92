#pragma once
// TukRender: draws the base map of one library layer into a view from its
// option set, then fades and greys what the view holds inside its box. It
// owns the UK data libraries. The web codes (16, 30 to 34) draw nothing
// here until the web tile services are built.
#include <cstdint>
#include <memory>

#include "coords/r_projectionBase.h"

namespace korvane {

class TpredefinedOptions;
class Tview;
class Tbm24;
struct TRect;

class TukRender : public TbaseMapRenderer {
public:
  TukRender();
  ~TukRender() override;
  TukData* ukdata() override { return getUk(); }
  TukData* getUk();
  void Draw(TpredefinedOptions& po, Tview& view);
  // Frees the libraries now (at exit, before the settings are written).
  void freeLibraries();

private:
  std::unique_ptr<TukData> fukData;
};

// The fade and grey of a finished base map over the box of a 24-bit bitmap:
// below 100 percent each channel moves towards white, exact halves to the
// even value; grey averages the three channels.
void fadeAndGrey(Tbm24& bm, const TRect& box, int32_t intensity, bool grey);

} // namespace korvane
