// The folder tree TdirView: Restart (the top levels from netman), RefreshNode
// (a node's sub-folders as it opens), getPath, setPath, the click handler,
// painting, the mouse and in-place rename of a folder node.
#include <algorithm>

#include "foundation/r_base.h"
#include "platform/core/pl_dir.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_network2.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

std::string treeNoSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string treeWithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// The visible sub-folder names of a folder, by name; hidden ones (a leading
// '.') are left out.
std::vector<std::string> treeSubFolders(const std::string& folder) {
  std::vector<platform::TfolderEntry> entries;
  platform::listFolder(
      treeWithSlash(folder), true, [](const char*) { return false; }, entries);
  std::vector<std::string> out;
  for (platform::TfolderEntry& e : entries)
    if (e.isDir) out.push_back(std::move(e.name));
  std::sort(out.begin(), out.end());
  return out;
}

// True when the folder holds a sub-folder; hidden ones count.
bool treeHasSubDir(const std::string& folder) {
  return platform::folderHasSubFolder(treeWithSlash(folder));
}

// One usable sub-folder found by treeScan.
struct TtreeScanRow {
  std::string name;
  bool hasSub = false;
};

// The visible sub-folders of a folder that the user may read (or, with
// asSave, write), each with whether it holds sub-folders; false when the
// folder has no visible sub-folder at all. Touches no control, so it may run
// on a timed thread.
bool treeScan(const std::string& folder, bool asSave, std::vector<TtreeScanRow>& out) {
  const std::vector<std::string> subs = treeSubFolders(folder);
  if (subs.empty()) return false;
  for (const std::string& s : subs) {
    const std::string full = treeWithSlash(folder) + s;
    if (!platform::effectiveAccess(full, !asSave, asSave, true)) continue;
    out.push_back({s, treeHasSubDir(full)});
  }
  return true;
}

// A small monitor: the picture of top-level nodes.
void drawComputerImage(Tcanvas& c, int32_t x, int32_t y) {
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = 0x404040;
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xE0A060; // screen blue
  c.Rectangle(x + 1, y + 1, x + 15, y + 11);
  c.Brush.Color = 0x808080;
  c.Rectangle(x + 5, y + 12, x + 11, y + 15);
}

} // namespace

int32_t TdirNode::level() const {
  int32_t n = 0;
  for (const TdirNode* p = parent; p; p = p->parent) ++n;
  return n;
}

TdirView::TdirView(Tcontrol* owner) : TCustomControl(owner) {
  initEditUnit();
  SetShowHint(true);
  SetTabStop(true);
  SetColor(0xFFFFFF);
  TnetMan& nm = ensureNetman();
  thisComputer = nm.computerName();
  docPath = os.LocationOf(csidl_personal);
  if (!docPath.empty() && docPath.back() != '/') docPath += '/';
  editor = new Tedit(this);
  editor->Hide();
  editor->onReturn = [this](void*) { endEdit(true); };
  editor->onKeyDown = [this](Tcontrol&, uint16_t& key, TShiftState) {
    if (key == VK_ESCAPE) {
      key = 0;
      endEdit(false);
    }
  };
  editor->onExit = [this](Tcontrol&) {
    if (editNode) endEdit(true);
  };
  Restart();
}

TdirView::~TdirView() = default;

TdirNode* TdirView::addNode(TdirNode* parent, const std::string& text, TdirNode::Kind kind,
                            const std::string& root) {
  auto n = std::make_unique<TdirNode>();
  n->text = text;
  n->kind = kind;
  n->root = root;
  n->parent = parent;
  TdirNode* raw = n.get();
  if (parent)
    parent->kids.push_back(std::move(n));
  else
    roots.push_back(std::move(n));
  return raw;
}

void TdirView::addPlaceholder(TdirNode* node) {
  addNode(node, "", TdirNode::placeholder);
}

