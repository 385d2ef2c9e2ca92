// The actions of the "Actions" section that change or write the selection:
// delete, save as a drawing file, export attributes (dBase and CSV), crop
// the live layer, transforms through the vector engine, and the undo steps
// and previous-live-layer snapshots around them.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "backup/r_backUp.h"
#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_gpxWords.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "platform/core/pl_save.h"
#include "selection/ui/r_selCriteria.h"
#include "selection/ui/r_selPage.h"
#include "selection/ui/r_selPopOuts.h"
#include "storage/r_dataLinks.h"
#include "storage/r_dbase.h"
#include "geometry/r_Geom.h"
#include "topology/r_crop.h"
#include "ui/controls/r_edit_editors.h"

namespace korvane {

namespace {

// Removes the objects of `doomed` from `g` in one pass; the drawing frees
// them (its onDelete fires for each). Later objects keep their order and
// are renumbered once.
void selActRemove(TgobArray& g, const std::unordered_set<Tgob*>& doomed) {
  if (doomed.empty()) return;
  if (!g.owned || g.onGetItem) {
    // Objects loaded on demand or held by reference: the drawing's own
    // delete keeps its bookkeeping.
    for (int32_t i = g.count() - 1; i >= 0; --i)
      if (doomed.count(g.a[size_t(i)])) g.delete_(i);
    return;
  }
  size_t out = 0;
  for (size_t i = 0; i < g.a.size(); ++i) {
    Tgob* ob = g.a[i];
    if (ob && doomed.count(ob)) {
      g.pendingIndex = int32_t(i);
      if (g.onDelete) g.onDelete(ob);
      delete ob;
      continue;
    }
    g.a[out] = ob;
    if (ob) ob->index = uint32_t(out);
    ++out;
  }
  g.a.resize(out);
  g.setChanged(true);
}

// The text as valid UTF-8: a byte that starts no valid sequence (overlong
// forms and surrogates included) becomes U+FFFD, so that a reader takes the
// whole file as UTF-8.
std::string selActUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  for (; i < n && p[i] < 0x80; ++i) {
  }
  if (i == n) return s;
  std::string out(s, 0, i);
  while (i < n) {
    const unsigned c = p[i];
    const size_t len = c < 0x80             ? 1
                       : (c & 0xE0) == 0xC0 ? 2
                       : (c & 0xF0) == 0xE0 ? 3
                       : (c & 0xF8) == 0xF0 ? 4
                                            : 0;
    bool ok = len > 0 && i + len <= n;
    char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      appendUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    out.append(s, i, len);
    i += len;
  }
  return out;
}

// RFC 4180: a field holding a comma, a double quote or a line break (or
// always, for captions and ids) between double quotes, inner ones doubled.
std::string selActCsvField(const std::string& raw, bool always) {
  const std::string text = selActUtf8(raw);
  const bool needs = always || text.find_first_of(",\"\r\n") != std::string::npos;
  if (!needs) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// The object type's word; CSV rows name a type without one "unknown".
std::string selActTypeWord(int32_t type, bool csv) {
  std::string w = objectTypeWord(type);
  return w.empty() && csv ? "unknown" : w;
}

bool selActWriteText(const std::string& filename, const std::string& text, std::string& why) {
  platform::TsaveFile save;
  if (!save.begin(filename, why)) return false;
  if (!save.write(text, why)) return false;
  return save.commit(why);
}

} // namespace

double TactionPage::proposedBufferWidth(double width, double height) {
  const double v = std::max(width, height) / 20;
  double d = 1;
  for (int32_t k = 0; v > d && k < 400; ++k) d *= k % 3 == 0 ? 2.5 : 2;
  return d;
}

bool TactionPage::deleteSelection() {
  if (!fg || fg->count() == 0) return false;
  TgobArray* target = fg->a[0] ? fg->a[0]->g : nullptr;
  log("TactionPage.doClick delete a1 " + std::to_string(target ? target->count() : 0));
  // Everything that borrowed the objects lets go of them first.
  if (selpage && selpage->onSelectToolClear) selpage->onSelectToolClear();
  if (gsp && gsp->dp) {
    gsp->dp->forgetObjects();
    gsp->dp->shownBefore.clear();
  }
  std::unordered_map<TgobArray*, std::unordered_set<Tgob*>> byDrawing;
  TgobArray* fallback = gsp ? gsp->layerG() : nullptr;
  for (Tgob* ob : fg->a)
    if (ob) byDrawing[ob->g ? ob->g : fallback].insert(ob);
  fg->a.clear();
  if (fmanual) fmanual->a.clear();
  if (gsp) gsp->clear();
  log("TactionPage.doClick delete b");
  for (auto& [g, obs] : byDrawing)
    if (g) {
      selActRemove(*g, obs);
      g->updateBounds();
    }
  log("TactionPage.doClick delete c");
  if (gsp && gsp->dp) gsp->dp->update();
  log("TactionPage.doClick delete d");
  return true;
}

bool TactionPage::saveSelection(const std::string& filename) {
  lastError.clear();
  if (!fg || fg->count() == 0) {
    lastError = "nothing selected";
    return false;
  }
  TgobArray out;
  out.owned = false;
  out.a = fg->a;
  if (TgobArray* g = gsp ? gsp->layerG() : nullptr) {
    out.inheritColumns(*g);
    out.projectionDef = g->projectionDef;
  }
  out.updateBounds();
  TwriteDra w;
  const bool ok = w.write(out, filename);
  out.a.clear();
  if (!ok) lastError = osText().wd("select", "the selection could not be saved") + ": " + w.err();
  return ok;
}

bool TactionPage::SaveAttributes(const std::string& filename, bool builtIn, TdataLinkLite* link) {
  lastError.clear();
  TgobArray* g = gsp ? gsp->layerG() : nullptr;
  Tcolumns* cols = fg ? &fg->columns() : nullptr;
  if (g && cols && cols->count() == 0) cols = &g->columns();
  const int32_t nc = cols ? cols->count() : 0;
  Tdata* data = link ? link->data.get() : nullptr;
  const int32_t nl = data ? data->getcolumns().count() : 0;
  if (!fg || (nc == 0 && !builtIn && nl == 0)) {
    lastError = "nothing to write";
    return false;
  }
  const int32_t type = osFileTypes().getFileType(filename);
  if (type != file_dbf && type != file_csv) {
    lastError = "neither a dBase nor a CSV file: " + filename;
    return false;
  }
  std::vector<Tgob*> obs;
  for (Tgob* ob : fg->a)
    if (ob) obs.push_back(ob);

  if (type == file_csv) {
    std::string text;
    std::vector<std::string> header;
    if (builtIn)
      for (const char* h : {"object type", "caption", "id", "area", "length", "style number"})
        header.push_back(h);
    for (int32_t c = 0; c < nc; ++c) header.push_back(selActCsvField(cols->getName(c), true));
    for (int32_t c = 0; c < nl; ++c)
      header.push_back(selActCsvField(data->getcolumns().getName(c), true));
    auto joinLine = [&text](const std::vector<std::string>& fields) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) text += ',';
        text += fields[i];
      }
      text += "\r\n";
    };
    joinLine(header);
    std::vector<std::string> f;
    for (Tgob* ob : obs) {
      f.clear();
      if (builtIn) {
        const int32_t t = ob->obType();
        const bool known = t == o_point || t == o_line || t == o_polyGon || t == o_text;
        f.push_back(selActTypeWord(t, true));
        f.push_back(selActCsvField(known ? osText().Bartext(ob->caption()) : std::string(), true));
        f.push_back(selActCsvField(known ? ob->id_() : std::string(), true));
        f.push_back(t == o_polyGon ? osNumbers().DoubleToStrUK(ob->getarea(), 2) : "0");
        f.push_back(t == o_line || t == o_polyGon ? osNumbers().DoubleToStrUK(ob->getlength(), 2)
                                                  : "0");
        f.push_back(std::to_string(ob->styleNumber));
      }
      TStrings& values = ob->dataList();
      for (int32_t c = 0; c < nc; ++c) {
        const std::string v = c < int32_t(values.size()) ? values[size_t(c)] : std::string();
        f.push_back(selActCsvField(v, cols->getitem(c)->fttype == ftString && !v.empty()));
      }
      for (int32_t c = 0; c < nl; ++c) f.push_back(selActCsvField(link->getValue(ob, c), false));
      joinLine(f);
    }
    std::string why;
    if (!selActWriteText(filename, text, why)) {
      lastError = osText().wd("select", "the attributes could not be exported") + ": " + why;
      return false;
    }
    return true;
  }

  // dBase: UTF-8 cells, names unique after the cut to 11 letters.
  std::vector<TdbfWriter::Field> fields;
  auto fieldOf = [](const Tcolumn& c) {
    TdbfWriter::Field f;
    f.name = c.name;
    switch (c.fttype) {
    case ftInteger:
      f.letter = 'N';
      f.width = 10;
      break;
    case ftFloat:
      f.letter = 'N';
      f.width = 16;
      f.decimals = std::clamp(c.decplaces, 0, 8);
      break;
    case ftBoolean:
      f.letter = 'L';
      f.width = 1;
      break;
    case ftDate:
      f.letter = 'D';
      f.width = 8;
      break;
    default:
      f.letter = 'C';
      f.width = c.customWidth && c.dbfwidth > 0 ? std::min<int32_t>(c.dbfwidth, 254) : 80;
      break;
    }
    return f;
  };
  if (builtIn) {
    fields.push_back({"OBTYPE", 'C', 12, 0});
    fields.push_back({"CAPTION", 'C', 40, 0});
    fields.push_back({"ID", 'C', 12, 0});
    fields.push_back({"AREA", 'N', 16, 2});
    fields.push_back({"LINELENGTH", 'N', 16, 2});
    fields.push_back({"STYLENUM", 'N', 8, 0});
  }
  for (int32_t c = 0; c < nc; ++c) fields.push_back(fieldOf(*cols->getitem(c)));
  for (int32_t c = 0; c < nl; ++c) fields.push_back(fieldOf(*data->getcolumns().getitem(c)));
  // Text fields grow to their longest value (up to dBase's 254 bytes), so
  // that no value is cut.
  auto widen = [&fields](size_t i, const std::string& v) {
    if (i < fields.size() && fields[i].letter == 'C' && int32_t(v.size()) > fields[i].width)
      fields[i].width = std::min<int32_t>(int32_t(v.size()), 254);
  };
  const size_t first = builtIn ? 6 : 0;
  for (Tgob* ob : obs) {
    if (builtIn) {
      widen(1, osText().Bartext(ob->caption()));
      widen(2, ob->id_());
    }
    TStrings& values = ob->dataList();
    for (int32_t c = 0; c < nc && c < int32_t(values.size()); ++c)
      widen(first + size_t(c), values[size_t(c)]);
    for (int32_t c = 0; c < nl; ++c) widen(first + size_t(nc + c), link->getValue(ob, c));
  }
  TdbfWriter w;
  if (!w.begin(fields, 65001)) {
    lastError = w.err();
    return false;
  }
  TStrings row;
  for (Tgob* ob : obs) {
    row.clear();
    if (builtIn) {
      row.push_back(selActTypeWord(ob->obType(), false));
      row.push_back(osText().Bartext(ob->caption()));
      row.push_back(ob->id_());
      row.push_back(osNumbers().DoubleToStrUK(ob->getarea(), 2));
      row.push_back(osNumbers().DoubleToStrUK(ob->getlength(), 2));
      row.push_back(std::to_string(ob->styleNumber));
    }
    TStrings& values = ob->dataList();
    for (int32_t c = 0; c < nc; ++c)
      row.push_back(c < int32_t(values.size()) ? values[size_t(c)] : std::string());
    for (int32_t c = 0; c < nl; ++c) row.push_back(link->getValue(ob, c));
    w.addRow(row);
  }
  if (w.refused > 0) {
    // A value the table cannot hold (too long, or no number in a number
    // field) would be cut or left blank: nothing is written.
    lastError = osText().wd("select", "the attributes could not be exported") + ": " +
                std::to_string(w.refused) + " " + osText().wd("select", "values cannot be stored") +
                ", " + w.firstRefused;
    return false;
  }
  if (!w.save(filename)) {
    lastError = osText().wd("select", "the attributes could not be exported") + ": " + w.err();
    return false;
  }
  return true;
}

