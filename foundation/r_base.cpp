// The base module: TzqObject, the procedure trace, the environment object's
// construction, folders, progress relay, freeing and destruction, the free
// routine log and the module's globals.
#include "foundation/r_base.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <typeindex>
#include <unordered_map>

#include "foundation/r_date.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "foundation/r_desktop.h"
#include "foundation/r_progress.h"
#include "foundation/r_slotPool.h"
#include "foundation/r_units.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_random.h"
#include "platform/gdi/dib.h"
#include "platform/shell/sh_folders.h"
#include "platform/core/pl_save.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_files.h"

namespace fs = std::filesystem;

namespace korvane {

// ---------------------------------------------------------------------------
// The texts of TrareText (a drawing's captions and ids): one slot of a pool
// each, where the general heap would add a header to every one.
namespace {

#if KV_SLOT_POOL
constexpr size_t textSlotBytes = (sizeof(std::string) + 15) & ~size_t(15);

// Never destroyed: texts may outlive static destruction.
slotpool::TslotPool& textPool() {
  static auto* p = new slotpool::TslotPool(textSlotBytes, slotpool::spareBytes / 8, false);
  return *p;
}

void* takeTextSlot() {
  return textPool().take();
}
void giveTextSlot(void* p) noexcept {
  textPool().give(p);
}
#else
void* takeTextSlot() {
  return ::operator new(sizeof(std::string));
}
void giveTextSlot(void* p) noexcept {
  ::operator delete(p);
}
#endif

template <class S> std::string* newRareText(S&& s) {
  void* slot = takeTextSlot();
  try {
    return ::new (slot) std::string(std::forward<S>(s));
  } catch (...) {
    giveTextSlot(slot);
    throw;
  }
}

} // namespace

std::string* rareTextNew(const std::string& s) {
  return newRareText(s);
}

std::string* rareTextNew(std::string&& s) {
  return newRareText(std::move(s));
}

void rareTextFree(std::string* s) noexcept {
  if (!s) return;
  s->~basic_string();
  giveTextSlot(s);
}

namespace {

alignas(Tos) unsigned char osStorage[sizeof(Tos)];
bool osLive = false;

struct OsService {
  std::string name;
  std::function<void()> make, free;
};
std::vector<OsService>& services() {
  static std::vector<OsService> list;
  return list;
}

// Set by the graphics module before main runs; a plain pointer, so it holds
// none before any dynamic initialisation.
TosGraphicsMaker graphicsMaker = nullptr;

std::string withSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

bool dirExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

void deleteIfPresent(const std::string& path) {
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

// Round half to even, the program's rounding of floats to integers.
int32_t roundEven(double v) {
  return int32_t(std::nearbyint(v));
}

// c taken `percent` percent of the way to `to`, channel by channel.
int32_t fade(int32_t c, int32_t to, int32_t percent) {
  int32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t a = (c >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    out |= roundEven(a + (b - a) * percent / 100.0) << shift;
  }
  return out;
}

// Reads a file of text lines (LF or CR LF); false when it cannot be read.
bool readLines(const std::string& path, TStrings& lines) {
  std::string all, why;
  if (!platform::readRegularFile(path, all, why)) return false;
  lines.clear();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string l = all.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    start = end + 1;
  }
  return true;
}

bool writeLines(const std::string& path, const TStrings& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  std::string why;
  return platform::saveFileBytes(path, bytes, why);
}

std::string demangledClassName(const std::type_info& info) {
  int status = 0;
  char* d = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && d ? d : info.name();
  std::free(d);
  // drop namespaces and template arguments: "korvane::TlineMan" -> "TlineMan"
  const size_t lt = name.find('<');
  if (lt != std::string::npos) name.erase(lt);
  const size_t colon = name.rfind("::");
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name.empty() ? "?" : name;
}

} // namespace

// Demangling costs far more than the callers' work when a worker begins and
// ends a procedure per object drawn, so the names made are kept. The store is
// never freed: objects freed at exit still ask for their names.
// The stored name of a type. The store's strings never move (its nodes are
// never erased), so each thread keeps the last few types asked for and their
// names and answers a repeat without the lock: a drawing's style and the
// line drawer under it begin a procedure in turn for every object.
static const std::string& storedClassName(const std::type_info& info) {
  constexpr size_t kept = 4;
  thread_local const std::type_info* lastInfo[kept] = {};
  thread_local const std::string* lastName[kept] = {};
  thread_local size_t oldest = 0;
  // The same object first: comparing type_info objects may compare their
  // names as text.
  for (size_t k = 0; k < kept; ++k)
    if (lastInfo[k] == &info) return *lastName[k];
  for (size_t k = 0; k < kept; ++k)
    if (lastInfo[k] && *lastInfo[k] == info) return *lastName[k];
  static auto* names = new std::unordered_map<std::type_index, std::string>();
  static auto* guard = new std::mutex();
  std::lock_guard<std::mutex> lock(*guard);
  auto it = names->find(std::type_index(info));
  if (it == names->end())
    it = names->emplace(std::type_index(info), demangledClassName(info)).first;
  lastInfo[oldest] = &info;
  lastName[oldest] = &it->second;
  oldest = (oldest + 1) % kept;
  return it->second;
}

std::string className(const std::type_info& info) {
  return storedClassName(info);
}

std::string appNameFromPath(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    asciiLowerInPlace(ext);
    if (ext == ".exe") name.erase(name.size() - 4);
  }
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

void addOsService(const std::string& name, std::function<void()> make, std::function<void()> free) {
  for (OsService& s : services())
    if (s.name == name) {
      s.make = std::move(make);
      s.free = std::move(free);
      return;
    }
  services().push_back({name, std::move(make), std::move(free)});
}

TosGraphicsMaker setOsGraphics(TosGraphicsMaker make) {
  const TosGraphicsMaker before = graphicsMaker;
  graphicsMaker = make;
  return before;
}

// ---------------------------------------------------------------------------
// The environment object's storage.
Tos& os = *std::launder(reinterpret_cast<Tos*>(osStorage));

TosFiles& osFiles() {
  return os;
}

TosCanvas& osCanvas() {
  return os;
}

TosScreen& osScreen() {
  return os;
}

TosFreeing& osFreeing() {
  return os;
}

TosNumbers& osNumbers() {
  return os;
}

TosText& osText() {
  return os;
}

TosFileTypes& osFileTypes() {
  return os;
}

TosBlend& osBlend() {
  return os;
}

bool osExists() {
  return osLive;
}

Tos& createOs(double magnify) {
  if (!osLive) {
    new (osStorage) Tos(magnify);
    osLive = true;
  }
  return os;
}

void freeOs() {
  if (!osLive) return;
  log("finalization");
  fsettings.reset(); // the program settings file, saved when changed
  log("finalization2");
  os.~Tos();
  osLive = false;
  appState().lastUnassign.clear();
}

// ---------------------------------------------------------------------------
// TzqObject

TzqObject::TzqObject() = default;
TzqObject::TzqObject(const std::string& id_) {
  id = id_;
}
TzqObject::~TzqObject() {
  delete frare;
}

std::weak_ptr<const void> TzqObject::lifeToken() const {
  // The block is made for the token when there is none yet.
  TzqRare*& rare = const_cast<TzqObject*>(this)->frare;
  if (!rare) rare = new TzqRare();
  if (!rare->life) rare->life = std::make_shared<char>(0);
  return rare->life;
}

void TzqObject::setpercent(int32_t value) {
  fpercent = value;
  if (finishPC == 0) finishPC = 100;
  if (startPc > 0 || finishPC < 100)
    fpercent = roundEven(startPc + value / 100.0 * (finishPC - startPc));
  if (onPercent) {
    onPercent(this);
    return;
  }
  if (!osExists()) return;
  // A worker without a handler reports through the environment, whose
  // progress goes to the application's sink.
  if (this != static_cast<TzqObject*>(&os))
    os.setpercent(fpercent);
  else
    reportPercentAlone(fpercent);
}

void TzqObject::seterr(const std::string& text) {
  // The text is taken before the trace unwinds (it may be one of its names);
  // step labels are set per object drawn, so the texts keep their storage.
  if (!text.empty() && fprocname.empty())
    ferr = std::string(moduleName()) + "." + getClassName() + "." + text;
  else
    ferr = text;
  if (osExists()) {
    while (!os.procnames.empty() && os.procOb != this) {
      os.procnames.pop_back();
      os.procOb = os.procnames.empty() ? nullptr : os.procnames.back().ob;
    }
    os.err = ferr;
  }
}

void TzqObject::seterr(const char* text) {
  // A step label set per object drawn: copied without a text made first.
  if (*text && fprocname.empty()) return seterr(std::string(text));
  if (frare || *text) ferr.ref().assign(text);
  if (osExists()) {
    while (!os.procnames.empty() && os.procOb != this) {
      os.procnames.pop_back();
      os.procOb = os.procnames.empty() ? nullptr : os.procnames.back().ob;
    }
    os.err = ferr;
  }
}

void TzqObject::setproc(const std::string& name) {
  if (name.empty()) return setproc("");
  procBegun(nullptr, &name);
}

void TzqObject::setproc(const char* name) {
  // Workers begin and end a procedure per object drawn: beginning one stores
  // two pointers here and on the trace; the text is made when read.
  if (!name || !*name) {
    if (TzqRare* rare = frare) {
      TprocName& p = rare->procname;
      p.cls = nullptr;
      p.lit = nullptr;
      p.own.clear();
    }
    static const TprocName none;
    // After ending, the current object is the caller's, whose entry must stay.
    ferr.clear();
    if (osLive) os.procEntry(none, this, TprocEntry::worker, &ferr); // clears os.err
    extraLogging = false;
    return;
  }
  procBegun(name, nullptr);
}

void TzqObject::procBegun(const char* lit, const std::string* own) {
  // Set in place: an owned text kept after ending (cleared, not freed) holds
  // the next name.
  TprocName& p = fprocname.ref();
  const std::type_info& type = typeid(*this);
  if (p.clsType != &type) {
    p.cls = &storedClassName(type);
    p.clsType = &type;
  }
  p.lit = lit;
  if (own)
    p.own = *own;
  else
    p.own.clear();
  // Clears the error texts without unwinding.
  ferr.clear();
  if (osLive) {
    os.procOb = this;
    os.procEntry(p, this, TprocEntry::worker, &ferr); // clears os.err
  }
}

ProcGuard::~ProcGuard() {
  if (!fkeep) {
    fob.setproc("");
    return;
  }
  std::string kept = std::move(fob.ferr);
  fob.setproc("");
  fob.ferr = std::move(kept);
  if (osExists()) os.err = fob.ferr;
}

void TzqObject::log(const std::string& text) {
  if (logging) korvane::log(std::string(moduleName()) + "." + getClassName() + "." + text);
}

void TzqObject::logEx(const std::string& text) {
  if (extraLogging) log(text);
}

// ---------------------------------------------------------------------------
// The procedure trace.

std::string TprocName::text() const {
  std::string out;
  write([&](const char* t) { out += t; });
  return out;
}

// The names of ended entries are kept for the next ones, so that beginning
// and ending a procedure per object drawn allocates nothing. The store goes
// with the one trace and is never freed: objects freed at exit may still end
// their procedures.
static std::vector<std::string>& spareProcNames() {
  static auto* spare = new std::vector<std::string>();
  return *spare;
}

void Tos::procEntry(const TprocName& name, const void* ob, TprocEntry::Kind kind,
                    const std::string* errText) {
  if (!name.empty()) {
    if (procnames.empty()) ++procOperation;
    TprocEntry& e = procnames.emplace_back();
    e.name.cls = name.cls;
    e.name.clsType = name.clsType;
    e.name.lit = name.lit;
    if (!name.lit && !name.own.empty()) {
      std::vector<std::string>& spare = spareProcNames();
      if (!spare.empty()) {
        e.name.own = std::move(spare.back());
        spare.pop_back();
      }
      e.name.own = name.own;
    }
    e.ob = ob;
    e.kind = kind;
    e.errText = errText;
  } else if (!procnames.empty()) {
    std::string& own = procnames.back().name.own;
    if (own.capacity() > std::string().capacity()) {
      std::vector<std::string>& spare = spareProcNames();
      if (spare.size() < 16) spare.push_back(std::move(own));
    }
    procnames.pop_back();
  }
  procOb = procnames.empty() ? nullptr : procnames.back().ob;
  err.clear();
}

void Tos::procEntry(const std::string& name, const void* ob, TprocEntry::Kind kind,
                    const std::string* errText) {
  TprocName whole;
  if (!name.empty()) whole.own = name;
  procEntry(whole, ob, kind, errText);
}

void Tos::setproc(const std::string& name) {
  // a named entry carries the current object; its kind comes from an entry
  // that object began before
  TprocEntry::Kind kind = TprocEntry::none;
  const std::string* errText = nullptr;
  if (procOb == static_cast<const void*>(static_cast<TzqObject*>(this))) {
    kind = TprocEntry::worker;
    errText = &ferr;
  } else {
    for (auto it = procnames.rbegin(); it != procnames.rend(); ++it)
      if (it->ob == procOb) {
        kind = it->kind;
        errText = it->errText;
        break;
      }
  }
  procEntry(name, procOb, kind, errText);
}

std::string Tos::getProc() const {
  std::string out;
  for (size_t i = 0; i < procnames.size(); ++i) {
    const TprocEntry& e = procnames[i];
    if (i) out += ":";
    e.name.write([&](const char* t) { out += t; });
    if (e.ob && e.errText) {
      if (e.kind == TprocEntry::control)
        out += " [" + *e.errText + "]]";
      else if (e.kind == TprocEntry::worker)
        out += " [[" + *e.errText + "]";
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Freeing.

bool TosFreeing::unassignFailed(bool freeing, const std::string& step, bool showerror,
                                const std::string& context, const std::string& what) {
  try {
    if (!freeing) {
      korvane::log(step + " | " + context);
      return false;
    }
    std::string ctx = context.empty() ? std::string() : "context: " + context + "\r";
    const std::string detail = what.empty() ? std::string() : "  " + what;
    if (showerror)
      yo(ctx + "unassign: " + step + " \r" + step + detail +
         " previous: " + appState().lastUnassign);
    korvane::log(ctx + "unassign: " + step + " |" + step + "  |" +
                 "previous: " + appState().lastUnassign);
  } catch (...) {
    try {
      korvane::log("unassign error A: " + step + " |" + context);
    } catch (...) {
    }
  }
  return false;
}

void TosFreeing::lastUnassignSet(const std::string& cls) {
  appState().lastUnassign = cls + " ";
}

// ---------------------------------------------------------------------------
// Construction and destruction.

Tos::Tos(double magnify) {
  logging = true;
  appState().appTitle = "Korvane";
  std::mt19937 gen{uint32_t(platform::randomWord())};
  sessionID = std::uniform_int_distribution<uint32_t>(0, 9999998)(gen);
  appState().dlgColour = fade(0xEAC8AC, 0xFFFFFF, 70);
  appState().dlgFontColour = 0;
  refbm = std::make_unique<TdibSection>(1, 1, 24);
  fffontMagnification = 1;
  userFontMagnification = 1;
  fontTypeFactor = 1;
  fontTypeTopFactor = 0.25;
  maxPercent = 100;
  fOptions = std::make_unique<TStrings>();

  const std::string exe = platform::programPath();
  const std::string progDir = withSlash(fs::path(exe).parent_path().string());
  setBaseDir(progDir);
  fapp = appNameFromPath(exe);

  ftempdir = progDir;
  fsettings = std::make_unique<TStrings>();
  setconfig(progDir);

  setAppDir(withSlash(platform::localAppDataFolder()) + "Korvane/");
  CommonAppDir = fappdir;
  MakeDirectory(CommonAppDir);
  epsgDir = fappdir + "epsg/";
  documents = withSlash(platform::documentsFolder());

  thousandseparator = GetLocaleChar(LocaleItem::thousandSeparator, ",");
  decimalseparator = GetLocaleChar(LocaleItem::decimalSeparator, ".");

  fcorrect = magnify != 0 ? 1.0 / magnify : 1.0;
  if (graphicsMaker) fgraphics = graphicsMaker();
  if (fgraphics)
    fgraphics->makeMonitors(*this);
  else
    log("no graphics services: screen sizes at 96 dpi, no font manager");
  // The dpi, fRawPpmm and fppmm are read from the display on first use
  // (getdpi): a command that never asks about screen sizes never opens it.

  fwinID = 90;
  f64 = sizeof(void*) == 8;
  useOEM = true;
  procnames.clear();
  WindowsUserName = platform::userName();
  basecolour = 0xC40000;
  baseColourHigh = 0xFFFFFF;
  selColour = 0x80503C;

  createDateMan(); // dateman lives until the end of the run; ~Tos leaves it
  for (OsService& s : services())
    if (s.make) s.make();
  if (!units) units = std::make_unique<Tunits>();

  if (fgraphics) fgraphics->makeServices(*this);
  // the message hook and "wm_korvane", when the program has windows
  if (Tdesktop* desktop = installedDesktop()) desktop->attach(*this);
}

Tos::~Tos() {
  try {
    log("destroying Tos");
    if (Tdesktop* desktop = installedDesktop()) desktop->detach(*this);
    if (!discardchanges && fsettings && !fsettings->empty()) {
      TStrings sorted = *fsettings;
      std::sort(sorted.begin(), sorted.end());
      writeLines(fconfig + fapp + ".settings", sorted);
    }
    if (!discardchanges && flingua && !flinguafile.empty()) {
      TStrings sorted = *flingua;
      std::sort(sorted.begin(), sorted.end());
      writeLines(flinguafile, sorted);
    }
    unassign(flingua);
    if (fgraphics) fgraphics->freeMonitors(*this);
    random.reset();
    unassign(bbm);
    unassign(ebm);
    unassign(fsettings);
    unassign(fOptions);
    unassign(stripBM);
    unassign(commonBM1);
    unassign(commonBM2);
    unassign(refbm);
    unassign(tempbm);
    for (OsService& s : services())
      if (s.free) s.free();
    unassign(units);
    if (fgraphics) {
      fgraphics->freeServices(*this);
      fgraphics.reset();
    }
    procnames.clear();
    log("destroyed Tos");
    if (r_log::log) {
      r_log::log.reset();
      logging = false;
    }
  } catch (...) {
    yo("! ");
  }
}

// ---------------------------------------------------------------------------
// Folders.

void Tos::setBaseDir(const std::string& value) {
  fbasedir = withSlash(value);
  // parent: up to and including the '/' before the last folder name
  const size_t last =
      fbasedir.size() >= 2 ? fbasedir.rfind('/', fbasedir.size() - 2) : std::string::npos;
  parentdir = last == std::string::npos ? "/" : fbasedir.substr(0, last + 1);
  addonDir = parentdir + "add-ons/";
  resourcedir = dirExists(fbasedir + "resources") ? fbasedir + "resources/" : fbasedir;
}

void Tos::setAppDir(const std::string& value) {
  fappdir = withSlash(value);
  MakeDirectory(fappdir);
}

void Tos::setconfig(const std::string& value) {
  if (value == fconfig) return;
  if (!fconfig.empty()) deleteIfPresent(fconfig + "log.txt");
  fconfig = withSlash(value);
  if (!fsettings) fsettings = std::make_unique<TStrings>();
  fsettings->clear();
  readLines(fconfig + fapp + ".settings", *fsettings);
  MakeDirectory(fconfig);
  deleteIfPresent(fconfig + "log.txt");
}

void Tos::setTempDir(const std::string& value) {
  if (!ftempdir.empty()) deleteIfPresent(ftempdir + "log.txt");
  ftempdir = value;
  MakeDirectory(ftempdir);
  deleteIfPresent(withSlash(ftempdir) + "log.txt");
  WriteTextFile(withSlash(ftempdir) + "log.txt", platform::programPath());
}

void Tos::initDirectories(const std::string& progName, bool inMyDocuments, bool underKorvane) {
  const std::string common = withSlash(platform::commonAppDataFolder()) + "Korvane/";
  commonDataDir = common + "common data/";
  epsgDir = commonDataDir + "epsg/";
  std::string a;
  if (inMyDocuments && underKorvane) {
    a = documents + "Korvane/" + progName + "/";
    commonDataDir = documents + "Korvane/common data/";
    epsgDir = commonDataDir + "epsg/";
  } else if (inMyDocuments) {
    a = documents + progName + "/";
    commonDataDir = a + "common data/";
    epsgDir = commonDataDir + "epsg/";
  } else {
    MakeDirectory(common + WindowsUserName + "/");
    a = common + WindowsUserName + "/" + progName + "/";
  }
  MakeDirectory(a);
  MakeDirectory(commonDataDir);
  MakeDirectory(epsgDir);
  setconfig(a);
  CommonAppDir = a;
  setAppDir(a);
  MakeDirectory(a + "log/");
  MakeDirectory(a + "log/archive/");
  if (!r_log::log) {
    r_log::log = std::make_unique<Tlog>(fconfig + "log/");
    r_log::log->setUserDir(fconfig + "log/archive/");
    r_log::log->saveEachTime = true;
  }
}

// ---------------------------------------------------------------------------
// Progress and status.

void Tos::doPercent(TzqObject* sender) {
  TprogressSink* sink = progressSink();
  if (supressPercent || !sink || !sender) return;
  const int64_t prod = int64_t(maxPercent - minPercent) * sender->fpercent;
  const int32_t v = roundEven(minPercent + double(prod) / 100.0);
  sender->setpercent(v);
  reportPercentAlone(sender->percent());
  if (sender != this && sender->onPercent) sender->onPercent(sender);
}

namespace {

// The environment's progress: mapped into os's window, kept as os's own
// percentage, shown by the sink.
class TenvProgress final : public TprogressReport {
public:
  void percent(double percent) override {
    if (!osExists()) return;
    TprogressSink* sink = progressSink();
    if (os.supressPercent || !sink) return;
    const double p = percent >= 0 ? std::min(percent, 100.0) : 0.0; // NaN fails >= 0
    const int64_t prod = int64_t(os.maxPercent - os.minPercent) * roundEven(p);
    os.fpercent = roundEven(os.minPercent + double(prod) / 100.0);
    reportPercentAlone(os.fpercent);
  }
};

} // namespace

TprogressReport& progressAlone() {
  static TenvProgress env;
  return env;
}

void Tos::reportPercent(double percent) {
  progressAlone().percent(percent);
}

void Tos::setstatus(const std::string& value) {
  fstatusStr = value;
  if (onStatus) onStatus(this);
}

std::string Tos::GetLocaleChar(LocaleItem item, const std::string& def) const {
  return localeChar(item == LocaleItem::decimalSeparator, def);
}

// ---------------------------------------------------------------------------
// The free routine log.

void log(const std::string& s) {
  appState().logging = true;
  if (r_log::ended()) return;
  if (!r_log::log) {
    if (!osExists() && r_log::loggingdir.empty()) return;
    std::string folder = !r_log::loggingdir.empty() ? r_log::loggingdir : osFiles().configdir();
    if (appState().instanceID > 0 && osExists())
      folder = osFiles().configdir() + "instance " + std::to_string(appState().instanceID) + "/";
    r_log::log = std::make_unique<Tlog>(folder);
    r_log::log->saveEachTime = true;
    r_log::log->log(platform::programPath() +
                    "  compiled:" + fileStampText(platform::programPath()));
  }
  r_log::log->log(s);
}

} // namespace korvane
