#pragma once
// The data-source notice of the Map tab (Tnotice): a maroon panel at the foot
// of the left column naming the data providers whose data the project's
// layers show, with a reminder of their copyright requirements. The Map tab
// shows it only while a refresh finds providers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tlayers;

// The providers' names in notice order, for the flags set: ArcGIS online, web
// mapping services, Ordnance Survey, the Land Registry, the Forestry
// Commission, Ordnance Survey Northern Ireland, OpenStreetMap.
// "A", "A and B", "A, B and C".
std::string noticeJoinNames(const TStrings& names);

class Tnotice : public TZQcontrol {
public:
  explicit Tnotice(Tcontrol* owner = nullptr);
  ~Tnotice() override;
  const char* ClassName() const override { return "Tnotice"; }
  const char* moduleName() const override { return "r_notice"; }

  // Recomputes the providers from `layers` (the project's stack when none),
  // the text and the height; returns fActive. With no provider the text and
  // the height stay as they were.
  bool refresh(Tlayers* layers = nullptr);
  // The height the text needs word-wrapped in the notice's width less
  // 2 x gp(6), at line spacing 1.5, plus gp(10).
  int32_t getHeight();
  void Paint(Tcanvas& canvas) override;

  std::string fcaption; // the notice text; empty until the first active refresh
  bool fUseArc = false, fUseWms = false, fUseOs = false;
  bool fActive = false; // a provider was found at the last refresh
  bool fUseLr = false, fUseFC = false, fUseNi = false, fUseOSM = false;
  std::unique_ptr<TStrings> list; // provider names found, in notice order
  bool heightChanged = false;     // the last refresh changed the height
};

} // namespace korvane