bool TactionPage::clipLiveLayer(TgobArray& drawing) {
  lastError.clear();
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (fisLive || !live) return false;
  Tcrop crop;
  bool kept = false;
  if (drawing.count() == 1 && drawing.a[0] && drawing.a[0]->obType() == o_polyGon) {
    Tgob& p = *drawing.a[0];
    kept = crop.crop(*live, -1, p.xy, p.x1, p.y1, p.x2, p.y2);
  } else {
    kept = crop.crop(*live, drawing);
  }
  if (!kept) {
    // Nothing of the live layer lies inside: it stays as it was.
    lastError =
        osText().wd("select", "the selected polygons miss the live layer: it is left as it was");
    return false;
  }
  live->updateBounds();
  return true;
}

bool TactionPage::transform(int32_t code, double width) {
  lastError.clear();
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (!fisLive || !live || !fg || fg->count() == 0 || !onTransform) {
    lastError = "nothing to transform";
    return false;
  }
  // The engine works on copies: the selection stays until results come back.
  TgobArray work;
  work.inheritColumns(*live);
  work.projectionDef = live->projectionDef;
  for (Tgob* ob : fg->a)
    if (ob) work.getItem(work.add())->assign(*ob);
  work.updateBounds();
  double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  if (viewBox) viewBox(bx1, by1, bx2, by2);
  std::string why;
  bool ok = false;
  if (code >= 901 && code <= 903) {
    ok = onBuffer && width > 0 && std::isfinite(width) && onBuffer(work, code, width, why);
  } else if (code == 1019) {
    ok = onTransform(work, 1014, bx1, by1, bx2, by2, why) &&
         onTransform(work, 1007, bx1, by1, bx2, by2, why);
  } else if (code == 1020) {
    // The faces of the overlay of the polygons' outlines, kept where they
    // lie inside one of the polygons: polygons that no longer overlap.
    TgobArray faces;
    for (Tgob* ob : work.a)
      if (ob && ob->obType() == o_polyGon)
        for (const Txyvalues& ring : ob->xy)
          if (ring.size() > 1) faces.getItem(faces.add(o_line, ring));
    faces.updateBounds();
    ok = faces.count() > 0 && onTransform(faces, 1014, bx1, by1, bx2, by2, why) &&
         onTransform(faces, 1007, bx1, by1, bx2, by2, why);
    if (ok) {
      for (int32_t i = faces.count() - 1; i >= 0; --i) {
        Tgob* f = faces.getItem(i);
        if (!f) continue;
        faces.getseed(*f);
        if (f->obType() != o_polyGon || f->seedx == seed_unset ||
            work.hitPoly(f->seedx, f->seedy) < 0)
          faces.delete_(i);
      }
      work.clearObjects();
      for (Tgob* f : faces.a)
        if (f) {
          Tgob* face = work.getItem(work.add());
          face->assign(*f);
          face->updateBounds();
        }
      work.updateBounds();
    }
  } else {
    ok = onTransform(work, code, bx1, by1, bx2, by2, why);
  }
  if (!ok || work.count() == 0) {
    lastError =
        osText().wd("select", "the transform made nothing: the selection is left as it was");
    if (!why.empty()) lastError += " (" + why + ")";
    return false;
  }
  selActBefore(live);
  deleteSelection();
  const int32_t first = live->count();
  for (int32_t i = 0; i < work.count(); ++i)
    if (Tgob* r = work.getItem(i)) live->getItem(live->add())->assign(*r);
  live->updateBounds();
  const bool selectResults = code != 1007 && code != 1019 && code != 1020;
  if (selectResults && fmanual && gsp) {
    for (int32_t i = first; i < live->count(); ++i) fmanual->a.push_back(live->getItem(i));
    gsp->refreshSelection();
    if (fg->count() > 0 && fg->a[0]) fg->a[0]->state = gob_select;
  }
  if (gsp && gsp->dp) gsp->dp->update();
  if (onRedrawLive) onRedrawLive();
  if (bul) bul->save("transform");
  return true;
}

