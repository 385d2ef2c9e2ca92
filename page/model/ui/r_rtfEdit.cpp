// The rich-text box editor (see r_rtfEdit.h).
#include "page/model/ui/r_rtfEdit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "page/model/r_docConvert.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_font.h"
#include "ui/frame/r_pick_buttons.h"

namespace korvane {

namespace {

const int32_t rtfEditSizes[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                16, 18, 20, 24, 28, 32, 36, 48, 60, 72, 96};

// A size box text as points: only its digits, "." and "," are kept, and a
// number that is not whole gives 0.
int32_t rtfEditPoints(const std::string& text) {
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == ',') kept += c;
  if (kept.empty() || kept.size() > 6) return 0;
  for (char c : kept)
    if (c < '0' || c > '9') return 0;
  return std::stoi(kept);
}

} // namespace

TRtfEdit::TRtfEdit(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = osBlend().levelcolour(2);
  rtfedit = new TrichEdit(this);
  rtfedit->onChange = [this](TrichEdit*) {
    if (!floading && onChange) onChange(this);
  };
  rtfedit->onSelChange = [this](TrichEdit*) { doclick(rtfedit); };
  fontPick = new TfontPick(this);
  fontPick->onClick = [this](void*) { doclick(fontPick); };
  boldbox = new TcheckBox(this);
  boldbox->setcaption(osText().wd("styles", "Bold"));
  italicbox = new TcheckBox(this);
  italicbox->setcaption(osText().wd("styles", "Italic"));
  underlinebox = new TcheckBox(this);
  underlinebox->setcaption(osText().wd("styles", "Underline"));
  for (TcheckBox* b : {boldbox, italicbox, underlinebox})
    b->onClick = [this, b](void*) { doclick(b); };
  colBut = new TcolourButton(this);
  colBut->setCaption(osText().wd("sstyles", "Colour"));
  colBut->setcolour(0, 100);
  colBut->onSelect = [this](void*) { doclick(colBut); };
  charBut = new TZQbutton(this);
  charBut->setCaption("\xC2\xA9");
  charBut->colour = osBlend().FadeColour(0x0000FF, 0xFFFFFF, 85);
  charBut->onClick = [this](void*) { doclick(charBut); };
  sizebox = new TcomboBox(this);
  tokenBox = new TcomboBox(this);
  tokenBox->onClick = [this](void*) { doclick(tokenBox); };
  cp = new TcharPickLt(this);
  cp->setFontname(osScreen().defFontName());
  cp->SetVisible(false);
  cp->onClick = [this](void*) { doclick(cp); };
  bSet types;
  for (int32_t t : {file_rtf, file_txt, file_doc, file_docx}) types.set(t);
  openBut = new r_pick::TopenFileButton(this, "rtf", file_rtf, types);
  openBut->setCaption(osText().wd("general", "Import file"));
  openBut->onResult = [this](void*) { doclick(openBut); };
  if (!docConverterAvailable()) {
    // Word documents need LibreOffice.
    bSet plain;
    plain.set(file_rtf);
    plain.set(file_txt);
    openBut->setFilter(plain);
    openBut->SetHint(osText().wd("general", "Import file") + ": rtf, txt (" +
                     osText().wd("general", "word documents need LibreOffice") + ")");
  }
  rtfedit->defaults.font = osScreen().defFontName();
  rtfedit->defaults.halfPoints = 24;
}

TRtfEdit::~TRtfEdit() = default;

std::string TRtfEdit::gettext() const {
  return rtfedit->rtf();
}

void TRtfEdit::settext(const std::string& text) {
  setproc("settext");
  floading = true;
  if (text.empty()) {
    if (!firstTime) rtfedit->clear();
  } else {
    std::string why;
    if (!rtfedit->loadRtf(text, why)) log("TrtfEdit.settext read: " + why + " " + text);
  }
  firstTime = false;
  floading = false;
  setproc("");
}

bool TRtfEdit::loadfromfile(const std::string& filename) {
  setproc("loadfromfile");
  // Ending the procedure clears the control's error: the reason is kept.
  auto fail = [this](const std::string& why) {
    setproc("");
    ferr = why;
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec))
    return fail(osText().wd("general", "cannot read") + " " + filename);
  const int32_t type = osFileTypes().getFileType(filename);
  std::string bytes, why;
  bool ok = false;
  if (type == file_rtf || type == file_txt) {
    std::ifstream in(filename, std::ios::binary);
    if (in) {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      ok = !in.bad();
    }
    if (!ok) why = osText().wd("general", "cannot read") + " " + filename;
  } else if (type == file_doc || type == file_docx) {
    const Tprogress busy(osText().wd("general", "importing"));
    ok = doc2rtf(filename, bytes, why);
  } else {
    return fail(filename + ": " + osText().wd("general", "not a file of a type the editor reads"));
  }
  if (ok) {
    floading = true;
    if (type == file_txt && bytes.rfind("{\\rtf", 0) != 0) {
      rtfedit->loadText(bytes);
    } else if (!rtfedit->loadRtf(bytes, why)) {
      ok = false;
    }
    floading = false;
  }
  if (!ok) return fail(why);
  setproc("");
  return true;
}

