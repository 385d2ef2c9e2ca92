#include "layers/ui/r_layerPageFeatures.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "platform/gdi/canvas.h"

namespace korvane {

namespace {
// An id above this marks a feature switched off; the remainder is its o_* code.
constexpr int32_t featureOffBase = 1000;
} // namespace

TfeaturesPage::TfeaturesPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  listBox = new TlistBox(this);
  listBox->setcheckList(true);
  listBox->onClick = [this](Tcontrol&) { doClick(listBox); };
  onResize = [this](Tcontrol&) { layout(); };
  layout();
}

TfeaturesPage::~TfeaturesPage() = default;

void TfeaturesPage::layout() {
  const int32_t x = osScreen().gp(8), y = osScreen().gp(24);
  listBox->SetBounds(x, y, std::max(ClientWidth() - x - osScreen().gp(8), 0),
                     std::max(ClientHeight() - y - osScreen().gp(8), 0));
}

void TfeaturesPage::setLayer(Tlayer* layer) {
  flayer = layer;
  listBox->Clear();
  rowNames.clear();
  if (!layer || layer->ftype != file_gpkg) return;
  for (const auto& f : layer->a) {
    if (!f || !f->ffeatures) continue;
    for (const TlayerFeature& e : *f->ffeatures) {
      const std::string text = ObTypeStrs(e.id % featureOffBase) + " - " + e.name;
      if (listBox->IndexOf(text) >= 0) continue;
      const int32_t row = listBox->add(text, e.id);
      listBox->SetSelected(row, e.id / featureOffBase == 0);
      rowNames.push_back(e.name);
    }
  }
  Invalidate();
}

// Entries are matched on name and object type together: a name listed with
// two types has a row for each, and neither row may rewrite the other's type.
void TfeaturesPage::doClick(void*) {
  if (!flayer) return;
  const int32_t n = std::min(listBox->Count(), int32_t(rowNames.size()));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = listBox->getID(i) % featureOffBase;
    const int32_t id = type + (listBox->Selected(i) ? 0 : featureOffBase);
    const std::string& name = rowNames[size_t(i)];
    for (const auto& f : flayer->a) {
      if (!f || !f->ffeatures) continue;
      for (TlayerFeature& e : *f->ffeatures)
        if (e.name == name && e.id % featureOffBase == type) e.id = id;
    }
  }
  if (onChange) onChange(this);
}

void TfeaturesPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  const std::string label = osText().wd("layer", "available features");
  canvas.TextOut(osScreen().gp(8), osScreen().gp(24) - canvas.TextHeight(label) - osScreen().gp(2),
                 label);
}

} // namespace korvane
