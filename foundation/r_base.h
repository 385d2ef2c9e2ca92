#pragma once
// The program's environment: the one environment object `os` (folders,
// options, shared service objects, screen scaling, the procedure trace,
// freeing objects for everyone). It brings the base types (r_object.h), the
// free routine `log` and the message routines (r_messages.h) and the base
// module's process-wide globals (r_baseGlobals.h) with it; a source that needs
// only those includes them alone.
//
// Everything here runs on the main thread and takes no lock.
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_free.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <iosfwd>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace korvane {

// A shared service of another module that `os` makes during construction
// and frees in its destructor (line lists, trigonometry, units, the seeded
// random table). Modules add theirs before createOs(); services are made in
// the order added and freed in the same order.
void addOsService(const std::string& name, std::function<void()> make, std::function<void()> free);

// The environment's graphics services: the monitor list, the font manager
// (the global `fontman`), the desktop's screen information and the blending
// service. They belong to the graphics module, which owns them and registers
// its maker with setOsGraphics before main runs; every program that links
// that module gets them in each environment it makes. An environment made
// without them works at 96 dpi, without a monitor factor, desktop width or
// font manager, and says so in the program log when one is open. The
// environment calls the four steps in the order of its own construction and
// destruction.
class TosGraphics {
public:
  virtual ~TosGraphics() = default;
  // Lets the monitor list be made when first asked for (monitors(),
  // monitorFactor()): reading the display starts the window layer.
  virtual void makeMonitors(Tos& o) = 0;
  // Registers the program's font files from o's program folder, arms the
  // font manager (made on first use) when `fontman` is empty, leaves o's
  // default font name and dialog font to their first use (deferDialogFont),
  // lets the screen information be made when first asked for (refreshed on
  // every change of monitor), then makes the blending service.
  virtual void makeServices(Tos& o) = 0;
  // Frees the screen information and the monitor list with o.unassign.
  virtual void freeMonitors(Tos& o) = 0;
  // Frees the blending service and the font manager with o.unassign.
  virtual void freeServices(Tos& o) = 0;

  // The owned services, made now when armed and not yet made; none before
  // they are armed and after they are freed.
  virtual TscreenInfo2* screenInfo() const = 0;
  virtual Tblend* blend() const = 0;
  virtual TmyMonitors* monitors() const = 0;

  // The raw dpi of the desktop's first monitor; 96 when there is none.
  virtual int32_t primaryDpi() const = 0;
  // The current monitor's factor; 1 without a monitor list.
  virtual double monitorFactor() const = 0;
  // The desktop's width in pixels (the screen information's, else a fresh
  // reading of the selected monitor's); 0 when unknown.
  virtual int32_t screenWidth() const = 0;
  // Makes a font file usable by this process; failures are ignored.
  virtual void registerFont(const std::string& filename) = 0;

  // The font manager's answers; the other font calls are only made when
  // haveFonts() is true.
  virtual bool haveFonts() const = 0;
  virtual bool fontInstalled(const std::string& name) const = 0;
  virtual std::string nearestFont(const std::string& name) const = 0;
  virtual std::string sansSerif() const = 0;
  // The font's cap-height factor; topFactor and baseline get its top gap and
  // baseline factors.
  virtual double fontFactor(const std::string& name, double& topFactor, double& baseline) = 0;
};

// Makes the graphics services of one environment.
using TosGraphicsMaker = std::unique_ptr<TosGraphics> (*)();
// Sets the maker that every environment made afterwards uses (none: no
// graphics services); returns the maker set before.
TosGraphicsMaker setOsGraphics(TosGraphicsMaker make);

// ---------------------------------------------------------------------------
// The environment object. Create it with createOs() (program start) and free
// it with freeOs() (base module shut-down); `os` names it in between. It
// holds every operation itself or through its topics (r_os_screen.h,
// r_os_text.h, r_os_numbers.h, r_os_filetypes.h, r_os_blend.h, r_os_free.h),
// each of which a source that needs only that topic reaches alone.
class Tos : public TzqObject,
            public TosScreen,
            public TosFreeing,
            public TosNumbers,
            public TosText,
            public TosFileTypes,
            public TosBlend {
public:
  using TosNumbers::isEqual; // with the shell's isEqual of memory
  explicit Tos(double magnify = 1.0);
  ~Tos() override;

  // ---- folders (texts end with '/') ----
  void setBaseDir(const std::string& value);
  void setAppDir(const std::string& value);
  void setTempDir(const std::string& value);
  void setconfig(const std::string& value);
  void initDirectories(const std::string& progName, bool inMyDocuments, bool underKorvane = false);
  const std::string& basedir() const { return fbasedir; }
  const std::string& appDataDir() const { return fappdir; }
  const std::string& tempdir() const { return ftempdir; }
  const std::string& configdir() const { return fconfig; }
  const std::string& appname() const { return fapp; }
  const std::string& tempfiledir() const { return ftempfiledir; }
  bool is64bit() const { return f64; }
  int32_t windowsVersion() const { return fwinID; }
  // The graphics services (see TosGraphics); none without them.
  TscreenInfo2* screenInfo() const { return fgraphics ? fgraphics->screenInfo() : nullptr; }
  Tblend* blend() const { return fgraphics ? fgraphics->blend() : nullptr; }
  TmyMonitors* monitors() const { return fgraphics ? fgraphics->monitors() : nullptr; }

  // ---- progress, status ----
  // Maps the sender's percentage into minPercent..maxPercent and relays it to
  // onPercent of `os` and of the sender.
  void doPercent(TzqObject* sender);
  // The same for a control: os's own percentage becomes the mapped value;
  // onPercent of os and of the control are called with os.
  void doPercent(TZQcontrol* sender);
  // The progress of a long operation that has no worker object of its own:
  // percent (0..100; beyond is held to the ends, not a number counts as 0)
  // is mapped into minPercent..maxPercent as doPercent maps a sender's,
  // becomes the environment's own percentage and reaches onPercent once, as
  // every other report does. The main window binds
  // onPercent to the busy window; without a handler nothing is shown.
  void reportPercent(double percent);
  void setstatus(const std::string& value);
  const std::string& status() const { return fstatusStr; }

  // ---- procedure trace ----
  // Appends (name, procOb) to the trace; an empty name removes the top entry.
  // Either way `err` is cleared.
  void setproc(const std::string& name);
  // The trace as "name suffix:name suffix"; empty when the trace is empty.
  std::string getProc() const;
  // Begins (non-empty name) or ends (empty name) a trace entry for `ob`,
  // whose kind and error text choose the suffix in getProc; clears `err`.
  void procEntry(const std::string& name, const void* ob, TprocEntry::Kind kind,
                 const std::string* errText);

  // ---- locale, settings change ----
  // The locale's decimal (`LC_NUMERIC` decimal point) or thousands separator;
  // `def` when the locale gives none or gives more than one character.
  enum class LocaleItem { decimalSeparator, thousandSeparator };
  std::string GetLocaleChar(LocaleItem item, const std::string& def) const;
  // Makes the font file `filename` usable by this process (never installed
  // system-wide); `name` is the font's entry name. Failures are ignored.
  void loadFont(const std::string& name, const std::string& filename);
  // Marks the program settings file as changed (notify-event handler).
  void setChanged(TzqObject* sender);

  // ---- files and folders (r_base_files.cpp) ----
  // Path parts; both '/' and '\' separate folders.
  std::string ExtractFilePath(const std::string& FileName) const;
  std::string ExtractFileName(const std::string& FileName) const;
  // The file name without its last '.' and what follows.
  std::string ExtractFileExt(const std::string& FileName) const; // lower case, no dot
  std::string ExtractFilePrefix(const std::string& FileName) const;
  void appendBackslash(std::string& dir) const; // ensures the trailing '/'
  // Path tokens "<root>", "<root parent>", "<mydocs>" against `rootdir`;
  // the path unchanged when rootdir is empty.
  std::string detoken(const std::string& rootdir, const std::string& path) const;
  std::string enToken(const std::string& rootdir, const std::string& path) const;
  // Resolves a stored name (tokens "<path>", "<my data>", "<root>",
  // "<root parent>", "<mydocs>"); true when it exists. An untokened name that
  // resolves to nothing is cleared.
  bool checkpath(std::string& filename) { return checkpath("", filename, false); }
  bool checkpath(const std::string& refname, std::string& filename) {
    return checkpath(refname, filename, false);
  }
  bool checkpath(const std::string& refname, std::string& filename, bool asDir);
  // A full name back to its token form (comparisons ignore case).
  std::string checkPathReverse(const std::string& filename) {
    return checkPathReverse("", filename);
  }
  std::string checkPathReverse(const std::string& refname, const std::string& filename);
  // The folder behind "<my data>", set on first need.
  const std::string& myDataDir();

  bool DirectoryExists(const std::string& Dir) const;
  // Creates the folder with all missing parents; true when the folder exists
  // afterwards. Logs "?? make directory failed: " + folder for each level
  // that could not be made.
  bool MakeDirectory(const std::string& Dir);
  // True for a name longer than 4 characters without " * < > ? | or ':' and
  // whose folder exists (or was made, when NewDirAllowed).
  bool ValidFilename(const std::string& Filename, bool NewDirAllowed);
  // Copies the plain files and sub-folders of source into target.
  void copyDirectory(const std::string& source, const std::string& target);
  // Deletes the files and sub-folders in path (links are removed, never
  // followed); then the folder itself when removeit. True when all went.
  bool clearDirectory(const std::string& path, bool removeit);

  // File lists (each clears items first; true when not empty). `ext` is a
  // comma-separated list of extensions (case ignored, "*" for any); hidden
  // files (names beginning with '.') and folders are skipped. Each extension's
  // files come in name order.
  bool FileListEx(const std::string& dir, const std::string& prefix, const std::string& ext,
                  TStrings& items, bool shortformat);
  bool FileList(const std::string& dir, const std::string& ext, TStrings& items);
  bool ShortFileList(const std::string& dir, const std::string& ext, TStrings& items);
  bool SubDirList(const std::string& dir, TStrings& items);
  bool SubDirListShort(const std::string& dir, TStrings& items);
  bool doSubDir(const std::string& dir, TStrings& items, bool longname);
  void FileListWithSubdirs(const std::string& dir, const std::string& prefix,
                           const std::string& ext, TStrings& items);
  int32_t FileCountWithSubdirs(const std::string& dir, const std::string& ext);

  // The temporary-files folder: a per-user folder of mode 0700 under the
  // system's temporary folder, ending in "Korvane/" + appname + "/"; made on
  // every call. Empty when no safe folder can be made.
  std::string getTempDir();
  // A new empty file in the temporary-files folder, created exclusively under
  // an unpredictable name sessionID + "-" + random + "." + ext ("tmp" when
  // empty); empty when none could be created.
  std::string tempfilename(const std::string& ext = "");
  // dir + prefix + "-" + n + "." + ext (dir + n + "." + ext without prefix)
  // for the first n from 1 that does not exist; dir is made.
  std::string autofilename(const std::string& dir, const std::string& prefix,
                           const std::string& ext);
  std::string autofilename(const std::string& dir, const std::string& ext) {
    return autofilename(dir, "", ext);
  }
  void clearTempDir();

  // ---- single-file routines (r_base_files.cpp) ----
  bool FileExists(const std::string& FileName) const; // false for folders and ""
  bool fileOpen(int32_t& f, const std::string& filename);
  bool fileCreate(int32_t& f, const std::string& filename);
  bool fileamend(int32_t& f, const std::string& filename);
  bool FileClose(int32_t f);
  uint32_t FileRead(int32_t f, void* v, uint32_t size);
  bool FileWrite(int32_t f, const void* v, uint32_t size);
  int32_t filesize(int32_t f);
  bool FileSeek(int32_t f, int32_t position);
  int32_t filePosition(int32_t f);
  bool fileEnd(int32_t f);
  // Dates as days since 30 December 1899: creation and last write in
  // universal time, even to 2 seconds; 0 for a missing file.
  double FileDateTime(const std::string& filename);
  double FileLastModified(const std::string& filename);
  // Sets access and last-write times (local date-times); creation cannot be
  // set on this platform. False when the file cannot be changed.
  bool SetDateTime(const std::string& FileName, double dtCreation, double dtLastAccessTime,
                   double dtLastWriteTime);
  // Last write of a folder or file in local time (2-second steps); 0 when none.
  double GetDirectoryDate(const std::string& Folder);
  uint32_t getfilesize(const std::string& filename);
  std::string getfilesizeStr(const std::string& filename);
  std::string getfilesizeStr(uint32_t size);
  // True when another process holds an exclusive lock on the file.
  bool FileInUse(const std::string& fName);
  // The whole file as text; empty for a missing, unreadable or 0/1-byte file.
  std::string ReadTextFile(const std::string& filename);
  void WriteTextFile(const std::string& filename, const std::string& s);
  // Appends under an exclusive lock; nothing when the file is in use.
  void AppendToTextFile(const std::string& filename, const std::string& s);
  bool readOnlyFile(const std::string& filename);
  void clearReadOnly(const std::string& filename);
  bool IsDirectoryWriteable(const std::string& dir);
  // Logs "** delete file failed: " + name on failure.
  bool deletefile(const std::string& filename);
  // Replaces an existing target; logs "** copy file failed: " on failure.
  bool copyfile(const std::string& source, const std::string& target);

  // ---- shell, system services, input state, message hook (r_base_shell.cpp) ----
  // Programs start with argument lists (args[0] the program, searched on
  // PATH), never through a shell or a command-line string.
  // Starts the program and waits for it to end, handling the application's
  // messages meanwhile (sleeping between checks); false when it could not
  // start. The exit code is not returned.
  bool ExecAndWait(const std::vector<std::string>& args);
  // Starts the program and does not wait; failures are logged only.
  void Launch(const std::vector<std::string>& args);
  // Starts this program again with `args` and tells the application to end.
  void ReStart(const std::vector<std::string>& args);
  // Opens base + page with the desktop's browser. A "file" address is turned
  // into a local path (prefix removed, "%20" to blank, "#..." dropped) and
  // opened when it exists; otherwise only http and https addresses are opened.
  // False when refused or when no browser could be started.
  bool gotoWeb(const std::string& base, const std::string& page = "");
  // The local path of a "file:" address as gotoWeb opens it.
  std::string fileUrlToPath(const std::string& url) const;
  void setTopic(const std::string& value);
  const std::string& HelpTopic() const { return ftopic; }
  // Special folders by code (`csidl_*`), ending in '/'; empty for an unknown code.
  std::string LocationOf(int32_t code) const;
  // Desktop shortcuts (".desktop" entries of Type=Link or Application): the
  // target, empty when the file is not a shortcut; and writing one.
  std::string GetShortcutTarget(const std::string& LinkFileName) const;
  bool MakeShortcut(const std::string& LinkFileName, const std::string& target,
                    const std::string& params);
  // File-type code of a binary field's content (`file_jpeg` ... ); 0 for no
  // content. `name` gets the file name held by a "ZQBLOB" header.
  int32_t blobFormat(const std::vector<uint8_t>* pt, std::string& name) const;
  int32_t blobFormat(const std::vector<uint8_t>* pt) const {
    std::string n;
    return blobFormat(pt, n);
  }
  bool BlobsEqual(const std::vector<uint8_t>& msOne, const std::vector<uint8_t>& msTwo) const;
  // Replaces mem with the bitmap as a BMP file image (file header at 0);
  // false when the bitmap is empty or cannot be encoded.
  bool SaveBitmap(const Tbitmap& bm, std::vector<uint8_t>& mem) const;
  // After a change of magnification: walks the control tree of win, children
  // last to first: combo boxes scale their item height, every "TZQbutton"
  // gets wm_rescale posted, plain list boxes ("TListBox") scale their font
  // and take the dialog font; descends into controls that hold children.
  void RescaleControl(Tcontrol* win);
  bool isEqual(const void* a, const void* b, size_t size) const;
  // Where (x, y) lies against box's edges grown by snap: 1 top, 2 left,
  // 4 bottom, 8 right strip, + 512 inside box; cursor gets the sizing cursor.
  int32_t hitbox(const TRect& box, int32_t x, int32_t y, int32_t snap, int32_t& cursor) const;
  int32_t hitbox(const TRect& box, int32_t x, int32_t y, int32_t snap) const;
  TRect workarea() const;
  // Plays sound choice `sound_*`: resourcedir + name + ".wav", the beep when
  // missing or for sound_illegal; nothing when `nosounds`.
  void sound(int32_t choice);
  // The wave file of a choice (empty for sound_illegal).
  std::string soundFile(int32_t choice) const;
  // The abort request: latched by Escape down or pressed since the last query.
  // The desktop is asked at most once per kAbortPollMs (a query is a round
  // trip to the display), so a loop may ask once per object; the first query
  // after setabort always asks.
  bool getabort();
  void setabort(bool value);
  // Forgets an abort request that no running work took: the program waits for
  // the user again, so an Escape pressed before cannot end work started later.
  void clearStaleAbort();
  static constexpr int64_t kAbortPollMs = 20;
  // The state at the time of the call of the left mouse button and of the
  // Shift, Ctrl and Alt keys (either of each pair).
  bool isMouseButtonDown() const;
  bool isShiftKeyDown() const;
  bool isControlKeyDown() const;
  bool isAltKeyDown() const;
  // The application's show-hint event: every hint is checked again 50 ms
  // after it shows (its re-show time-out), so that changed hints show.
  void doShowHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo);
  // Sleeps the milliseconds without handling messages.
  void delay(uint32_t milliseconds);
  // Delayed events (self-freeing, fired on the main thread).
  void delay(uint32_t milliseconds, TNotifyEvent event);
  void delay(uint32_t milliseconds, TNotifyEvent event, TzqObject* sender);
  void delay(uint32_t milliseconds, TNotifyEvent event, const std::string& logHint);
  // True when more than 200 ms passed since the previous call (first call true).
  bool checkmenu();
  bool isEditActive() const;
  void ClearNull();
  void absorbMouseUp(uintptr_t win);
  void toScreen(uintptr_t win, int32_t& x, int32_t& y) const;
  // Names of the running system services (systemd units); false when the
  // service manager cannot be asked.
  bool windowsServices(TStrings& list);
  void MemoryStatus(int32_t& totalMb, int32_t& usedMb) const;
  // The application message hook, installed by the constructor.
  void MsgHandler(Tmsg& msg, bool& handled);

  bool fmenuTickSet = false; // checkmenu has run once
  uintptr_t priorWin = 0;
  int32_t lastWindowsMessage = 0;
  int32_t lastwparam = 0;
  int64_t lastLparam = 0;
  bool wheelPositive = false;
  int32_t wheelPosX = 0, wheelPosY = 0;
  uintptr_t wheelWin = 0;
  Tcontrol* wheelCtrl = nullptr;
  std::unique_ptr<Tmsg> lastMsg;
  TNotifyEvent onHelpTopic, onRunScript, onMouseWheel, onArrowKey, onWmKorvane;
  std::function<void(int64_t)> onMouseMoving;
  std::function<void(uintptr_t)> onMouseActivity;
  // ---- end shell ----

  // ---- linked documents (r_base_blend.cpp) ----
  // Linked documents (embedded OLE objects) have no counterpart on this
  // platform: both record the cause with seterr and return nothing.
  std::unique_ptr<Tbitmap> OLEtoBmp(const std::string& filename, double ppmm);
  std::unique_ptr<Tbitmap> OLEtoMetafile(const std::string& filename);

  // ---- file associations, viewing and decompression (r_base_assoc.cpp) ----
  // Shows a file with the user's program for it. A name containing ".zqlink"
  // is a link file whose text (trailing codes 10, 13 and 20 removed) names an
  // http(s) address, opened in the browser, or a file; only files of a type
  // the file-type table knows as data are followed (programs, scripts and
  // unknown kinds are refused). With parameters and a known program for the
  // file's extension, that program is started with the parameters (split at
  // blanks, never through a shell) and the file. `hidden` has no effect here.
  bool ViewFile(const std::string& filename, const std::string& parameters = "",
                bool hidden = false);
  // True when a file may be handed to the desktop's opener as data: its type
  // by extension is one the file-type table knows, not a folder and not a
  // kind that runs code (programs, libraries, scripts, desktop entries).
  // Unknown kinds (.jar, .sh, .py, .AppImage, .run, ...) are false.
  bool IsDataFile(const std::string& name) const;
  // Extracts every entry of the archive into the existing folder, replacing
  // files; refuses archives with entries that would land outside it.
  bool unzip(const std::string& source, const std::string& targetdir);
  // Unpacks a gzip text file to source less its last two characters + ext,
  // lines ending CR LF in the file's own encoding (byte-order mark kept);
  // the new name, or empty when the source cannot be read or inflated or
  // the result cannot be written.
  std::string UnzipGZ(const std::string& source, const std::string& ext);
  // The full path of the program that opens files of the name's extension
  // (the desktop's MIME globs and default applications); empty when none.
  std::string GetAssociation(const std::string& FileName) const;
  // Records the icon file and description of a file-type code for the user
  // (kept under the data folder's "classes/" as the class files "ZQ_" + ext);
  // true when the stored icon changed, and only then the rest is written.
  bool AssociateIcon(int32_t ftype, const std::string& icoFile, const std::string& description);
  // The desktop's icon for files of the file-type code's extension (the
  // MIME type's icon in the icon themes; 16 pixels when small, else 48);
  // the caller owns it. None when the desktop knows nothing of the extension.
  std::unique_ptr<TdibSection> getIcon(int32_t fType, bool small) const;
  // Tells the desktop that associations changed: runs update-desktop-database
  // and update-mime-database on the user's data folder where it holds
  // "applications" and "mime/packages". A missing or failing tool is logged.
  void RefreshAssociations();
  // Hands a document or address to the desktop (desktopOpen); tests replace
  // it. Set to none, nothing is opened and the answer is false.
  std::function<bool(const std::string& target)> shellOpen = &Tos::desktopOpen;
  // Starts a program with an argument list (desktopStart); tests replace it.
  std::function<bool(const std::vector<std::string>& args)> shellStart = &Tos::desktopStart;
  // The desktop's opener and the detached start of a program (the platform's).
  static bool desktopOpen(const std::string& target);
  static bool desktopStart(const std::vector<std::string>& args);
  // ---- end associations ----

  // ---- canvas drawing routines (r_base_canvas.cpp) ----
  // Boxes: right and bottom lie outside. Pixel sizes are screen pixels.
  bool PtInRect(const TRect& rect, int32_t x, int32_t y) const;
  // Which part of the edge band of t (margin pixels each side) holds (x, y):
  // a sum of `boxhit_*` flags; boxhit_none outside the grown box.
  int32_t boxHit(const TRect& t, int32_t x, int32_t y, int32_t margin = 3) const;
  bool bitset(uint32_t v, int32_t bit) const { return bit >= 0 && bit < 32 && ((v >> bit) & 1u); }
  uint32_t setBit(uint32_t v, int32_t bit, bool setOn) const;
  // The address Offset bytes after buf.
  const void* GetOffset(const void* buf, intptr_t Offset) const {
    return static_cast<const uint8_t*>(buf) + Offset;
  }
  // A check mark in the current pen at (x, y); and at the right end of box
  // (returns the box it covers).
  void tick(Tcanvas& canvas, int32_t x, int32_t y);
  TRect tick(Tcanvas& canvas, const TRect& box);
  // An anchor sign in the current pen (fixed pixels).
  void anchor(Tcanvas& canvas, int32_t x, int32_t y) const;
  // A close cross at the right end of box; returns the box it covers.
  TRect drawCloseCross(Tcanvas& canvas, const TRect& box, int32_t semiwidth = 4);
  // Hatch lines (`f_*` code) over box in the current pen, on multiples of
  // the step so that neighbouring boxes line up; codes other than 2..7 draw
  // nothing. Diagonal lines run past the box's sides.
  void drawHatch(Tcanvas& canvas, const TRect& box, int32_t hatch, int32_t gap) const;
  // Cross-hatch of colour on backColour over box ("holds nothing"); the
  // brush is left solid in colour.
  void NullFill(Tcanvas& canvas, const TRect& box, int32_t colour, int32_t backColour) const;
  void NullFill(Tcanvas& canvas, const TRect& box) const;
  void PaleFill(Tcanvas& canvas, const TRect& box) const;
  // A white page with a shadow on a null background.
  void drawPage(Tcanvas& canvas, const TRect& viewbox, const TRect& page) const;
  // Lines of s split at CR or '|', each font height lower.
  void textOutMultiline(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) const;
  // value, then "  [" + bracketvalue + "]" with the bracketed text in blue.
  int32_t TextWidthBracket(Tcanvas& canvas, const std::string& value,
                           const std::string& bracketvalue) const;
  void TextOutBracket(Tcanvas& canvas, int32_t x, int32_t y, const std::string& value,
                      const std::string& bracketvalue) const;
  // The parts of a point list: several counts draw one multi-part call,
  // otherwise every point is one polyline or polygon.
  void polyline(Tcanvas& canvas, const std::vector<TPoint>& a,
                const std::vector<int32_t>& polys) const;
  void polygon(Tcanvas& canvas, const std::vector<TPoint>& a,
               const std::vector<int32_t>& polys) const;
  // The same on a bare device context with its own pen, brush and fill mode.
  void polyline(Tdc& dc, const std::vector<TPoint>& a, const std::vector<int32_t>& polys) const;
  void polygon(Tdc& dc, const std::vector<TPoint>& a, const std::vector<int32_t>& polys) const;
  // A polygon filled with the brush colour at `opacity` percent (100 or more:
  // the opaque polygon) inside cliprect (the screen for the first form), then
  // outlined with the pen, each part open at its last point.
  void polygon(Tcanvas& canvas, const std::vector<TPoint>& a, const std::vector<int32_t>& polys,
               int32_t opacity) const;
  void polygon(Tcanvas& canvas, const TRect& cliprect, const std::vector<TPoint>& a,
               const std::vector<int32_t>& polys, int32_t opacity) const;
  // Fold arrows (U+25C4/U+25BA right, U+25B2/U+25BC down, open/closed) in
  // Arial centred at right - gp(8), vertically on the box's middle; returns
  // the box from right - gp(16). The font name and alignment are restored.
  TRect drawRightArrow(Tcanvas& canvas, const TRect& box, bool open);
  TRect drawDownArrow(Tcanvas& canvas, const TRect& box, bool open);
  // A small scale bar for 1:scale from (x, y), at most about maxwidth pixels
  // long, with "0" and the neat distance above its ends; returns its length
  // in pixels (0 when no neat distance fits). The text alignment is left
  // horizontally centred.
  int32_t DrawMiniScaleBar(Tcanvas& canvas, int32_t x, int32_t y, int32_t maxwidth, double scale,
                           bool isLL = false);
  // The scale bar's end label: degrees ("0.005°"), "2km" from 2000 m, else metres.
  std::string miniScaleText(double grid, bool isLL) const;
  // Sizes the canvas font so that its ascent less internal leading is about
  // h pixels (with a factor for Arial, Times New Roman and the symbol fonts).
  void setTextHeight(Tcanvas& canvas, int32_t h) const;
  // Writes s at (x, y) with the context's font, colour, alignment and
  // background mode as they are.
  void textOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) const;
  // One character (a code point) in fontname, transparent background; the
  // font name is restored, the background mode stays transparent.
  void CharOut(Tcanvas& canvas, int32_t x, int32_t y, uint32_t code) const;
  void CharOut(Tcanvas& canvas, const std::string& fontname, int32_t x, int32_t y,
               uint32_t code) const;
  // Hands a view's drawing bitmap to onPartialDraw at most once every 500 ms
  // during a long redraw; nothing without the event or a bitmap.
  void partialDraw(Tbitmap* bm);
  std::function<void(Tbitmap* bm)> onPartialDraw;
  // Pens for the canvas's Pen.Handle, brushes solid in colour: cosmetic
  // pens are one pixel wide; the others are geometric with flat caps and a
  // repeating dash-and-gap pattern in pixels, or solid.
  Tpen dottedpen(int32_t colour) const;
  Tpen dottedpen(int32_t colour, int32_t width, int32_t gap) const;
  Tpen dottedpensparse(int32_t colour, int32_t gap) const;
  Tpen dashpen(int32_t colour, int32_t width, int32_t dash, int32_t gap) const;
  Tpen dashDotPen(int32_t colour, int32_t width, int32_t dash, int32_t dot, int32_t gap) const;
  Tpen solidpen(int32_t colour) const;
  Tpen solidpen(int32_t colour, int32_t width) const; // round caps and joins
  Tpen solidpenSquare(int32_t colour, int32_t width) const;
  // Outlines box with the dotted pen and a clear brush; the pen is restored
  // and the brush style left solid.
  void dotBox(Tcanvas& canvas, int32_t colour, const TRect& box) const;
  // An ellipse in the canvas pen and brush, drawn at double size on the
  // scratch bitmap `ebm` and shrunk back with averaging.
  void Ellipse(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // True when the user's locale names the United Kingdom as its country, or
  // is C or POSIX (no preference: the program's home market).
  bool isUK() const;
  // ---- end canvas ----

  // ---- fields (in declared order of the environment object) ----
  bool f64 = sizeof(void*) == 8; // 64-bit process
  int32_t fwinID = 90;           // platform version code (90 on this platform)
  std::unique_ptr<TdibSection> ebm, bbm;
  std::string ftempfiledir;            // the temporary-files folder; empty until first asked
  std::string fstatusStr;              // status text
  std::string fconfig;                 // configuration folder
  std::string fapp;                    // application name
  std::string fbasedir;                // program folder
  std::string fappdir;                 // per-user application data folder
  std::unique_ptr<TStrings> fsettings; // the environment's own key=value lines
  std::unique_ptr<TStrings> fOptions;  // key=value option lines
  TNotifyEvent onStatus;               // fired with `os` after every status change
  std::string CommonAppDir;            // shared application folder
  std::string commonDataDir;           // common data folder; empty until set
  uint32_t sessionID = 0;              // random 0..9999998 for this run
  // the graphics services (screen information, blending, monitors, fonts); may be none
  std::unique_ptr<TosGraphics> fgraphics;
  std::unique_ptr<TdibSection> refbm; // 1 x 1 reference bitmap
  std::unique_ptr<TdibSection> stripBM, commonBM1, commonBM2, tempbm;
  std::string WindowsUserName;
  std::string defaultDataDir; // folder behind "<my data>"; empty until needed
  std::string documents;      // the user's documents folder
  std::string percentCaption;
  int32_t minPercent = 0, maxPercent = 100;
  std::string ftempdir;            // per-instance temporary folder
  std::string parentdir;           // parent of the program folder
  std::string addonDir;            // parentdir + "add-ons/"
  std::string resourcedir;         // basedir + "resources/" when present, else basedir
  std::string epsgDir;             // folder of the EPSG data
  bool supressPercent = false;     // doPercent does nothing when true
  std::shared_ptr<Trandom> random; // seeded random table, made by its module's service

  bool worldfilesinfeet = false;
  bool shapefilesinfeet = false;
  bool useOEM = true;
  bool discardchanges = false; // the destructor saves neither settings nor word list
  bool nosounds = false;

  // procedure trace
  std::vector<TprocEntry> procnames; // oldest first
  const void* procOb = nullptr;      // object of the top entry; none when empty
  uint64_t procOperation = 0;        // counts the times the trace left being empty

  // the application's hint window class before the environment installed its own
  std::function<std::unique_ptr<ThintWindow>()> hintclass;
  std::string err; // last error text of any object

  // input state (used by the shell services and controls)
  bool fabort = false;
  int64_t fabortPolled = INT64_MIN; // steady-clock ms of the last desktop query of Escape
  bool fsizing = false;
  std::string ftopic;
  uint32_t menuTickcount = 0;
  int32_t arrowCode = 0;
  uint32_t drawCnt = 0; // tick count of the last partial-draw notice

private:
  std::string localeChar(bool decimal, const std::string& def) const;
};

// The environment object; valid only between createOs() and freeOs().
extern Tos& os;
// True while the environment object exists.
bool osExists();
// Creates the environment object when it does not exist yet; returns it.
Tos& createOs(double magnify = 1.0);
// Frees the environment object (running its destructor) when it exists.
void freeOs();

// The environment object that a topic is part of (every topic object is one).
template <class Topic> Tos& envOf(Topic& topic) {
  return static_cast<Tos&>(topic);
}
template <class Topic> const Tos& envOf(const Topic& topic) {
  return static_cast<const Tos&>(topic);
}

// The application name from the executable's path: its file name less a
// ".exe" ending, every blank replaced by '_' ("Survey Run" -> "Survey_Run").
std::string appNameFromPath(const std::string& path);
// The last-write time of a file as local "dd/mm/yyyy hh:mm:ss"; empty when unreadable.
std::string fileStampText(const std::string& path);

} // namespace korvane
