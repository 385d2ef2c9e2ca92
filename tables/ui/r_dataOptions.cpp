// The data options dialog: edits the stored data options of one group.
#include "tables/ui/r_dataOptions.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "storage/r_File.h"
#include "tables/ui/r_dataEntry.h"

namespace korvane {

TdataOptions::TdataOptions(TdataEntry* dataEntry, TStrings* options, const std::string& group,
                           Tcolumns* columns)
    : fgroup(group.empty() ? kDataOptionsLiveGroup : group), de(dataEntry),
      fieldOptions(dataEntry ? &dataEntry->fieldOptions : options), fcolumns(columns) {
  colour = osBlend().FadeColour(appState().dlgColour, 0xFFFFFF, 50);
  SetColor(colour);
  auto box = [this](const char* caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("data", caption));
    b->onClick = [this](void* s) { doClick(s); };
    return b;
  };
  typeBox = box("Show object type");
  idBox = box("Show object id");
  styleBox = box("Show style number");
  stylenameBox = box("Show style name");
  capBox = box("Show caption");
  if (de) {
    multiBox = box("multi-line caption");
    haBox = box("as hectares");
    acreBox = box("as acres");
  } else {
    beforeBox = box("show user-defined fields first");
  }
  areaBox = box("Show polygon area");
  lenBox = box("Show line length");
  // A form of another group shows its own flags; otherwise the stored options.
  const bool fromForm = de && fgroup != kDataOptionsLiveGroup;
  auto init = [&](TcheckBox* b, bool formFlag) {
    if (b) b->setchecked(fromForm ? formFlag : dataOption(fgroup, keyOf(b), fieldOptions));
  };
  init(typeBox, de && de->withType);
  init(idBox, de && de->withId);
  init(styleBox, de && de->withStyle);
  init(stylenameBox, de && de->withStylename);
  init(capBox, de && de->withCaption);
  init(multiBox, de && de->multiLineCaption);
  init(areaBox, de && de->withArea);
  init(haBox, de && de->withHectares);
  init(acreBox, de && de->withacres);
  init(lenBox, de && de->withLength);
  init(beforeBox, false);
  syncEnabled();
  const bool withList = fcolumns && fcolumns->count() > 0;
  if (withList) {
    listBox = new TlistBox(this);
    listBox->setcheckList(true);
    listBox->onMouseUp2 = [this](void* s) { doClick(s); };
    allBut = new Tbutton(this);
    allBut->setCaption("Select all");
    allBut->onClick = [this](void* s) { doClick(s); };
    noneBut = new Tbutton(this);
    noneBut->setCaption("Select none");
    noneBut->onClick = [this](void* s) { doClick(s); };
  }
  title = osText().wd("data", "data fields");
  SetBounds(Left(), Top(), osScreen().gp(200), osScreen().gp(withList ? 308 : 188));
  onPreShow = [this](void*) { doPreShow(); };
}

TdataOptions::~TdataOptions() = default;

std::vector<TcheckBox*> TdataOptions::order() const {
  std::vector<TcheckBox*> out;
  for (TcheckBox* b : {typeBox, idBox, styleBox, stylenameBox, capBox, multiBox, areaBox, haBox,
                       acreBox, lenBox, beforeBox})
    if (b) out.push_back(b);
  return out;
}

std::string TdataOptions::keyOf(const TcheckBox* b) const {
  if (!b) return std::string();
  if (b == typeBox) return "ZQ:obtype";
  if (b == idBox) return "ZQ:id";
  if (b == styleBox) return "ZQ:style";
  if (b == stylenameBox) return "ZQ:stylename";
  if (b == capBox) return "ZQ:caption";
  if (b == multiBox) return "ZQ:multicaption";
  if (b == areaBox) return "ZQ:area";
  if (b == haBox) return "ZQ:hectares";
  if (b == acreBox) return "ZQ:acres";
  if (b == lenBox) return "ZQ:length";
  if (b == beforeBox) return "ZQ:datafirst";
  return std::string();
}

void TdataOptions::syncEnabled() {
  if (multiBox) multiBox->setenabled(capBox->checked());
  if (haBox) haBox->setenabled(areaBox->checked());
  if (acreBox) acreBox->setenabled(areaBox->checked());
}

void TdataOptions::doPreShow() {
  int32_t y = osScreen().gp(4);
  const int32_t w = Width() - osScreen().gp(16);
  TcheckBox* last = nullptr;
  for (TcheckBox* b : order()) {
    b->setColour(colour);
    const int32_t indent = b == multiBox || b == haBox || b == acreBox ? osScreen().gp(20) : 0;
    b->SetBounds(osScreen().gp(8) + indent, y, w - indent, osScreen().gp(16));
    last = b;
    y += osScreen().gp(18);
  }
  if (cancelBut) cancelBut->Hide();
  if (!listBox || !last) return;
  const int32_t top = last->Top() + osScreen().gp(34);
  listBox->SetBounds(2, top, Width() - 4,
                     std::max(osScreen().gp(20), Height() - osScreen().gp(28) - top));
  listBox->Clear();
  for (int32_t i = 0; i < fcolumns->count(); ++i) {
    listBox->Add(fcolumns->getName(i));
    listBox->SetSelected(i, !fcolumns->getitem(i)->hidden);
  }
  allBut->SetBounds(2, Height() - osScreen().gp(24), osScreen().gp(70), osScreen().gp(18));
  noneBut->SetBounds(osScreen().gp(4) + allBut->Width(), Height() - osScreen().gp(24),
                     osScreen().gp(70), osScreen().gp(18));
}

void TdataOptions::storeColumns() {
  if (!recent || !fcolumns) return;
  for (int32_t i = 0; i < fcolumns->count(); ++i)
    recent->updateCol(fieldOptions, *fcolumns->getitem(i));
}

void TdataOptions::doClick(void* sender) {
  if (listBox && (sender == listBox || sender == allBut || sender == noneBut)) {
    for (int32_t i = 0; i < fcolumns->count() && i < listBox->Count(); ++i) {
      if (sender == allBut || sender == noneBut) listBox->SetSelected(i, sender == allBut);
      fcolumns->getitem(i)->hidden = !listBox->Selected(i);
    }
    listBox->Invalidate();
    // Stored as the built-in keys are, so that the next rebuild of the
    // columns keeps the user's choice.
    storeColumns();
    return;
  }
  auto* b = static_cast<TcheckBox*>(sender);
  const std::string key = keyOf(b);
  if (key.empty()) return;
  const bool checked = b->checked();
  if (de) {
    if (b == typeBox) de->withType = checked;
    if (b == idBox) de->withId = checked;
    if (b == styleBox) de->withStyle = checked;
    if (b == stylenameBox) de->withStylename = checked;
    if (b == capBox) de->withCaption = checked;
    if (b == multiBox) de->multiLineCaption = checked;
    if (b == areaBox) de->withArea = checked;
    if (b == haBox) de->withHectares = checked;
    if (b == acreBox) de->withacres = checked;
    if (b == lenBox) de->withLength = checked;
  }
  storeDataOption(fgroup, key, checked, fieldOptions);
  syncEnabled();
}

} // namespace korvane
