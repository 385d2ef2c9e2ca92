// Metafiles on the page and the pictures of document boxes.
// Operations: TpageMetafile sizes, readPageMetafile, pageMetafile,
// drawPageMetafile, docCacheFile, docBoxMetafile.
#include "page/model/r_pageMetafile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "page/model/r_docConvert.h"
#include "page/model/r_furniture.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"

namespace korvane {

int32_t docConvertTimeoutMs = 60000;

namespace {

namespace fs = std::filesystem;

// How many metafiles stay read at once.
constexpr size_t kKeptMetafiles = 16;

// A file's identity for the caches: size and modification time.
struct TmetaStamp {
  uintmax_t size = 0;
  fs::file_time_type time{};
  bool operator==(const TmetaStamp&) const = default;
};

bool metaStamp(const std::string& file, TmetaStamp& stamp) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  stamp.size = fs::file_size(file, ec);
  if (ec) return false;
  stamp.time = fs::last_write_time(file, ec);
  return !ec;
}

struct TmetaEntry {
  std::string file;
  TmetaStamp stamp;
  std::shared_ptr<const TpageMetafile> meta;
};

// The metafiles read lately, newest first, and the documents whose
// conversion failed (with the document's stamp then and the cause).
std::mutex& metaMutex() {
  static std::mutex m;
  return m;
}
std::list<TmetaEntry>& metaKept() {
  static std::list<TmetaEntry> kept;
  return kept;
}
std::map<std::string, std::pair<TmetaStamp, std::string>>& docFailures() {
  static std::map<std::string, std::pair<TmetaStamp, std::string>> failed;
  return failed;
}

// Writes `bytes` to `target` under a temporary name renamed over it.
bool metaWriteFile(const std::string& target, const std::vector<uint8_t>& bytes, std::string& why) {
  std::string cause;
  if (platform::saveFileBytes(
          target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          cause))
    return true;
  why = "the picture could not be written to " + target + ": " + cause;
  return false;
}

} // namespace

namespace {

// One side of a picture in mm: its frame (0.01 mm), or without one its
// bounds on the reference device of `device` pixels over `mm` millimetres.
double metaSide(int32_t frameLo, int32_t frameHi, int32_t boundsLo, int32_t boundsHi,
                int32_t device, int32_t mm) {
  if (frameHi > frameLo) return (double(frameHi) - frameLo) / 100.0;
  if (device > 0 && mm > 0) return (double(boundsHi) - boundsLo + 1) * mm / device;
  return 0;
}

} // namespace

double TpageMetafile::widthMM() const {
  return metaSide(header.frame.left, header.frame.right, header.bounds.left, header.bounds.right,
                  header.device.cx, header.millimeters.cx);
}

double TpageMetafile::heightMM() const {
  return metaSide(header.frame.top, header.frame.bottom, header.bounds.top, header.bounds.bottom,
                  header.device.cy, header.millimeters.cy);
}

bool readPageMetafile(const std::string& file, TpageMetafile& m) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  const uintmax_t size = fs::file_size(file, ec);
  if (ec || size == 0 || size > kMaxDocMetafileBytes) return false;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return false;
  TemfHeader header;
  if (!readEmfHeader(bytes.data(), bytes.size(), header)) return false;
  m.bytes = std::move(bytes);
  m.header = header;
  return true;
}

std::shared_ptr<const TpageMetafile> pageMetafile(const std::string& file) {
  TmetaStamp stamp;
  if (!metaStamp(file, stamp)) return nullptr;
  {
    std::lock_guard<std::mutex> lock(metaMutex());
    auto& kept = metaKept();
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->file == file && it->stamp == stamp) {
        kept.splice(kept.begin(), kept, it);
        return kept.front().meta;
      }
  }
  auto m = std::make_shared<TpageMetafile>();
  if (!readPageMetafile(file, *m)) {
    log("page metafile not readable: " + file);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(metaMutex());
  auto& kept = metaKept();
  kept.remove_if([&](const TmetaEntry& e) { return e.file == file; });
  kept.push_front(TmetaEntry{file, stamp, m});
  while (kept.size() > kKeptMetafiles) kept.pop_back();
  return m;
}

