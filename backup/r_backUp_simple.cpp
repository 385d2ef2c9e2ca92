// TsimplebackUp: numbered drawing-file copies with undo and redo.
#include <filesystem>

#include "backup/r_backUp.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_timer.h"

namespace korvane {

namespace fs = std::filesystem;

TsimplebackUp::TsimplebackUp(const std::string& folder) : dir(folder) {
  if (dir.empty()) {
    dir = madeOs(osFiles).configdir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    dir += "backup/";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) seterr("cannot make " + dir + ": " + ec.message());
}

TsimplebackUp::~TsimplebackUp() {
  onRedrawLivelayer = onStatus = onNeedsUpdate = nullptr;
  clear();
}

void TsimplebackUp::clear() {
  if (timer) timer->SetEnabled(false);
  count = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

void TsimplebackUp::openProject(TgobArray& g) {
  clear();
  backUp(g);
  fg = &g;
}

void TsimplebackUp::DelayedBackUp() {
  if (!timer) {
    timer = std::make_unique<TmainTimer>();
    timer->SetOnTimer([this](TmainTimer& t) {
      t.SetEnabled(false);
      if (fg) backUp(*fg);
    });
  }
  timer->SetEnabled(false);
  timer->SetInterval(uint32_t(std::max(interval, 1)) * 1000);
  timer->SetEnabled(true);
}

void TsimplebackUp::backUp(TgobArray& g) {
  if (timer) timer->SetEnabled(false);
  ++count;
  TwriteDra w;
  if (!w.write(g, copyName(count))) log("backup copy " + std::to_string(count) + ": " + w.err());
  std::error_code ec;
  for (int32_t n = count + 1; fs::exists(copyName(n), ec); ++n) fs::remove(copyName(n), ec);
  if (onStatus) onStatus(this);
}

bool TsimplebackUp::readCopy(TgobArray& g, int32_t n) {
  TreadDra2 r;
  r.Read(g, copyName(n));
  if (onNeedsUpdate) onNeedsUpdate(this);
  if (onStatus) onStatus(this);
  return true;
}

bool TsimplebackUp::undo(TgobArray& g) {
  if (!undoAvailable()) return false;
  if (timer) timer->SetEnabled(false);
  --count;
  return readCopy(g, count);
}

bool TsimplebackUp::redo(TgobArray& g) {
  if (!redoAvailable()) return false;
  if (timer) timer->SetEnabled(false);
  ++count;
  return readCopy(g, count);
}

void TsimplebackUp::undo() {
  if (fg && undo(*fg) && onRedrawLivelayer) onRedrawLivelayer(this);
}

void TsimplebackUp::redo() {
  if (fg && redo(*fg) && onRedrawLivelayer) onRedrawLivelayer(this);
}

bool TsimplebackUp::undoAvailable() const {
  std::error_code ec;
  return count >= 2 && fs::exists(copyName(count - 1), ec);
}

bool TsimplebackUp::redoAvailable() const {
  std::error_code ec;
  return fs::exists(copyName(count + 1), ec);
}

} // namespace korvane