bool TRtfEdit::savetofile(const std::string& filename) {
  std::string why;
  if (platform::saveFileBytes(filename, gettext(), why)) return true;
  seterr(why);
  return false;
}

void TRtfEdit::setfontname(const std::string& name) {
  rtfedit->defaults.font = name;
  if (fsizesFilled) fontPick->setname(name);
}

void TRtfEdit::setfontsize(int32_t points) {
  rtfedit->defaults.halfPoints = std::clamp(points, 1, 1638) * 2;
  if (fsizesFilled) {
    sizebox->settext(std::to_string(points) + " pt");
    setLineSpacing(points * 20);
  }
}

void TRtfEdit::setfontcolour(int32_t c) {
  rtfedit->fontColour = c;
  colBut->setcolour(c, 100);
}

void TRtfEdit::setcolour(int32_t c) {
  fcolour = c;
  colour = c;
  for (TcheckBox* b : {boldbox, italicbox, underlinebox}) b->setColour(c);
  Invalidate();
}

void TRtfEdit::setLinePercent(int32_t percent) {
  fspacePercent = percent;
  setLineSpacing(fspace);
}

void TRtfEdit::setLineSpacing(int32_t twips) {
  fspace = twips;
  const int32_t exact = int32_t(std::lround(twips * double(fspacePercent) / 100));
  const bool was = floading;
  floading = true;
  rtfedit->applyPara([&](TrtfPara& p) {
    p.sl = -exact;
    p.slmult = false;
    p.sa = 0;
    p.sb = twips / 4;
  });
  floading = was;
}

TrtfAttr TRtfEdit::CurrText() const {
  return rtfedit->selAttr();
}

void TRtfEdit::showSelection() {
  const TrtfAttr a = CurrText();
  boldbox->setchecked(a.bold);
  italicbox->setchecked(a.italic);
  underlinebox->setchecked(a.underline);
  fontPick->setname(a.font.empty() ? rtfedit->defaults.font : a.font);
  sizebox->settext(std::to_string(a.halfPoints / 2) + " pt");
  colBut->setcolour(a.colour < 0 ? rtfedit->fontColour : a.colour, 100);
}

void TRtfEdit::doclick(void* sender) {
  setproc("doclick");
  if (sender) log(static_cast<Tcontrol*>(sender)->ClassName());
  if (sender == rtfedit) {
    showSelection();
  } else if (sender == openBut) {
    if (loadfromfile(openBut->filename())) {
      if (onChange) onChange(this);
    } else if (!err().empty()) {
      errmsg(err());
    }
  } else if (sender == fontPick) {
    const std::string name = fontPick->fontname();
    rtfedit->applyAttr([&](TrtfAttr& a) { a.font = name; });
    cp->setFontname(name);
    rtfedit->SetFocus();
    if (onChangeParam) onChangeParam(this);
  } else if (sender == sizebox) {
    const std::string text = sizebox->gettext();
    const int32_t v = rtfEditPoints(text);
    if (v > 4) {
      rtfedit->applyAttr([&](TrtfAttr& a) { a.halfPoints = std::min(v, 1638) * 2; });
      setLineSpacing(v * 20);
    }
    if (!text.empty() && onChangeParam) onChangeParam(this);
  } else if (sender == boldbox || sender == italicbox || sender == underlinebox) {
    const bool on = static_cast<TcheckBox*>(sender)->checked();
    rtfedit->applyAttr([&](TrtfAttr& a) {
      if (sender == boldbox) a.bold = on;
      if (sender == italicbox) a.italic = on;
      if (sender == underlinebox) a.underline = on;
    });
    if (onChangeParam) onChangeParam(this);
  } else if (sender == colBut) {
    const int32_t c = colBut->getcolI();
    rtfedit->applyAttr([&](TrtfAttr& a) { a.colour = c; });
  } else if (sender == charBut) {
    fopen = !fopen;
    Resize();
    if (onChangeParam) onChangeParam(this);
  } else if (sender == tokenBox) {
    const int32_t i = tokenBox->getIndex();
    if (i > 0 && size_t(i) < ftokens.size()) {
      rtfedit->insertText(ftokens[size_t(i)]);
      rtfedit->SetFocus();
    }
    if (i != 0 && tokenBox->getIndex() != 0) tokenBox->setIndex(0);
  } else if (sender == cp) {
    if (cp->result) {
      std::string s;
      const char32_t c = cp->result;
      if (c < 0x80) {
        s += char(c);
      } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
      } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
      }
      rtfedit->insertText(s);
    }
  }
  setproc("");
}

int32_t TRtfEdit::alignmentAt(int32_t x, int32_t y) const {
  if (jlbox.contains(x, y)) return 1;
  if (jcbox.contains(x, y)) return 2;
  if (jrbox.contains(x, y)) return 3;
  return 0;
}

void TRtfEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  hit = alignmentAt(x, y);
  sethand(hit != 0);
}