void drawPageMetafile(Tcanvas& canvas, const TpageMetafile& m, const TRect& inner, bool realsize,
                      double ppmm) {
  const double iw = inner.right - inner.left, ih = inner.bottom - inner.top;
  const double wmm = m.widthMM(), hmm = m.heightMM();
  if (iw <= 0 || ih <= 0 || !(wmm > 0) || !(hmm > 0)) return;
  if (realsize) {
    const double w = wmm * ppmm, h = hmm * ppmm;
    // A picture too large for the coordinates is not played.
    if (!(w >= 1 && h >= 1 && w < 1e7 && h < 1e7)) return;
    const TRect target{inner.left, inner.top, inner.left + int32_t(std::nearbyint(w)),
                       inner.top + int32_t(std::nearbyint(h))};
    Tdc* dc = canvas.Handle();
    const int32_t saved = dc ? dc->SaveDC() : 0;
    if (dc) dc->IntersectClipRect(inner.left, inner.top, inner.right, inner.bottom);
    playEnhMetaFile(canvas, m.bytes.data(), m.bytes.size(), target);
    if (saved > 0) dc->RestoreDC(saved);
    return;
  }
  const double k = std::min(iw / wmm, ih / hmm);
  const int32_t w = std::max(1, int32_t(std::nearbyint(wmm * k)));
  const int32_t h = std::max(1, int32_t(std::nearbyint(hmm * k)));
  const int32_t l = inner.left + int32_t(std::nearbyint((iw - w) / 2));
  const int32_t t = inner.top + int32_t(std::nearbyint((ih - h) / 2));
  playEnhMetaFile(canvas, m.bytes.data(), m.bytes.size(), TRect{l, t, l + w, t + h});
}

std::string docCacheFile(int32_t uid) {
  return osFiles().configdir() + "cache/" + std::to_string(uid) + ".emf";
}

std::shared_ptr<const TpageMetafile> docBoxMetafile(Tfurniture& page, Tpageitem& box,
                                                    std::string& why) {
  why.clear();
  TmetaStamp doc;
  if (box.filename.empty() || !metaStamp(box.filename, doc)) {
    why = "the document is missing: " + box.filename;
    return nullptr;
  }
  if (box.uid > 0) {
    const std::string cache = docCacheFile(box.uid);
    std::error_code ec;
    TmetaStamp cached;
    if (metaStamp(cache, cached) && !(doc.time > cached.time))
      if (auto m = pageMetafile(cache)) return m;
  }
  {
    std::lock_guard<std::mutex> lock(metaMutex());
    auto& failed = docFailures();
    auto it = failed.find(box.filename);
    if (it != failed.end() && it->second.first == doc) {
      why = it->second.second;
      return nullptr;
    }
  }
  auto m = std::make_shared<TpageMetafile>();
  std::vector<uint8_t> bytes;
  bool ok = doc2emf(box.filename, bytes, why, docConvertTimeoutMs);
  if (ok && !readEmfHeader(bytes.data(), bytes.size(), m->header)) {
    why = "the document could not be converted: LibreOffice wrote no Enhanced Metafile";
    ok = false;
  }
  if (!ok) {
    log("page document box not drawn: " + why);
    std::lock_guard<std::mutex> lock(metaMutex());
    docFailures()[box.filename] = {doc, why};
    return nullptr;
  }
  m->bytes = std::move(bytes);
  {
    std::lock_guard<std::mutex> lock(metaMutex());
    docFailures().erase(box.filename);
  }
  // A picture of its own: an identity no box of the page and no cached
  // picture uses.
  if (box.uid <= 0) box.uid = page.freeDocUid();
  std::error_code ec;
  fs::create_directories(osFiles().configdir() + "cache", ec);
  std::string writeWhy;
  if (box.uid > 0 && metaWriteFile(docCacheFile(box.uid), m->bytes, writeWhy))
    log("page document " + box.filename + " rendered to " + docCacheFile(box.uid));
  else
    log("page document picture not kept: " + writeWhy);
  return m;
}

} // namespace korvane
