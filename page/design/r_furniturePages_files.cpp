// The image box and document box pages, and the document box's conversion.
// Operations: docBoxCacheFile, convertDocToMetafile, TimagePage
// (construction, setP, loadImage, doClick, doResize, Paint), TdocPage
// (construction, setP, chooseDocument, convert, doClick, doResize, Paint).
#include <filesystem>
#include <vector>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "page/design/r_furniturePages.h"
#include "page/model/r_docConvert.h"
#include "page/model/r_furniture.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "platform/imaging/image_codec.h"
#include "page/model/r_pageMetafile.h"
#include "styles/r_emf.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick_buttons.h"

namespace korvane {

namespace {

// The bytes of metafile `name` and its header; false for a missing file,
// one too large, or one that does not start with a metafile header.
bool pageReadMetafile(const std::string& name, std::vector<uint8_t>& bytes, TemfHeader& header) {
  TpageMetafile m;
  if (!readPageMetafile(name, m)) return false;
  bytes = std::move(m.bytes);
  header = m.header;
  return true;
}

// The file name under a page's open button, shortened to the page.
void pagePaintFile(Tcanvas& canvas, const Tcontrol& page, const Tcontrol& button,
                   const std::string& file) {
  if (file.empty()) return;
  canvas.Font.Color = TColor(0xFF0000);
  canvas.TextOut(button.Left(), button.Top() + button.Height() + osScreen().gp(2),
                 osScreen().shortenedFilename(canvas, page.ClientWidth() - osScreen().gp(8), file));
}

TcheckBox* pageCheck(TZQcontrol* page, const std::string& caption, TeditEvent click) {
  auto* b = new TcheckBox(page);
  b->setcaption(caption);
  b->colour = appState().dlgColour;
  b->onClick = std::move(click);
  return b;
}

} // namespace

std::string docBoxCacheFile(const Tpageitem& box) {
  return docCacheFile(box.uid);
}

bool convertDocToMetafile(Tpageitem& box, const std::string& target, std::string& why) {
  why.clear();
  if (box.ftype != t_doc || box.filename.empty()) {
    why = osText().wd("print", "the box shows no document");
    return false;
  }
  if (target.empty()) {
    why = osText().wd("print", "no metafile was named");
    return false;
  }
  const std::string cache = docBoxCacheFile(box);
  std::vector<uint8_t> bytes;
  TemfHeader header;
  if (box.uid <= 0 || !osFiles().FileExists(cache)) {
    why = osText().wd("print", "the document has no rendered metafile yet") + ": " + cache;
    return false;
  }
  if (!pageReadMetafile(cache, bytes, header)) {
    why = osText().wd("print", "the cached picture is not an Enhanced Metafile") + ": " + cache;
    return false;
  }
  // Written beside the target and renamed over it only when complete.
  std::string cause;
  if (!platform::saveFileBytes(
          target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          cause)) {
    why = osText().wd("print", "the metafile could not be written") + ": " + target + ": " + cause;
    return false;
  }
  box.setType(t_image);
  box.filename = target;
  if (header.frame.bottom > header.frame.top && header.frame.right > header.frame.left)
    box.aspect = double(header.frame.right - header.frame.left) /
                 double(header.frame.bottom - header.frame.top);
  osFiles().deletefile(cache);
  box.uid = 0;
  log("page document converted to " + target);
  return true;
}

namespace r_furniturePages {

// ---------------------------------------------------------------------------
// TimagePage

TimagePage::TimagePage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(110));
  openBut = new r_pick::TopenFileButton(this, "image", file_jpeg,
                                        pageFileTypes({file_bmp, file_tif, file_jpeg, file_emf}));
  openBut->setCaption(osText().wd("print", "Choose image") + " (jpg,tif,bmp,emf)");
  openBut->onResult = [this](void* s) { doClick(s); };
  originalBox = pageCheck(this, osText().wd("print", "Use metafile's original size"),
                          [this](void* s) { doClick(s); });
  fixedBox = pageCheck(this, osText().wd("print", "Set image width to the width of the box"),
                       [this](void* s) { doClick(s); });
  onResize = [this](Tcontrol&) { doResize(); };
}

void TimagePage::showBoxes() {
  const int32_t t = fp && !fp->filename.empty() ? osFileTypes().getFileType(fp->filename) : 0;
  originalBox->SetVisible(t == file_emf);
  fixedBox->SetVisible(t == file_bmp || t == file_tif || t == file_jpeg);
}

void TimagePage::setP(Tpageitem* box) {
  fp = box;
  if (!fp) return;
  showBoxes();
  originalBox->setchecked(fp->realsize);
  fixedBox->setchecked(fp->fixedwidth);
  Invalidate();
  log(pageControlPlace("page image page", this));
}