void TRtfEdit::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  hit = alignmentAt(x, y);
  if (hit == 0) return;
  const int32_t align = hit - 1; // 0 left, 1 centre, 2 right
  rtfedit->applyPara([&](TrtfPara& p) { p.align = align; });
  if (onChangeParam) onChangeParam(this);
}

void TRtfEdit::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width(), H = Height();
  const int32_t x = underlinebox->NaturalWidth();
  const int32_t x2 = x + osScreen().gp(8);
  fontPick->SetBounds(x2 + osScreen().gp(4), osScreen().gp(2),
                      std::min(W - x2 - osScreen().gp(8), osScreen().gp(250)), fontPick->Height());
  int32_t y = fontPick->Height() + osScreen().gp(6);
  if (!fsizesFilled) {
    fsizesFilled = true;
    fontPick->setname(rtfedit->defaults.font);
    for (int32_t s : rtfEditSizes) sizebox->add(std::to_string(s) + " pt", s);
    sizebox->setselid(12);
    sizebox->onClick = [this](void*) { doclick(sizebox); };
    sizebox->onChange = [this](void*) { doclick(sizebox); };
    setLineSpacing(rtfedit->defaults.halfPoints * 10);
  }
  if (tokenBox->Count() != int32_t(ftokens.size())) {
    tokenBox->Clear();
    for (size_t i = 0; i < ftokens.size(); ++i) tokenBox->add(ftokens[i], int32_t(i));
    tokenBox->setIndex(0);
  }
  const bool tokens = !ftokens.empty();
  charBut->SetHint(osText().wd(
      "publish",
      fopen ? (tokens ? "Hide special characters and tokens" : "Hide special characters")
            : (tokens ? "Show special characters and tokens" : "Show special characters")));
  const int32_t sh = sizebox->Height();
  charBut->SetBounds(x2 + osScreen().gp(4), y - osScreen().gp(1), osScreen().gp(32), sh);
  sizebox->SetBounds(x2 + osScreen().gp(40), y, osScreen().gp(60), sh);
  colBut->SetBounds(x2 + osScreen().gp(110), y, colBut->Width(), sh);
  y += sh + osScreen().gp(4);
  boldbox->SetBounds(osScreen().gp(4), 0, x, osScreen().gp(14));
  italicbox->SetBounds(osScreen().gp(4), osScreen().gp(14), x, osScreen().gp(14));
  underlinebox->SetBounds(osScreen().gp(4), osScreen().gp(28), x, osScreen().gp(14));
  const int32_t w = (x2 - osScreen().gp(12)) / 3;
  jlbox = TRect{osScreen().gp(4), osScreen().gp(44), osScreen().gp(4) + w, y - osScreen().gp(4)};
  jcbox = TRect{jlbox.left + w + 2, jlbox.top, jlbox.right + w + 2, jlbox.bottom};
  jrbox = TRect{jcbox.left + w + 2, jcbox.top, jcbox.right + w + 2, jcbox.bottom};
  tokenBox->SetVisible(tokens);
  if (tokens) {
    tokenBox->SetBounds(osScreen().gp(4), y, W - osScreen().gp(8), tokenBox->Height());
    y += tokenBox->Height() + osScreen().gp(4);
  }
  // The text area under its caption, inside a one-pixel frame.
  captionY = y;
  y += osScreen().gp(14);
  const int32_t h = fopen ? (H - y) / 2 : 0;
  rtfedit->SetBounds(1, y + 1, std::max(1, W - 2),
                     std::max(osScreen().gp(20), H - h - osScreen().gp(24) - y) - 2);
  openBut->SetBounds(0, H - osScreen().gp(22), openBut->Width(), osScreen().gp(20));
  cp->SetVisible(fopen);
  if (fopen) cp->SetBounds(0, H - osScreen().gp(24) - h, W, h);
  Invalidate();
}

void TRtfEdit::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(fcolour);
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsClear;
  auto strokes = [&](const TRect& b, const int32_t from[4], const int32_t to[4]) {
    canvas.Rectangle(b);
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t y = b.top + (b.bottom - b.top) * (k + 1) / 5;
      canvas.MoveTo(b.left + from[k], y);
      canvas.LineTo(b.left + to[k], y);
    }
  };
  const int32_t w = jlbox.right - jlbox.left - 4;
  const int32_t lf[4] = {4, 4, 4, 4}, lt[4] = {w, w - 6, w - 4, w - 8};
  const int32_t cf[4] = {4, 7, 6, 8}, ct[4] = {w, w - 3, w - 2, w - 4};
  const int32_t rf[4] = {2, 8, 6, 10}, rt[4] = {w, w, w, w};
  strokes(jlbox, lf, lt);
  strokes(jcbox, cf, ct);
  strokes(jrbox, rf, rt);
  canvas.Font.Color = clBlack;
  canvas.TextOut(osScreen().gp(4), captionY, osText().wd("style", "text"));
  const TRect r = rtfedit->BoundsRect();
  canvas.Pen.Color = TColor(0x808080);
  canvas.Rectangle(TRect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