void TactionPage::releaseLiveSelection() {
  if (selpage && selpage->onSelectToolClear) selpage->onSelectToolClear();
  if (gsp && gsp->dp) {
    gsp->dp->forgetObjects();
    gsp->dp->shownBefore.clear();
  }
  if (fg) fg->a.clear();
  if (fmanual) fmanual->a.clear();
  if (gsp) gsp->clear();
}

void TactionPage::liveChanged(const char* clue) {
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (live) {
    live->setChanged(true);
    live->updateBounds();
  }
  if (gsp && gsp->dp) gsp->dp->update();
  if (onRedrawLive) onRedrawLive();
  if (bul && live) bul->save(clue);
}

bool TactionPage::amendLabels(int32_t code, int32_t sx, int32_t sy) {
  lastError.clear();
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (!fisLive || !live || !fg || fg->count() == 0) return false;
  bool changed = false;
  const char* clue = code == 1011   ? "shift"
                     : code == 1012 ? "stretch"
                     : code == 1018 ? "circles"
                                    : "labels";
  if (code == 1107) {
    // Every selected polygon's label point moves to the inside of its parts.
    selActBefore(live);
    TlineMan lm;
    for (Tgob* ob : fg->a) {
      if (!ob || ob->obType() != o_polyGon) continue;
      double x = 0, y = 0;
      if (!lm.seedPoint(x, y, ob->xy)) continue;
      ob->seedx = x;
      ob->seedy = y;
      ob->labelx = 0.0;
      ob->labely = 0.0;
      ob->labelJustify = 1;
      ob->setHjustify(6);
      ob->setVjustify(6);
      changed = true;
    }
  } else if (code == selPop_threeWords) {
    return threeWordCaptions(*live);
  } else {
    fg->updateBounds();
    labelPanel = std::make_unique<TlabelPopOut>();
    labelPanel->fg = fg;
    labelPanel->setOption(code);
    double unused = 0;
    const bool ok = onPopUp && onPopUp(*labelPanel, sx, sy, unused);
    if (ok) {
      labelPanel->prepare();
      selActBefore(live);
      changed = labelPanel->apply();
    }
    labelPanel.reset();
  }
  if (changed) liveChanged(clue);
  return changed;
}