void TdirView::Restart() {
  log("restart");
  if (editNode) endEdit(false);
  roots.clear();
  thisNd = docNd = overNd = selected = parentNode = nullptr;
  pathNd.clear();
  topRow = 0;
  TnetMan& nm = ensureNetman();
  thisNd = addNode(nullptr, osText().wd("general", "This PC"), TdirNode::thisPC);
  if (withDocs && !docPath.empty()) {
    docNd = addNode(nullptr, osText().wd("general", "Documents"), TdirNode::docs, docPath);
    if (hasSubDir(docPath)) addPlaceholder(docNd);
  }
  for (const std::string& c : nm.computers) addNode(nullptr, c, TdirNode::computer);
  for (const std::string& d : nm.drives) {
    if (!isUseableDir(d)) continue;
    TdirNode* n = addNode(thisNd, d, TdirNode::drive, treeWithSlash(d));
    if (hasSubDir(d)) addPlaceholder(n);
  }
  for (size_t i = 0; i < nm.shares.size() && i < nm.shareComputers.size(); ++i) {
    TdirNode* comp = nullptr;
    for (auto& r : roots)
      if (r->kind == TdirNode::computer && r->text == nm.shareComputers[i]) comp = r.get();
    if (!comp || !isUseableDir(nm.shares[i])) continue;
    TdirNode* n = addNode(comp, nm.shares[i], TdirNode::share, treeWithSlash(nm.shares[i]));
    if (hasSubDir(nm.shares[i])) addPlaceholder(n);
  }
  for (size_t i = roots.size(); i-- > 0;) {
    if (!roots[i]->kids.empty()) continue;
    if (roots[i].get() == thisNd) thisNd = nullptr;
    if (roots[i].get() == docNd) docNd = nullptr;
    roots.erase(roots.begin() + std::ptrdiff_t(i));
  }
  for (auto& r : roots)
    if (r.get() != docNd) r->expanded = true;
  fpath.clear();
  Invalidate();
  log("restart end");
}

void TdirView::setDirList(TDirList* list) {
  fdirList = list;
  if (!list) return;
  list->dirView = this;
  list->onDirectory = [this](void* sender) { click(sender); };
}

std::string TdirView::getPath(const TdirNode* node) const {
  if (!node) return "";
  switch (node->kind) {
  case TdirNode::thisPC:
  case TdirNode::placeholder:
    return "";
  case TdirNode::docs:
  case TdirNode::drive:
  case TdirNode::share:
    return treeNoSlash(node->root);
  case TdirNode::computer:
    return "//" + node->text;
  case TdirNode::folder:
    break;
  }
  const std::string up = getPath(node->parent);
  if (up.empty()) return node->text;
  return treeWithSlash(up) + node->text;
}

std::string TdirView::getParent() const {
  if (!selected || !selected->parent) return "";
  return getPath(selected->parent);
}

TdirNode* TdirView::find(TdirNode* node, const std::string& name) const {
  TdirNode* found = nullptr;
  if (node) {
    for (auto& k : node->kids)
      if (k->kind != TdirNode::placeholder && osText().StrEqual(k->text, name)) found = k.get();
    return found;
  }
  std::function<void(const std::vector<std::unique_ptr<TdirNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<TdirNode>>& list) {
        for (auto& k : list) {
          if (k->kind != TdirNode::placeholder && osText().StrEqual(k->text, name)) found = k.get();
          walk(k->kids);
        }
      };
  walk(roots);
  return found;
}

bool TdirView::hasSubDir(const std::string& folder) {
  return netCheck(folder, [folder] { return treeHasSubDir(folder); });
}

