#include "editors/r_labelPage.h"

#include <algorithm>

#include "editors/r_pageControls.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

using namespace r_pageControls;

namespace {

constexpr int32_t labelTabText = 1, labelTabPanel = 2, labelTabArrow = 3;

Tedit* labelNumberEdit(TlabelPage* page) {
  auto* e = new Tedit(page);
  e->onChange = [page](void* sender) { page->doClick(sender); };
  return e;
}

TcomboBox* labelList(TlabelPage* page) {
  auto* b = new TcomboBox(page);
  b->onClick = [page](void* sender) { page->doClick(sender); };
  return b;
}

void labelShowNumber(Tedit* e, int32_t hundredths) {
  e->setText(osNumbers().DoubleToString(hundredths / 100.0, 2));
}

// The typed length as stored hundredths; false when it is not a number.
bool labelTypedLength(const Tedit* e, int32_t& code) {
  double v = 0;
  if (!osNumbers().StrToDouble(e->text(), v)) return false;
  code = lengthCode(v);
  return true;
}

} // namespace

TlabelPage::TlabelPage(Tcontrol* owner, int32_t group) : TstylePage(owner, group - caption_font) {
  fontgroup = group - caption_font;
  passCodes = {caption_panel_type, text_outline, text_autoheight, text_textheight,
               style_legendlabel};
  obType = fontgroup != 0 ? 20 : 0;
  withBackground = true;
  colour = appState().dlgColour;
  tabs = new Ttabs(this);
  tabs->colour = appState().dlgColour;
  tabs->add(osText().wd("styles", "Text"), labelTabText);
  tabs->add(osText().wd("styles", "Background panel"), labelTabPanel);
  tabs->add(osText().wd("styles", "Arrow"), labelTabArrow);
  tabs->onTab = [this](void*) { doTab(); };
  fp = new TfontPick(this);
  fp->onChange = [this](void* sender) { doClick(sender); };
  colourBut = r_pageControls::colour(this, osText().wd("styles", "Font colour"));
  htEdit = labelNumberEdit(this);
  boldbox = check(this, osText().wd("style", "bold"));
  italicBox = check(this, osText().wd("style", "italic"));
  haloBox = check(this, osText().wd("style", "with text halo"));
  outlineBox = check(this, osText().wd("style", "outline"));
  spaceBox = slider(this, 0, 50, 1, 0, "%", false);
  autoBox = check(this, osText().wd("style", "automatic height for new text objects"));
  textHeightEdit = labelNumberEdit(this);
  hjustifyBox = labelList(this);
  vJustifyBox = labelList(this);
  neverBox =
      check(this, osText().wd("style", "Never display a label for objects using this style"));
  backBox = labelList(this);
  backColourBut = r_pageControls::colour(this, osText().wd("styles", "Background colour"));
  opacityBox = slider(this, 0, 100, 1, 0, "%", false);
  marginBox = slider(this, 10, 100, 1, 0, "%", false);
  shadowBox = slider(this, 0, 6, 0.1, 1, "mm", false);
  arrowBox = labelList(this);
  arrowColourBut = r_pageControls::colour(this, osText().wd("general", "Colour"));
  arrowSizeEdit = labelNumberEdit(this);
  arrowWidEdit = labelNumberEdit(this);
  allBut = new Tbutton(this);
  allBut->setCaption(osText().wd("style", "Use these label settings for all the styles"));
  allBut->onClick = [this](void* sender) { doClick(sender); };
  onResize = [this](Tcontrol&) { doResize(); };
  tabs->setid(labelTabText);
  updatevalues();
}

void TlabelPage::bindingChanged() {
  if (mli != nullptr)
    obType = mli->obtype;
  else if (g != nullptr)
    obType = boundType();
  else if (fontgroup != 0)
    obType = 20;
}

