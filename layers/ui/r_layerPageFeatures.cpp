#include "layers/ui/r_layerPageFeatures.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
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
  colour = dlgColour;
  listBox = new TlistBox(this);
  listBox->setcheckList(true);
  listBox->onClick = [this](Tcontrol&) { doClick(listBox); };
  onResize = [this](Tcontrol&) { layout(); };
  layout();
}

TfeaturesPage::~TfeaturesPage() = default;

void TfeaturesPage::layout() {
  const int32_t x = os.gp(8), y = os.gp(24);
  listBox->SetBounds(x, y, std::max(ClientWidth() - x - os.gp(8), 0),
                     std::max(ClientHeight() - y - os.gp(8), 0));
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
  canvas.Brush.Color = TColor(dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = os.ffontname;
  canvas.Font.SetSize(os.fontsize());
  canvas.Font.Color = clBlack;
  const std::string label = os.wd("layer", "available features");
  canvas.TextOut(os.gp(8), os.gp(24) - canvas.TextHeight(label) - os.gp(2), label);
}

} // namespace korvane
