// The plain, read-only attribute table of a layer (see r_layerTableView.h).
#include "tables/ui/r_layerTableView.h"

#include <filesystem>

#include "drawing/r_Data.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "tables/ui/r_dataOptions.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_strTable.h"

namespace korvane {

namespace {

// The dBase table of a shapefile: the ".dbf" beside it, in either letter
// case; empty when there is none.
std::string layerTableDbf(const std::string& shp) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* ext : {".dbf", ".DBF", ".Dbf"}) {
    fs::path p(shp);
    p.replace_extension(ext);
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return std::string();
}

bool layerTableIsShp(const std::string& name) {
  const std::string ext = std::filesystem::path(name).extension().string();
  return ext.size() == 4 && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 'h' &&
         (ext[3] | 0x20) == 'p';
}

} // namespace

TplainTableView::TplainTableView(Tcontrol* owner) : fdata(std::make_unique<Tdata>()) {
  ftable = new TZQstrTable(owner);
  ftable->readonly = true;
  ftable->fcolEdit = false;
  TZQgrid* g = ftable->g;
  // The cells come from the table straight, row by row as they show.
  g->onNeedValue = [this, g](void*) {
    const int32_t c = g->pendingcol, r = g->pendingrow;
    TgridCol* gc = g->col(c);
    if (!gc || r < 0 || r >= ftable->rows()) return;
    g->pendingValue = fdata->getitem(gc->colIndex, r);
  };
  g->onEdited = nullptr;
}

TplainTableView::~TplainTableView() {
  if (ftable) ftable->setCols(nullptr);
}

Tcontrol* TplainTableView::control() {
  return ftable;
}

void TplainTableView::show(Tlayer& layer) {
  ftable->setCols(nullptr);
  ftable->setRows(0);
  fdata->clear();
  if (TlayerFile* f = layer.getItem(0)) {
    if (layer.fIsLive) {
      fdata->setg(f->getg());
    } else if (layerTableIsShp(f->filename())) {
      const std::string dbf = layerTableDbf(f->filename());
      if (!dbf.empty()) fdata->setname(dbf);
    } else {
      fdata->setname(f->filename());
    }
  }
  if (!fdata->source()) {
    ftable->g->redraw();
    return;
  }
  ftable->setCols(&fdata->getcolumns());
  ftable->setRows(fdata->getDisplayedRecords());
  ftable->g->initScroll();
  ftable->g->redraw();
}

// ---------------------------------------------------------------------------
// The full view

TfullTableView::TfullTableView(Tcontrol* owner) {
  ftable = new TdataTable(owner);
  ftable->withMenu = false;
  ftable->onDataChanged = [this](void*) {
    if (onDataChanged) onDataChanged();
  };
  ftable->onLinkedDataChanged = [this](void*) {
    if (onLinkedDataChanged) onLinkedDataChanged();
  };
}

TfullTableView::~TfullTableView() = default;

Tcontrol* TfullTableView::control() {
  return ftable;
}

void TfullTableView::show(Tlayer& layer) {
  flayer = &layer;
  TlayerFile* f = layer.getItem(0);
  ftable->fieldOptions = layer.dataLink ? &layer.dataLink->fieldOptions : nullptr;
  TgobArray* g = f ? f->getg() : nullptr;
  if (g) {
    ftable->withDRAcolumns = true;
    ftable->setGroup(layer.fIsLive ? std::string("data options") : f->filename());
    if (!ftable->setg(g)) return;
  } else if (f && layerTableIsShp(f->filename())) {
    // A shapefile whose objects are not held: its dBase table, written back
    // over the file when the view leaves it.
    ftable->withDRAcolumns = false;
    const std::string dbf = layerTableDbf(f->filename());
    if (!dbf.empty() && !ftable->setname(dbf)) return;
  } else if (f) {
    ftable->withDRAcolumns = false;
    if (!ftable->setname(f->filename())) return;
  } else {
    return;
  }
  ftable->setLink(layer.dataLink.get());
  ftable->reenter();
}

bool TfullTableView::options(Tcontrol* beside) {
  TdataOptions d(nullptr, ftable->fieldOptions, ftable->group(), &ftable->data()->getcolumns());
  if (d.execute(beside) != 1) return false;
  ftable->refreshColumns();
  return true;
}

} // namespace korvane