void TlabelPage::fillBackList() {
  filling = true;
  backBox->Clear();
  backBox->add(osText().wd("styles", "no background"), back_none);
  backBox->add(osText().wd("styles", "panel"), back_panel);
  backBox->add(osText().wd("styles", "panel with border"), back_panelAndBorder);
  backBox->add(osText().wd("styles", "text with halo"), back_halo);
  if (obType == 6) {
    backBox->add(osText().wd("styles", "split circle"), back_splitcircle);
    backBox->add(osText().wd("styles", "circle"), back_circle);
  }
  filling = false;
}

void TlabelPage::fillHjustify() {
  filling = true;
  hjustifyBox->Clear();
  hjustifyBox->add(osText().wd("style", "left justified"), 0);
  hjustifyBox->add(osText().wd("style", "centre justified"), 6);
  hjustifyBox->add(osText().wd("style", "right justified"), 2);
  if (textLayout()) hjustifyBox->add(osText().wd("style", "stretch justified"), 32);
  if (vJustifyBox->Count() == 0) {
    vJustifyBox->add(osText().wd("style", "top justified"), 0);
    vJustifyBox->add(osText().wd("style", "centre justified"), 6);
    vJustifyBox->add(osText().wd("style", "bottom justified"), 8);
  }
  if (arrowBox->Count() == 0) {
    for (const int32_t a :
         {arrow_none, arrow_simple, arrow_arrow, arrow_sharp, arrow_blob, arrow_ring})
      arrowBox->add(codeToEnumerationStr(97, a), a);
    arrowBox->add(osText().wd("style", "grocer's label"), arrow_grocer);
  }
  filling = false;
}

void TlabelPage::updatevalues() {
  fillBackList();
  fillHjustify();
  filling = true;
  neverBox->setvarious(isVarious(caption_hidden));
  backBox->setVarious(isVarious(caption_panel_type));
  backColourBut->setVarious(isVarious(caption_panel_colour));
  colourBut->setVarious(isVarious(caption_colour));
  opacityBox->setVarious(isVarious(caption_panel_opacity));
  marginBox->setVarious(isVarious(caption_panel_margin));
  shadowBox->setVarious(isVarious(caption_panel_shadow));
  htEdit->setVarious(isVarious(caption_height));
  spaceBox->setVarious(isVarious(caption_extraspace));
  boldbox->setvarious(isVarious(caption_bold));
  italicBox->setvarious(isVarious(caption_italic));
  haloBox->setvarious(isVarious(caption_halo));
  outlineBox->setvarious(isVarious(text_outline));
  autoBox->setvarious(isVarious(text_autoheight));
  textHeightEdit->setVarious(isVarious(text_textheight));
  fp->setVarious(isVarious(caption_font));
  hjustifyBox->setVarious(isVarious(caption_hjustify));
  vJustifyBox->setVarious(isVarious(caption_vjustify));
  shadowBox->units = onGround() ? "m" : "mm";

  if (!backBox->various()) {
    backBox->setIndex(-1);
    backBox->setselid(getValue(caption_panel_type));
  }
  if (!neverBox->various()) neverBox->setchecked(getValue(caption_hidden) > 0);
  if (!backColourBut->various()) showColour(backColourBut, getValue(caption_panel_colour));
  if (!colourBut->various()) showColour(colourBut, getValue(caption_colour));
  if (!opacityBox->various()) opacityBox->setPos(getValue(caption_panel_opacity));
  if (!marginBox->various()) marginBox->setPos(getValue(caption_panel_margin));
  if (!htEdit->various()) labelShowNumber(htEdit, getValue(caption_height));
  if (!shadowBox->various()) shadowBox->setPos(getValue(caption_panel_shadow) / 100.0);
  if (!spaceBox->various()) spaceBox->setPos(getValue(caption_extraspace));
  if (!boldbox->various()) boldbox->setchecked(getValue(caption_bold) > 0);
  if (!italicBox->various()) italicBox->setchecked(getValue(caption_italic) > 0);
  if (!haloBox->various()) haloBox->setchecked(getValue(caption_halo) > 0);
  if (!outlineBox->various() && textLayout()) outlineBox->setchecked(getValue(text_outline) > 0);
  if (!fp->various()) {
    std::string name = fontman ? fontman->fontnameFromId(uint32_t(getValue(caption_font))) : "";
    fp->setname(name.empty() ? "Arial" : name);
  }
  if (!hjustifyBox->various()) {
    hjustifyBox->setIndex(-1);
    hjustifyBox->setselid(getValue(caption_hjustify));
  }
  if (!vJustifyBox->various()) {
    vJustifyBox->setIndex(-1);
    vJustifyBox->setselid(getValue(caption_vjustify));
  }
  if (!autoBox->various()) autoBox->setchecked(getValue(text_autoheight) > 0);
  if (!textHeightEdit->various()) labelShowNumber(textHeightEdit, getValue(text_textheight));
  showColour(arrowColourBut, getValue(caption_arrow_colour));
  labelShowNumber(arrowSizeEdit, getValue(caption_arrow_size));
  labelShowNumber(arrowWidEdit, getValue(caption_arrow_linewidth));
  arrowBox->setselid(getValue(caption_arrow_type));
  filling = false;
  doResize();
  updateButtons();
}