bool TactionPage::threeWordCaptions(TgobArray& live) {
  if (!threeWordsOffered || !threeWordsOffered()) {
    lastError =
        osText().wd("select", "three-word captions need a what3words key: type it in the Help "
                              "tab's preferences");
    return false;
  }
  TlatLong2 ll;
  int32_t type = p_UKgrid, epsg = 27700;
  if (projectSystem) projectSystem(type, epsg);
  if (type == p_epsg && epsg > 0)
    ll.setEpsg(epsg);
  else
    ll.setProj(type);
  TexportWords words;
  if (threeWords) words.service = threeWords;
  // The busy window shows the progress once the user has said yes.
  std::optional<Tprogress> busy;
  bool declined = false;
  words.ask = [this, &busy, &declined](const std::string& question) {
    const bool yes = onAsk ? onAsk(question) : confirm(question);
    if (yes && !busy) busy.emplace(osText().wd("select", "three-word addresses"));
    declined = !yes;
    return yes;
  };
  std::string why;
  fg->updateBounds();
  selActBefore(&live);
  const int32_t changed = selThreeWordCaptions(*fg, words, &ll, why);
  busy.reset();
  log("TactionPage.doClick three words " + std::to_string(words.asked) + " asked, " +
      std::to_string(std::max(changed, 0)) + " captions");
  if (changed <= 0) {
    // The user's own no needs no message.
    if (!declined) lastError = why;
    return false;
  }
  liveChanged("three-word captions");
  return true;
}