bool TdirView::isVisible(const std::string& path) {
  const std::string p = treeNoSlash(path);
  if (!platform::entryExists(p)) return false;
  const size_t slash = p.find_last_of('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  return name.empty() || name[0] != '.';
}

bool TdirView::isUseableDir(const std::string& path) const {
  return asSave ? WriteAccess(path) : ReadAccess(path);
}

bool TdirView::RefreshNode(TdirNode* node) {
  if (!node) return false;
  const std::string folder = getPath(node);
  if (folder.empty()) return true;
  node->kids.clear();
  if (node->kind == TdirNode::computer) {
    TnetMan& nm = ensureNetman();
    for (size_t i = 0; i < nm.shares.size() && i < nm.shareComputers.size(); ++i) {
      if (nm.shareComputers[i] != node->text || !isUseableDir(nm.shares[i])) continue;
      TdirNode* n = addNode(node, nm.shares[i], TdirNode::share, treeWithSlash(nm.shares[i]));
      if (hasSubDir(nm.shares[i])) addPlaceholder(n);
    }
    return true;
  }
  // A folder on a network mount is scanned on a timed thread, so a dead
  // server cannot stop the tree.
  auto rows = std::make_shared<std::vector<TtreeScanRow>>();
  const bool save = asSave;
  const bool any = netCheck(folder, [rows, folder, save] { return treeScan(folder, save, *rows); });
  if (!any) return false;
  for (const TtreeScanRow& r : *rows) {
    TdirNode* n = addNode(node, r.name, TdirNode::folder);
    if (r.hasSub) addPlaceholder(n);
  }
  return true;
}

bool TdirView::expand(TdirNode* node) {
  if (!node) return false;
  if (!RefreshNode(node)) {
    node->expanded = false;
    Invalidate();
    return false;
  }
  node->expanded = true;
  Invalidate();
  return true;
}

void TdirView::collapse(TdirNode* node) {
  if (!node) return;
  node->expanded = false;
  Invalidate();
}

void TdirView::rebuildPathNodes(TdirNode* node) {
  pathNd.clear();
  parentNode = nullptr;
  for (TdirNode* n = node; n; n = n->parent) {
    if (!n->parent) {
      parentNode = n;
      break;
    }
    pathNd.push_back(n);
  }
}

void TdirView::setPath(const std::string& folderIn) {
  if (folderIn.empty()) return;
  const std::string folder = treeNoSlash(folderIn);
  log("set path " + folder);
  const bool tab = TabStop();
  SetTabStop(false);
  if (fdirList) fdirList->setpath(folder);
  const std::string withSlash = treeWithSlash(folder);
  // The start node: "Documents" for a folder inside it, else the drive or
  // share whose folder is the longest start of this one.
  TdirNode* start = nullptr;
  if (withDocs && docNd && withSlash.rfind(docPath, 0) == 0) start = docNd;
  if (!start) {
    size_t best = 0;
    for (auto& r : roots)
      for (auto& k : r->kids)
        if ((k->kind == TdirNode::drive || k->kind == TdirNode::share) &&
            withSlash.rfind(k->root, 0) == 0 && k->root.size() > best) {
          best = k->root.size();
          start = k.get();
        }
  }
  if (start) {
    std::string rest = withSlash.substr(start->root.size());
    TdirNode* node = start;
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string part = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      if (part.empty()) continue;
      if (!node->expanded && !expand(node)) break;
      TdirNode* next = find(node, part);
      if (!next) break;
      node = next;
    }
    for (TdirNode* p = node->parent; p; p = p->parent) p->expanded = true;
    selected = node;
    rebuildPathNodes(node);
    scrollToNode(node);
  }
  fpath = folder;
  if (onChangePath) onChangePath(this);
  Invalidate();
  SetTabStop(tab);
  log("set path end " + folder);
}

void TdirView::selectNode(TdirNode* node) {
  if (!node) return;
  selected = node;
  click(this);
}

void TdirView::click(void* sender) {
  if (fdirList && sender == fdirList) {
    const int32_t i = fdirList->itemIndex;
    if (i >= 0 && i < fdirList->count()) setPath(fdirList->fpath + fdirList->rows[i].caption);
    Invalidate();
    return;
  }
  const std::string folder = getPath(selected);
  // A computer node names a server, not a folder to list.
  if (!folder.empty() && folder.rfind("//", 0) != 0 && folder != fpath) {
    fpath = folder;
    rebuildPathNodes(selected);
    if (fdirList) fdirList->setpath(folder);
    if (onChangePath) onChangePath(this);
  }
  Invalidate();
}

std::vector<TdirNode*> TdirView::shownNodes() const {
  std::vector<TdirNode*> out;
  std::function<void(const std::vector<std::unique_ptr<TdirNode>>&)> walk =
      [&](const std::vector<std::unique_ptr<TdirNode>>& list) {
        for (auto& k : list) {
          if (k->kind == TdirNode::placeholder) continue;
          out.push_back(k.get());
          if (k->expanded) walk(k->kids);
        }
      };
  walk(roots);
  return out;
}

void TdirView::scrollToNode(const TdirNode* node) {
  const auto shown = shownNodes();
  const auto it = std::find(shown.begin(), shown.end(), node);
  if (it == shown.end()) return;
  const int32_t i = int32_t(it - shown.begin());
  const int32_t page = std::max(1, Height() / rowHeight());
  if (i < topRow || i >= topRow + page) topRow = std::max(0, i - page / 2);
  Invalidate();
}

int32_t TdirView::rowHeight() const {
  return osScreen().gp(18);
}

TRect TdirView::nodeRect(const TdirNode* node) const {
  const auto shown = shownNodes();
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == node) {
      const int32_t top = (int32_t(i) - topRow) * rowHeight();
      return {0, top, Width(), top + rowHeight()};
    }
  return {};
}