void TimagePage::loadImage(const std::string& file) {
  if (!fp || file.empty()) return;
  fp->filename = file;
  if (osFileTypes().getFileType(file) == file_emf) {
    std::vector<uint8_t> bytes;
    TemfHeader h;
    if (pageReadMetafile(file, bytes, h) && h.frame.bottom > h.frame.top &&
        h.frame.right > h.frame.left)
      fp->aspect = double(h.frame.right - h.frame.left) / double(h.frame.bottom - h.frame.top);
  } else {
    TimageInfo info;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && probeImage(file, info) && info.height > 0 &&
        info.width > 0)
      fp->aspect = double(info.width) / double(info.height);
  }
  fp->setwidth(fp->fwidth);
  showBoxes();
  log("page image " + file);
  Invalidate();
  if (onChange) onChange(this);
}

void TimagePage::doClick(void* sender) {
  if (!fp) return;
  if (sender == openBut) {
    loadImage(openBut->filename());
    return;
  }
  if (sender == originalBox)
    fp->realsize = originalBox->checked();
  else if (sender == fixedBox)
    fp->fixedwidth = fixedBox->checked();
  else
    return;
  if (onChange) onChange(this);
}

void TimagePage::doResize() {
  openBut->SetBounds(osScreen().gp(4), osScreen().gp(4),
                     std::max(osScreen().gp(160), ClientWidth() - osScreen().gp(8)),
                     osScreen().gp(20));
  originalBox->SetBounds(osScreen().gp(4), osScreen().gp(48), osScreen().gp(280),
                         osScreen().gp(18));
  fixedBox->SetBounds(osScreen().gp(4), osScreen().gp(48), osScreen().gp(280), osScreen().gp(18));
}

void TimagePage::Paint(Tcanvas& canvas) {
  pagePaintBack(canvas, *this);
  if (fp) pagePaintFile(canvas, *this, *openBut, fp->filename);
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace r_furniturePages

// ---------------------------------------------------------------------------
// TdocPage

TdocPage::TdocPage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(130));
  openBut = new r_pick::TopenFileButton(this, "doc", file_doc,
                                        pageFileTypes({file_rtf, file_doc, file_docx}));
  openBut->setCaption(osText().wd("print", "Choose document") + " (doc,docx,rtf)");
  openBut->onResult = [this](void* s) { doClick(s); };
  // The box draws a document through LibreOffice: without it none is offered.
  if (!docConverterAvailable()) {
    openBut->setEnabled(false);
    openBut->SetHint(osText().wd("general", "word documents need LibreOffice"));
    openBut->SetShowHint(true);
  }
  originalBox =
      pageCheck(this, osText().wd("print", "Use original size"), [this](void* s) { doClick(s); });
  saveBut = new r_pick::TsaveFileButton(this, "doc", file_emf, pageFileTypes({file_emf}));
  saveBut->setCaption(osText().wd("print", "Convert to Enhanced Metafile"));
  saveBut->onResult = [this](void* s) { doClick(s); };
  onResize = [this](Tcontrol&) { doResize(); };
}

void TdocPage::setP(Tpageitem* box) {
  fp = box;
  if (!fp) return;
  message.clear();
  originalBox->setchecked(fp->realsize);
  originalBox->setenabled(!fp->filename.empty());
  saveBut->setEnabled(!fp->filename.empty());
  Invalidate();
  log(pageControlPlace("page document page", this));
}

void TdocPage::chooseDocument(const std::string& file) {
  if (!fp || file.empty()) return;
  fp->filename = file;
  fp->uid = 0;
  message.clear();
  fp->setwidth(fp->fwidth);
  originalBox->setenabled(true);
  saveBut->setEnabled(true);
  log("page document " + file);
  Invalidate();
  if (onChange) onChange(this);
}

bool TdocPage::convert(const std::string& target) {
  if (!fp) return false;
  std::string why;
  if (!convertDocToMetafile(*fp, target, why)) {
    message = why;
    log("page document not converted: " + why);
    Invalidate();
    yo(why);
    return false;
  }
  message.clear();
  Invalidate();
  if (onConvert) onConvert(fp);
  if (onChange) onChange(this);
  return true;
}

void TdocPage::doClick(void* sender) {
  if (!fp) return;
  if (sender == openBut) {
    chooseDocument(openBut->filename());
  } else if (sender == saveBut) {
    if (!saveBut->filename().empty()) convert(saveBut->filename());
  } else if (sender == originalBox) {
    fp->realsize = originalBox->checked();
    if (onChange) onChange(this);
  }
}

void TdocPage::doResize() {
  openBut->SetBounds(osScreen().gp(4), osScreen().gp(4),
                     std::max(osScreen().gp(160), ClientWidth() - osScreen().gp(8)),
                     osScreen().gp(20));
  originalBox->SetBounds(osScreen().gp(4), osScreen().gp(48), osScreen().gp(200),
                         osScreen().gp(18));
  saveBut->SetBounds(osScreen().gp(4), osScreen().gp(72), osScreen().gp(200), osScreen().gp(20));
}

void TdocPage::Paint(Tcanvas& canvas) {
  pagePaintBack(canvas, *this);
  if (fp) pagePaintFile(canvas, *this, *openBut, fp->filename);
  if (!message.empty()) {
    canvas.Font.Color = TColor(0x0000C0);
    canvas.TextOut(osScreen().gp(4), saveBut->Top() + saveBut->Height() + osScreen().gp(6),
                   message);
  }
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