bool TactionPage::amendTexts(int32_t entry, int32_t sx, int32_t sy) {
  lastError.clear();
  std::vector<Tgob*> texts;
  if (fg)
    for (Tgob* ob : fg->a)
      if (ob && ob->obType() == o_text) texts.push_back(ob);
  if (texts.empty()) return false;
  screenx = sx;
  screeny = sy;
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  const bool onLive = fisLive && live;
  const char* clue = "text justification";
  std::function<void()> change;
  if (entry == 1) {
    TdistanceEdit pop;
    pop.title = osText().wd("utility", "text height");
    pop.mp = metresPerPixel ? metresPerPixel() : 1;
    double h = texts.back()->textheight;
    if (!onPopUp || !onPopUp(pop, sx, sy, h)) return false;
    // A height that is no positive number draws nothing: it changes nothing.
    if (!(h > 0) || !std::isfinite(h)) return false;
    clue = "text height";
    change = [&texts, h] {
      for (Tgob* ob : texts) ob->textheight = h;
    };
  } else if (entry == 4) {
    TpickValue pop;
    pop.SetCaption(osText().wd("utilities", "text rotation"));
    pop.units = osText().wd("units", "degrees");
    pop.scale = 0;
    double v = 0;
    if (!onPopUp || !onPopUp(pop, sx, sy, v) || !std::isfinite(v)) return false;
    clue = "text rotation";
    change = [&texts, v] {
      const double r = v * 0.017453292519943295;
      for (Tgob* ob : texts) {
        ob->textrotation = -v;
        if (!ob->xy.empty() && ob->xy[0].size() == 2) {
          // A base line keeps its first point and turns about it.
          auto& p = ob->xy[0];
          const double d = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
          p[1].x = p[0].x + d * std::cos(r);
          p[1].y = p[0].y - d * std::sin(r);
          ob->updateBounds(false);
        }
      }
    };
  } else if (entry >= 100 && entry < 300) {
    change = [&texts, entry] {
      for (Tgob* ob : texts) {
        if (entry < 200)
          ob->setHjustify(entry - 100);
        else
          ob->setVjustify(entry - 200);
      }
    };
  } else {
    return false;
  }
  if (onLive) selActBefore(live);
  change();
  if (onLive) {
    liveChanged(clue);
  } else {
    // The passive layer's file takes the change.
    if (selpage) selpage->writeBackLayer();
    if (onRefreshMap) onRefreshMap();
  }
  return true;
}

