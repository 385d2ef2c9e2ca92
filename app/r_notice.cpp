// The data-source notice: Tnotice's provider scan, text, height and paint.
#include "app/r_notice.h"

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "project/r_project.h"

namespace korvane {

std::string noticeJoinNames(const TStrings& names) {
  std::string s;
  const size_t n = names.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) s += i + 1 == n ? " and " : ", ";
    s += names[i];
  }
  return s;
}

Tnotice::Tnotice(Tcontrol* owner) : TZQcontrol(owner), list(std::make_unique<TStrings>()) {}

Tnotice::~Tnotice() = default;

bool Tnotice::refresh(Tlayers* layers) {
  fUseArc = fUseWms = fUseOs = fActive = fUseLr = fUseFC = fUseNi = fUseOSM = false;
  list->clear();
  heightChanged = false;
  if (!layers && project) layers = project->layers.get();
  const int32_t oldHeight = fcaption.empty() ? 0 : Height();
  if (layers) {
    layers->usingArcGIS = false;
    for (int32_t i = 0; i < layers->count(); ++i) {
      Tlayer* l = layers->getLayer(i);
      if (!l) continue;
      const int32_t p = l->predefined;
      if (p < 1) {
        if (l->fileType() == file_wms) {
          fUseWms = true;
        } else if (l->fileType() == file_gpkg && !l->a.empty() && l->a[0] &&
                   l->a[0]->filename().find("Zoomstack") != std::string::npos) {
          fUseOs = true;
        }
      } else if (p == 20) {
        fUseLr = true;
      } else if (p == 21 || p == 22) {
        fUseFC = true;
      } else if (p == 23 || p == 24) {
        fUseNi = true;
      } else if (p == 30) {
        fUseArc = true;
        layers->usingArcGIS = true;
      } else if (p == 31 || p == 32) {
        fUseOSM = true;
      } else {
        fUseOs = true;
      }
    }
  }
  const std::pair<bool, const char*> names[] = {
      {fUseArc, "ArcGIS online"},          {fUseWms, "web mapping services"},
      {fUseOs, "Ordnance Survey"},         {fUseLr, "the Land Registry"},
      {fUseFC, "the Forestry Commission"}, {fUseNi, "Ordnance Survey Northern Ireland"},
      {fUseOSM, "OpenStreetMap"},
  };
  for (const auto& [on, name] : names)
    if (on) list->push_back(name);
  fActive = !list->empty();
  if (fActive) {
    fcaption = "This project uses data from " + noticeJoinNames(*list) +
               ". It is your responsibility to ensure that " +
               "the data providers copyright requirements are met.";
    SetHeight(getHeight());
  }
  heightChanged = oldHeight != (fcaption.empty() ? 0 : Height());
  return fActive;
}

int32_t Tnotice::getHeight() {
  if (!fontman) return osScreen().gp(10);
  Tbitmap scratch(1, 1);
  Tcanvas& c = scratch.Canvas();
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  const int32_t column = std::max(1, Width() - 2 * osScreen().gp(6));
  return fontman->WordWrap(c, 0, 0, column, fcaption, false, 1.5) + osScreen().gp(10);
}

void Tnotice::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(RGB(128, 0, 0));
  canvas.FillRect(TRect{0, 0, Width(), Height()});
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(clWhite);
  canvas.Brush.Style = bsClear;
  if (fontman)
    fontman->WordWrap(canvas, osScreen().gp(6), osScreen().gp(4),
                      std::max(1, Width() - 2 * osScreen().gp(6)), fcaption, true, 1.5);
}

} // namespace korvane
