#include "editors/r_labelStyleEditor.h"

#include "editors/r_labelPage.h"
#include "layers/ui/r_layerPageLabel.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"

namespace korvane {

namespace {

class TlabelPageEditor : public TlabelStyleEditor {
public:
  explicit TlabelPageEditor(Tcontrol* owner) : page(new TlabelPage(owner, caption_font)) {
    page->onchange = [this](void*) {
      if (onchange) onchange();
    };
  }
  Tcontrol* control() override { return page; }
  void hideNever() override {
    page->hideneverBox = true;
    page->doResize();
  }
  void setGroupEdit(bool group) override { page->asStyleSet = group; }
  void setmli(TmicroLibraryItem* style) override {
    page->ms = style != nullptr ? style->ms : nullptr;
    page->setmli(style);
  }

private:
  TlabelPage* page; // owned by the owner control
};

} // namespace

std::unique_ptr<TlabelStyleEditor> makeLabelPageEditor(Tcontrol* owner) {
  return std::make_unique<TlabelPageEditor>(owner);
}

} // namespace korvane