void TlabelPage::updateButtons() {
  const bool on = bound();
  const int32_t P = backBox->various() ? -1 : getValue(caption_panel_type);
  std::vector<Tcontrol*> lists = {fp,         colourBut,     boldbox,    italicBox,   haloBox,
                                  outlineBox, spaceBox,      autoBox,    hjustifyBox, vJustifyBox,
                                  backBox,    backColourBut, opacityBox, marginBox,   shadowBox,
                                  arrowBox,   arrowColourBut};
  auto enable = [](Tcontrol* c, bool e) {
    if (auto* s = dynamic_cast<TsliderLite*>(c))
      s->setEnable(e);
    else if (auto* b = dynamic_cast<TcheckBox*>(c))
      b->setenabled(e);
    else if (auto* cb = dynamic_cast<TcolourButton*>(c))
      cb->setEnabled(e);
    else if (auto* l = dynamic_cast<TcomboBox*>(c))
      l->setEnabled(e);
  };
  std::vector<bool> state(lists.size(), on);
  auto set = [&](Tcontrol* c, bool e) {
    for (size_t i = 0; i < lists.size(); ++i)
      if (lists[i] == c) state[i] = state[i] && e;
  };
  set(backColourBut, P >= 1 && P <= 5);
  backColourBut->setCaption(P == back_halo ? osText().wd("styles", "Text halo colour")
                                           : osText().wd("styles", "Colour"));
  set(opacityBox, P == 1 || P == 2 || P == 4 || P == 5);
  set(boldbox, P != 4 && P != 5);
  set(italicBox, P != 4 && P != 5);
  set(marginBox, P == 1 || P == 2);
  set(shadowBox, P == 1 || P == 2);
  textHeightEdit->setEnabled(on && !autoBox->checked());
  const bool never = !textLayout() && neverBox->checked();
  neverBox->setenabled(on);
  tabs->setEnabled(!never);
  for (size_t i = 0; i < lists.size(); ++i) enable(lists[i], state[i] && !never);
  for (Tedit* e : {htEdit, arrowSizeEdit, arrowWidEdit}) e->setEnabled(on);
  // The row and the button share the width.
  const int32_t x = osScreen().gp(8);
  if (!textLayout()) {
    backColourBut->setBounds(0, backBox->Top());
    const int32_t w = ClientWidth() - 3 * x - backColourBut->Width();
    backBox->SetBounds(x, backBox->Top(), std::max(int32_t(20), w), osScreen().gp(20));
    backColourBut->setBounds(2 * x + backBox->Width(), backBox->Top());
    doTab();
  }
  Invalidate();
}