bool TactionPage::cutLiveLayer(int32_t sx, int32_t sy) {
  lastError.clear();
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (!live || !fg || fg->count() != 1 || !fg->a[0]) return false;
  Tgob* cutter = fg->a[0];
  const int32_t type = cutter->obType();
  if (type != o_line && type != o_polyGon) return false;
  const bool ofLive =
      cutter->index < uint32_t(live->count()) && live->a[size_t(cutter->index)] == cutter;
  selActBefore(live);
  cutterPanel = std::make_unique<TcutterPopOut>(selpage ? selpage->toolsIni : nullptr);
  cutterPanel->fgob = cutter;
  // A polygon of the live layer cuts along its outline at once; the
  // settings are read first so that the stored ones are written back.
  const bool atOnce = fisLive && type == o_polyGon && ofLive;
  bool ok = true;
  if (atOnce) {
    cutterPanel->prepare();
  } else {
    double unused = 0;
    ok = onPopUp && onPopUp(*cutterPanel, sx, sy, unused);
  }
  if (!ok) {
    cutterPanel.reset();
    return false;
  }
  // The cut may free live objects: whatever borrowed them lets go first.
  if (fisLive) releaseLiveSelection();
  // A live line cutter is no object to cut.
  const int32_t state = cutter->state;
  if (ofLive && type == o_line) cutter->state = 128;
  const bool cut = cutterPanel->apply(*live);
  if (ofLive && type == o_line) cutter->state = state == 128 ? gob_normal : state;
  cutterPanel.reset();
  if (!cut) {
    lastError =
        osText().wd("select", "the selected object cannot cut: the live layer is left as it was");
    return false;
  }
  log("TactionPage.doClick cut " + std::to_string(live->count()));
  liveChanged("cut");
  if (atOnce) clearSelection(false);
  return true;
}

bool TactionPage::applyOneStyle(int32_t sx, int32_t sy) {
  lastError.clear();
  TgobArray* live = selpage ? selpage->fLive : nullptr;
  if (!fisLive || !live || !fg || fg->count() == 0 || !onApplyStyle) return false;
  screenx = sx;
  screeny = sy;
  selActBefore(live);
  if (!onApplyStyle(*fg, sx, sy)) return false;
  if (bul) bul->save("apply style");
  // The map is drawn again in the new styles and the selection stays, as the
  // page shows it (the select tool's outline went while the page still
  // counted the objects).
  action = 7;
  if (onRefreshMap) onRefreshMap();
  return true;
}

} // namespace korvane