TdirNode* TdirView::nodeAt(int32_t y) const {
  if (y < 0) return nullptr;
  const auto shown = shownNodes();
  const int32_t i = topRow + y / rowHeight();
  return i < int32_t(shown.size()) ? shown[size_t(i)] : nullptr;
}

void TdirView::Paint(Tcanvas& c) {
  TCustomControl::Paint(c);
  const int32_t rh = rowHeight();
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xFFFFFF;
  c.FillRect(ClientRect());
  c.Font.Name = osScreen().ffontname;
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  const auto shown = shownNodes();
  for (int32_t i = topRow, top = 0; i < int32_t(shown.size()) && top < Height(); ++i, top += rh) {
    TdirNode* n = shown[size_t(i)];
    const int32_t x = n->level() * 16 + 2;
    // Expander.
    if (!n->kids.empty()) {
      c.Pen.Color = 0x808080;
      c.Pen.Style = psSolid;
      c.Brush.Style = bsSolid;
      c.Brush.Color = 0xFFFFFF;
      const int32_t my = top + rh / 2;
      c.Rectangle(x + 2, my - 4, x + 11, my + 5);
      c.Pen.Color = 0;
      c.MoveTo(x + 4, my);
      c.LineTo(x + 9, my);
      if (!n->expanded) {
        c.MoveTo(x + 6, my - 2);
        c.LineTo(x + 6, my + 3);
      }
    }
    if (n->image() == 1)
      drawComputerImage(c, x + 14, top + 1);
    else
      drawFolderImage(c, x + 14, top + 1);
    if (editNode == n) continue;
    // The way to the current folder stands out.
    bool onWay = n == parentNode || n == selected;
    for (TdirNode* p : pathNd) onWay |= p == n;
    const int32_t tx = x + 32;
    const int32_t tw = c.TextWidth(n->text) + 4;
    c.Brush.Style = bsSolid;
    c.Brush.Color = onWay ? TColor(osBlend().selColour) : 0xFFFFFF;
    c.FillRect(TRect{tx, top + 1, tx + tw, top + rh});
    c.Brush.Style = bsClear;
    c.Font.Color = onWay ? 0xFFFFFF : 0;
    c.TextOut(tx + 1, top + (rh - c.TextHeight("Ay")) / 2, n->text);
  }
}

void TdirView::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (editNode) endEdit(true);
  if (button != TMouseButton::mbLeft) return;
  TdirNode* n = nodeAt(y);
  if (!n) return;
  const int32_t ex = n->level() * 16 + 2;
  if (x >= ex && x < ex + 13 && !n->kids.empty()) {
    if (n->expanded)
      collapse(n);
    else
      expand(n);
    return;
  }
  selectNode(n);
}

void TdirView::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseMove(shift, x, y);
  TdirNode* n = nodeAt(y);
  if (n == overNd) return;
  overNd = n;
  Application().CancelHint();
  SetHint(n ? getPath(n) : "");
}

bool TdirView::MouseWheel(TShiftState, int32_t delta, TPoint) {
  const int32_t shown = int32_t(shownNodes().size());
  const int32_t page = std::max(1, Height() / rowHeight());
  topRow = std::clamp(topRow - 3 * delta / WHEEL_DELTA, 0, std::max(0, shown - page));
  Invalidate();
  return true;
}

void TdirView::startEdit(TdirNode* node) {
  if (!node || node->kind != TdirNode::folder) return;
  editNode = node;
  const TRect r = nodeRect(node);
  const int32_t x = node->level() * 16 + 34;
  editor->SetBounds(x, r.top, std::max(80, Width() - x - 4), r.bottom - r.top);
  editor->setText(node->text);
  editor->Show();
  editor->BringToFront();
  editor->SetFocus();
  editor->SelectAll();
}

void TdirView::endEdit(bool commit) {
  TdirNode* n = editNode;
  if (!n) return;
  const std::string name = editor->text();
  editNode = nullptr;
  editor->Hide();
  if (commit) renameNode(n, name);
  Invalidate();
}

bool TdirView::renameNode(TdirNode* node, const std::string& newName) {
  if (!node || node->kind != TdirNode::folder) return false;
  if (newName == node->text) return true;
  const std::string parentFolder = getPath(node->parent);
  std::string err;
  if (parentFolder.empty() || !renameEntryNoReplace(parentFolder, node->text, newName, err)) {
    // The old text stays.
    log("rename refused: " + err);
    beep();
    Invalidate();
    return false;
  }
  node->text = newName;
  setPath(treeWithSlash(parentFolder) + newName);
  return true;
}

} // namespace korvane