void TlabelPage::doTab() {
  if (textLayout()) return;
  for (Tcontrol* c :
       std::vector<Tcontrol*>{fp,           colourBut,   htEdit,   boldbox,        italicBox,
                              haloBox,      outlineBox,  spaceBox, autoBox,        textHeightEdit,
                              hjustifyBox,  vJustifyBox, backBox,  backColourBut,  opacityBox,
                              marginBox,    shadowBox,   arrowBox, arrowColourBut, arrowSizeEdit,
                              arrowWidEdit, allBut})
    c->SetVisible(false);
  neverBox->SetVisible(!hideneverBox);
  switch (tabs->getid()) {
  case labelTabText:
    for (Tcontrol* c : std::vector<Tcontrol*>{colourBut, fp, htEdit, boldbox, italicBox})
      c->SetVisible(true);
    hjustifyBox->SetVisible(justifyPlaced && g == nullptr);
    vJustifyBox->SetVisible(justifyPlaced && g == nullptr);
    allBut->SetVisible(asStyleSet && mli != nullptr && ma == nullptr);
    break;
  case labelTabPanel:
    for (Tcontrol* c :
         std::vector<Tcontrol*>{backBox, backColourBut, opacityBox, shadowBox, marginBox})
      c->SetVisible(true);
    break;
  case labelTabArrow:
    for (Tcontrol* c :
         std::vector<Tcontrol*>{arrowColourBut, arrowSizeEdit, arrowWidEdit, arrowBox})
      c->SetVisible(true);
    break;
  default:
    break;
  }
  Invalidate();
}

void TlabelPage::doClick(void* sender) {
  if (filling || !bound()) return;
  int32_t v = 0;
  if (sender == backBox) {
    writeValue(caption_panel_type, backBox->getselId());
    backBox->setVarious(false);
    updateButtons();
  } else if (sender == backColourBut) {
    writeValue(caption_panel_colour, colourOf(backColourBut));
  } else if (sender == opacityBox) {
    writeValue(caption_panel_opacity, opacityBox->getPosi());
  } else if (sender == spaceBox) {
    writeValue(caption_extraspace, spaceBox->getPosi());
  } else if (sender == haloBox) {
    writeValue(caption_halo, haloBox->checked() ? 1 : 0);
  } else if (sender == outlineBox) {
    writeValue(text_outline, outlineBox->checked() ? 1 : 0);
    if (textLayout() && outlineBox->checked()) writeCode(text_outlinecolour, colourOf(colourBut));
  } else if (sender == colourBut) {
    const int32_t c = colourOf(colourBut);
    writeValue(caption_colour, c);
    fp->setFontColour(c);
    if (textLayout() && outlineBox->checked()) writeCode(text_outlinecolour, c);
  } else if (sender == neverBox) {
    writeValue(caption_hidden, neverBox->checked() ? 1 : 0);
    updateButtons();
  } else if (sender == htEdit) {
    if (labelTypedLength(htEdit, v)) writeValue(caption_height, v);
  } else if (sender == marginBox) {
    writeValue(caption_panel_margin, marginBox->getPosi());
  } else if (sender == shadowBox) {
    writeValue(caption_panel_shadow, sliderCode(shadowBox));
  } else if (sender == boldbox) {
    writeValue(caption_bold, boldbox->checked() ? 1 : 0);
  } else if (sender == italicBox) {
    writeValue(caption_italic, italicBox->checked() ? 1 : 0);
  } else if (sender == hjustifyBox) {
    writeValue(caption_hjustify, hjustifyBox->getselId());
  } else if (sender == vJustifyBox) {
    writeValue(caption_vjustify, vJustifyBox->getselId());
  } else if (sender == fp) {
    if (fontman) writeValue(caption_font, int32_t(fontman->fontID(fp->fontname())));
  } else if (sender == autoBox) {
    writeValue(text_autoheight, autoBox->checked() ? 1 : 0);
    updateButtons();
  } else if (sender == textHeightEdit) {
    if (labelTypedLength(textHeightEdit, v)) writeValue(text_textheight, v);
  } else if (sender == arrowColourBut) {
    writeValue(caption_arrow_colour, colourOf(arrowColourBut));
  } else if (sender == arrowSizeEdit) {
    if (labelTypedLength(arrowSizeEdit, v)) writeValue(caption_arrow_size, v);
  } else if (sender == arrowWidEdit) {
    if (labelTypedLength(arrowWidEdit, v)) writeValue(caption_arrow_linewidth, v);
  } else if (sender == arrowBox) {
    writeValue(caption_arrow_type, arrowBox->getselId());
  } else if (sender == allBut) {
    if (mli == nullptr || ma != nullptr || ms == nullptr) return;
    ms->library().setAllLabels(*mli);
  } else {
    return;
  }
  if (auto* c = dynamic_cast<TcheckBox*>(static_cast<Tcontrol*>(sender))) c->setvarious(false);
  if (auto* s = dynamic_cast<TsliderLite*>(static_cast<Tcontrol*>(sender))) s->setVarious(false);
  if (auto* b = dynamic_cast<TcolourButton*>(static_cast<Tcontrol*>(sender))) b->setVarious(false);
  if (onchange) onchange(this);
  if (!previewBox.isEmpty()) Invalidate();
}

void TlabelPage::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight(), x = osScreen().gp(8);
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  const bool objects = g != nullptr;
  int32_t y = 0;
  if (!textLayout()) {
    tabs->SetVisible(true);
    y = gp(16) + gp(4);
    tabs->SetBounds(0, y, W, gp(20));
    const int32_t th = tabs->gettabheight();
    y += th;
    neverBox->SetVisible(!hideneverBox);
    neverBox->SetBounds(x, gp(4), std::max(neverBox->NaturalWidth(), gp(40)), gp(16));
    y += gp(22);
    fp->SetBounds(x, y, W - gp(16), gp(20));
    y += gp(36);
    colourBut->setBounds(x, y);
    htEdit->SetBounds(W - gp(65), y, gp(35), gp(20));
    y += gp(24);
    boldbox->SetBounds(x, y, W - gp(16), gp(16));
    y += gp(20);
    italicBox->SetBounds(x, y, W - gp(16), gp(16));
    if (!objects) {
      y += gp(40);
      const int32_t w = (W - 3 * x) / 2;
      hjustifyBox->SetBounds(x, y, w, gp(20));
      vJustifyBox->SetBounds(w + 2 * x, y, w, gp(20));
      justifyPlaced = true;
    }
    y = th + gp(42);
    const int32_t bw = backColourBut->Width();
    backBox->SetBounds(x, y, std::max(int32_t(20), W - 3 * x - bw), gp(20));
    backColourBut->setBounds(backBox->Width() + 2 * x, y);
    y += gp(48);
    opacityBox->SetBounds(x, y, gp(200), gp(12));
    y += gp(30);
    marginBox->SetBounds(x, y, gp(200), gp(12));
    y += gp(30);
    shadowBox->SetBounds(x, y, gp(200), gp(12));
    allBut->setBounds(x, y + gp(16));
    arrowColourBut->setBounds(x, gp(48));
    y = gp(48) + gp(28);
    arrowSizeEdit->SetBounds(x + gp(120), y, gp(60), gp(20));
    y += gp(28);
    arrowWidEdit->SetBounds(x + gp(120), y, gp(60), gp(20));
    y += gp(28);
    arrowBox->SetBounds(x + gp(120), y, W - x - gp(124), gp(20));
  } else {
    tabs->SetVisible(false);
    neverBox->SetVisible(false);
    y = gp(16);
    fp->SetBounds(x, y, W - gp(16), gp(20));
    y += gp(36);
    colourBut->setBounds(x, y);
    y += gp(38);
    spaceBox->SetBounds(x, y, W - gp(16), gp(12));
    y += gp(18);
    autoBox->SetBounds(x, y, W - gp(16), gp(16));
    y += gp(18);
    textHeightEdit->SetBounds(x + gp(100), y, gp(60), gp(20));
    y += gp(24);
    boldbox->SetBounds(x, y, W - gp(16), gp(16));
    y += gp(20);
    italicBox->SetBounds(x, y, W - gp(16), gp(16));
    y += gp(16);
    haloBox->SetBounds(x, y, (W - gp(16)) / 2, gp(16));
    outlineBox->SetBounds((W - gp(16)) / 2 + x, y, (W - gp(16)) / 2, gp(16));
    if (!objects) {
      y += gp(34);
      const int32_t w = (W - 3 * x) / 2;
      hjustifyBox->SetBounds(x, y, w, gp(20));
      vJustifyBox->SetBounds(w + 2 * x, y, w, gp(20));
      justifyPlaced = true;
    }
    for (Tcontrol* c : std::vector<Tcontrol*>{fp, colourBut, spaceBox, autoBox, textHeightEdit,
                                              boldbox, italicBox, haloBox, outlineBox})
      c->SetVisible(true);
    htEdit->SetVisible(false);
    hjustifyBox->SetVisible(justifyPlaced && !objects);
    vJustifyBox->SetVisible(justifyPlaced && !objects);
    for (Tcontrol* c :
         std::vector<Tcontrol*>{backBox, backColourBut, opacityBox, marginBox, shadowBox, arrowBox,
                                arrowColourBut, arrowSizeEdit, arrowWidEdit, allBut})
      c->SetVisible(false);
  }
  if (previewbm != nullptr)
    previewBox =
        TRect{gp(12), H - gp(12) - previewbm->Height(), gp(12) + previewbm->Width(), H - gp(12)};
  else
    previewBox = TRect{gp(12), H - gp(12) - gp(130), W - gp(12), H - gp(12)};
  if (!textLayout()) {
    haloBox->SetVisible(false);
    outlineBox->SetVisible(false);
    spaceBox->SetVisible(false);
    autoBox->SetVisible(false);
    textHeightEdit->SetVisible(false);
    doTab();
  }
}

void TlabelPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (fontman) {
    TfontMan& f = *fontman;
    auto above = [&](Tcontrol* c, const std::string& s) {
      if (c->Visible()) f.CaptionT(canvas, c, s);
    };
    auto left = [&](Tcontrol* c, const std::string& s) {
      if (c->Visible()) f.CaptionL(canvas, c, s);
    };
    auto right = [&](Tcontrol* c, const std::string& s) {
      if (c->Visible()) f.CaptionR(canvas, c, s);
    };
    above(backBox, osText().wd("styles", "panel style"));
    above(opacityBox, osText().wd("styles", "opacity"));
    above(marginBox, osText().wd("styles", "margin"));
    above(shadowBox, osText().wd("styles", "shadow"));
    above(spaceBox, osText().wd("styles", "extra inter-character spacing"));
    above(fp, osText().wd("styles", "font"));
    std::string h = "default horizontal justification", v = "default vertical justification";
    if (mli == nullptr) {
      h = "horizontal justification";
      v = "vertical justification";
    } else if (hideneverBox) {
      h = "horizontal";
      v = "vertical";
    }
    above(hjustifyBox, osText().wd("styles", h));
    above(vJustifyBox, osText().wd("styles", v));
    left(textHeightEdit, osText().wd("styles", "fixed height"));
    left(htEdit, osText().wd("styles", "font height"));
    left(arrowSizeEdit, osText().wd("styles", "size"));
    left(arrowWidEdit, osText().wd("styles", "line width"));
    left(arrowBox, osText().wd("styles", "default arrow type"));
    const std::string unit = osText().wd("units", onGround() ? "metres" : "mm");
    right(textHeightEdit, osText().wd("units", "metres"));
    right(htEdit, unit);
    right(arrowSizeEdit, unit);
    right(arrowWidEdit, unit);
  }
  if (mli != nullptr && !hideneverBox) drawPreview(canvas, *this, previewbm, previewBox, *mli);
}

} // namespace korvane
