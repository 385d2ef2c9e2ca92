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
#include "foundation/r_osExists.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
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
            private TosScreen,
            private TosFreeing,
            private TosNumbers,
            private TosText,
            private TosFileTypes,
            private TosBlend,
            private TosFiles,
            private TosCanvas {
public:
  // The topics' routines and fields that the environment offers under its
  // own name; the rest of a topic (its helpers) is reached through the topic
  // (osScreen(), osFiles(), osText() ...), as every caller reaches a topic.
  using TosBlend::basecolour;
  using TosBlend::BitmapToBox;
  using TosBlend::CursorToBitmap;
  using TosBlend::fadeByte;
  using TosBlend::FadeColour;
  using TosBlend::GraphicToBox;
  using TosBlend::levelcolour;
  using TosBlend::setPixel24;
  using TosBlend::SmoothenColour;
  using TosCanvas::anchor;
  using TosCanvas::bitset;
  using TosCanvas::boxHit;
  using TosCanvas::CharOut;
  using TosCanvas::dashDotPen;
  using TosCanvas::dashpen;
  using TosCanvas::dotBox;
  using TosCanvas::dottedpen;
  using TosCanvas::dottedpensparse;
  using TosCanvas::drawCloseCross;
  using TosCanvas::drawDownArrow;
  using TosCanvas::drawHatch;
  using TosCanvas::DrawMiniScaleBar;
  using TosCanvas::drawPage;
  using TosCanvas::drawRightArrow;
  using TosCanvas::Ellipse;
  using TosCanvas::GetOffset;
  using TosCanvas::isUK;
  using TosCanvas::NullFill;
  using TosCanvas::onPartialDraw;
  using TosCanvas::PaleFill;
  using TosCanvas::partialDraw;
  using TosCanvas::polygon;
  using TosCanvas::polyline;
  using TosCanvas::PtInRect;
  using TosCanvas::setBit;
  using TosCanvas::setTextHeight;
  using TosCanvas::solidpen;
  using TosCanvas::solidpenSquare;
  using TosCanvas::textOut;
  using TosCanvas::TextOutBracket;
  using TosCanvas::textOutMultiline;
  using TosCanvas::TextWidthBracket;
  using TosCanvas::tick;
  using TosFiles::addonDir;
  using TosFiles::appDataDir;
  using TosFiles::appendBackslash;
  using TosFiles::AppendToTextFile;
  using TosFiles::appname;
  using TosFiles::autofilename;
  using TosFiles::basedir;
  using TosFiles::checkpath;
  using TosFiles::checkPathReverse;
  using TosFiles::clearDirectory;
  using TosFiles::clearReadOnly;
  using TosFiles::clearTempDir;
  using TosFiles::CommonAppDir;
  using TosFiles::commonDataDir;
  using TosFiles::configdir;
  using TosFiles::copyDirectory;
  using TosFiles::copyfile;
  using TosFiles::defaultDataDir;
  using TosFiles::deletefile;
  using TosFiles::detoken;
  using TosFiles::DirectoryExists;
  using TosFiles::documents;
  using TosFiles::doSubDir;
  using TosFiles::enToken;
  using TosFiles::epsgDir;
  using TosFiles::ExtractFileExt;
  using TosFiles::ExtractFileName;
  using TosFiles::ExtractFilePath;
  using TosFiles::ExtractFilePrefix;
  using TosFiles::f64;
  using TosFiles::fapp;
  using TosFiles::fappdir;
  using TosFiles::fbasedir;
  using TosFiles::fconfig;
  using TosFiles::fileamend;
  using TosFiles::FileClose;
  using TosFiles::FileCountWithSubdirs;
  using TosFiles::fileCreate;
  using TosFiles::FileDateTime;
  using TosFiles::fileEnd;
  using TosFiles::FileExists;
  using TosFiles::FileInUse;
  using TosFiles::FileLastModified;
  using TosFiles::FileList;
  using TosFiles::FileListEx;
  using TosFiles::FileListWithSubdirs;
  using TosFiles::fileOpen;
  using TosFiles::filePosition;
  using TosFiles::FileRead;
  using TosFiles::FileSeek;
  using TosFiles::filesize;
  using TosFiles::FileWrite;
  using TosFiles::ftempdir;
  using TosFiles::ftempfiledir;
  using TosFiles::fwinID;
  using TosFiles::GetDirectoryDate;
  using TosFiles::getfilesize;
  using TosFiles::getfilesizeStr;
  using TosFiles::getTempDir;
  using TosFiles::is64bit;
  using TosFiles::IsDirectoryWriteable;
  using TosFiles::MakeDirectory;
  using TosFiles::parentdir;
  using TosFiles::readOnlyFile;
  using TosFiles::ReadTextFile;
  using TosFiles::resourcedir;
  using TosFiles::SetDateTime;
  using TosFiles::ShortFileList;
  using TosFiles::SubDirList;
  using TosFiles::SubDirListShort;
  using TosFiles::tempdir;
  using TosFiles::tempfiledir;
  using TosFiles::tempfilename;
  using TosFiles::ValidFilename;
  using TosFiles::windowsVersion;
  using TosFiles::WriteTextFile;
  using TosFileTypes::dataTypeFromStr;
  using TosFileTypes::dataTypeStr;
  using TosFileTypes::FileClass;
  using TosFileTypes::fileclassName;
  using TosFileTypes::fileDescription;
  using TosFileTypes::genericType;
  using TosFileTypes::getEXT;
  using TosFileTypes::getFileType;
  using TosFileTypes::getFileTypeEx;
  using TosFreeing::unassign;
  using TosFreeing::unassignTimer;
  using TosNumbers::BoolAsStr;
  using TosNumbers::CardinalToStr;
  using TosNumbers::clearKey;
  using TosNumbers::decimalseparator;
  using TosNumbers::DoubleToStr;
  using TosNumbers::DoubleToString;
  using TosNumbers::DoubleToStringUK;
  using TosNumbers::DoubleToStrUK;
  using TosNumbers::fuzzyBoolAsStr;
  using TosNumbers::getdecplaces;
  using TosNumbers::IndexOfKey;
  using TosNumbers::IndexOfValue;
  using TosNumbers::isEqual;
  using TosNumbers::IsNumeric;
  using TosNumbers::numberSort;
  using TosNumbers::ReadC;
  using TosNumbers::ReadD;
  using TosNumbers::ReadDUK;
  using TosNumbers::ReadI;
  using TosNumbers::readRGB;
  using TosNumbers::ReadS;
  using TosNumbers::StrAsBool;
  using TosNumbers::StrAsFuzzyBool;
  using TosNumbers::StrToCardinal;
  using TosNumbers::StrToDouble;
  using TosNumbers::StrToDoubleUK;
  using TosNumbers::StrToInt;
  using TosNumbers::strToRGB;
  using TosNumbers::thousandseparator;
  using TosNumbers::UKformatDecimals;
  using TosNumbers::WriteDUK;
  using TosNumbers::WriteI;
  using TosNumbers::WriteS;
  using TosScreen::ArialFontSize;
  using TosScreen::defFontName;
  using TosScreen::fauto;
  using TosScreen::fcorrect;
  using TosScreen::fdeffontname;
  using TosScreen::ffdpi;
  using TosScreen::fffontMagnification;
  using TosScreen::ffontMagnification;
  using TosScreen::ffontname;
  using TosScreen::fontname;
  using TosScreen::fontsize;
  using TosScreen::fontTypeBaseline;
  using TosScreen::fontTypeFactor;
  using TosScreen::fontTypeTopFactor;
  using TosScreen::fppmm;
  using TosScreen::fRawPpmm;
  using TosScreen::getdpi;
  using TosScreen::getppmm;
  using TosScreen::gp;
  using TosScreen::gpd;
  using TosScreen::growPixels;
  using TosScreen::pixels;
  using TosScreen::setcorrect;
  using TosScreen::setdesignWidth;
  using TosScreen::setfontname;
  using TosScreen::setMagnify;
  using TosScreen::shortenedFilename;
  using TosScreen::shrinkPixels;
  using TosScreen::userFontMagnification;
  using TosScreen::UseWindowsfontScaling;
  using TosText::addListID;
  using TosText::AmendListID;
  using TosText::Bartext;
  using TosText::deBarText;
  using TosText::decodeFromHTML;
  using TosText::encodeToHTML;
  using TosText::flingua;
  using TosText::flinguafile;
  using TosText::getLast;
  using TosText::getnext;
  using TosText::getnextdot;
  using TosText::GetnextEx;
  using TosText::hexFromMem;
  using TosText::hexFromStr;
  using TosText::hexToStr;
  using TosText::IsWideString;
  using TosText::linguaGroup;
  using TosText::linguaTerm;
  using TosText::ListID;
  using TosText::ListIndexOfID;
  using TosText::memFromHex;
  using TosText::onLingua;
  using TosText::setLanguage;
  using TosText::StrEqual;
  using TosText::strip;
  using TosText::toolcode;
  using TosText::toolname;
  using TosText::Trim;
  using TosText::UniqueName;
  using TosText::wd;
  explicit Tos(double magnify = 1.0);
  ~Tos() override;

  // ---- folders (texts end with '/') ----
  void setBaseDir(const std::string& value);
  void setAppDir(const std::string& value);
  void setTempDir(const std::string& value);
  void setconfig(const std::string& value);
  void initDirectories(const std::string& progName, bool inMyDocuments, bool underKorvane = false);
  // The graphics services (see TosGraphics); none without them.
  TscreenInfo2* screenInfo() const { return fgraphics ? fgraphics->screenInfo() : nullptr; }
  Tblend* blend() const { return fgraphics ? fgraphics->blend() : nullptr; }
  TmyMonitors* monitors() const { return fgraphics ? fgraphics->monitors() : nullptr; }

  // ---- progress, status ----
  // The environment's progress goes to the application's progress sink
  // (percentAlone, r_progress.h); without a sink these do nothing, and
  // nothing is done while supressPercent is set.
  // Maps the sender's percentage into minPercent..maxPercent, sets it as the
  // sender's (which reaches the sender's onPercent, or the sink through os)
  // and relays it to the sink and to the sender's onPercent.
  void doPercent(TzqObject* sender);
  // The same for a control: os's own percentage becomes the mapped value and
  // reaches the sink; the control's onPercent is called with os.
  void doPercent(TZQcontrolCore* sender);
  // The progress of a long operation that has no worker object of its own
  // (progressAlone().percent, r_progress.h): percent (0..100; beyond is held
  // to the ends, not a number counts as 0) is mapped into
  // minPercent..maxPercent as doPercent maps a sender's, becomes the
  // environment's own percentage and reaches the sink once.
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
  // The same for a name in parts (a worker's); a name of static storage is
  // kept as a pointer.
  void procEntry(const TprocName& name, const void* ob, TprocEntry::Kind kind,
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

  // ---- shell, system services, input state, message hook (r_base_shell.cpp) ----
  // Programs start with argument lists (args[0] the program, searched on
  // PATH), never through a shell or a command-line string.
  // Starts the program and waits for it to end, handling the application's
  // messages meanwhile (sleeping between checks; stopping early once the
  // application is told to end); false when it could not start. The exit
  // code is not returned.
  bool ExecAndWait(const std::vector<std::string>& args);
  // Starts the program and does not wait; failures are logged only.
  void Launch(const std::vector<std::string>& args);
  // Starts this program again with `args` and tells the application (the
  // desktop's main loop) to end.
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
  // The desktop's work; nothing without one.
  void RescaleControl(Tcontrol* win);
  bool isEqual(const void* a, const void* b, size_t size) const;
  // Where (x, y) lies against box's edges grown by snap: 1 top, 2 left,
  // 4 bottom, 8 right strip, + 512 inside box; cursor gets the sizing cursor.
  int32_t hitbox(const TRect& box, int32_t x, int32_t y, int32_t snap, int32_t& cursor) const;
  int32_t hitbox(const TRect& box, int32_t x, int32_t y, int32_t snap) const;
  // The primary display's work area (its bounds less panels and task bars).
  TRect workarea() const;
  // Plays sound choice `sound_*`: resourcedir + name + ".wav", the beep when
  // missing or for sound_illegal; nothing when `nosounds`.
  void sound(int32_t choice);
  // The wave file of a choice (empty for sound_illegal).
  std::string soundFile(int32_t choice) const;
  // The abort request: the progress path's cancel request (cancelRequestedNow,
  // foundation/r_progress.h), latched, cheap enough to ask once per object.
  // setabort(true) requests it; setabort(false) forgets it as clearStaleAbort.
  bool getabort();
  void setabort(bool value);
  // Forgets an abort request that no running work took: the program waits for
  // the user again, so an Escape pressed before cannot end work started later
  // (resetCancel).
  void clearStaleAbort();
  // The state at the time of the call of the left mouse button and of the
  // Shift, Ctrl and Alt keys (either of each pair).
  bool isMouseButtonDown() const;
  bool isShiftKeyDown() const;
  bool isControlKeyDown() const;
  bool isAltKeyDown() const;
  // The application's show-hint event: every hint is checked again 50 ms
  // after it shows (its re-show time-out), so that changed hints show. It is
  // the desktop's; nothing is done without one.
  void doShowHint(std::string& hintStr, bool& canShow, THintInfo& hintInfo);
  // Sleeps the milliseconds without handling messages.
  void delay(uint32_t milliseconds);
  // Delayed events (self-freeing, fired on the main thread).
  void delay(uint32_t milliseconds, TNotifyEvent event);
  void delay(uint32_t milliseconds, TNotifyEvent event, TzqObject* sender);
  void delay(uint32_t milliseconds, TNotifyEvent event, const std::string& logHint);
  // True when more than 200 ms passed since the previous call (first call true).
  bool checkmenu();
  // The window operations go to the installed desktop (r_desktop.h);
  // without one no form is active, nothing is absorbed and points stay.
  // Whether the active form's focused control is an edit or memo.
  bool isEditActive() const;
  void ClearNull();
  // Drops the coming release of the left button over the form of window win.
  void absorbMouseUp(uintptr_t win);
  // (x, y) from win's client pixels to screen pixels.
  void toScreen(uintptr_t win, int32_t& x, int32_t& y) const;
  // Names of the running system services (systemd units); false when the
  // service manager cannot be asked.
  bool windowsServices(TStrings& list);
  void MemoryStatus(int32_t& totalMb, int32_t& usedMb) const;
  // The application message hook: handled starts false and the installed
  // desktop (r_desktop.h) records and routes the message; the constructor
  // has the desktop install it. Without a desktop nothing is done.
  void MsgHandler(Tmsg& msg, bool& handled);

  bool fmenuTickSet = false; // checkmenu has run once
  uintptr_t priorWin = 0;
  int32_t lastWindowsMessage = 0;
  int32_t lastwparam = 0;
  int64_t lastLparam = 0;
  bool wheelPositive = false;
  struct {
    int32_t x = 0, y = 0;
  } wheelPos; // screen position of the last wheel message
  uintptr_t wheelWin = 0;
  Tcontrol* wheelCtrl = nullptr;
  // the last mouse-move message, kept while onMouseMoving is set; shared, so
  // that the environment frees it without knowing the window layer's record
  std::shared_ptr<Tmsg> lastMsg;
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

  // ---- fields (in declared order of the environment object) ----
  std::unique_ptr<TdibSection> ebm, bbm;
  std::string fstatusStr;              // status text
  std::unique_ptr<TStrings> fsettings; // the environment's own key=value lines
  std::unique_ptr<TStrings> fOptions;  // key=value option lines
  TNotifyEvent onStatus;               // fired with `os` after every status change
  uint32_t sessionID = 0;              // random 0..9999998 for this run
  // the graphics services (screen information, blending, monitors, fonts); may be none
  std::unique_ptr<TosGraphics> fgraphics;
  std::unique_ptr<TdibSection> refbm; // 1 x 1 reference bitmap
  std::unique_ptr<TdibSection> stripBM, commonBM1, commonBM2, tempbm;
  std::string WindowsUserName;
  std::string percentCaption;
  int32_t minPercent = 0, maxPercent = 100;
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

  std::string err; // last error text of any object

  // input state (used by the shell services and controls)
  bool fsizing = false;
  std::string ftopic;
  uint32_t menuTickcount = 0;
  int32_t arrowCode = 0;
  // r_log::tickCount of the last partial-draw notice, or of the start of the
  // redraw (the layer stack and the view panel note it there)
  uint32_t drawCnt = 0;

private:
  // The topics of the environment, each reached alone.
  friend TosScreen& osScreen();
  friend TosFreeing& osFreeing();
  friend TosNumbers& osNumbers();
  friend TosText& osText();
  friend TosFileTypes& osFileTypes();
  friend TosBlend& osBlend();
  friend TosFiles& osFiles();
  friend TosCanvas& osCanvas();
  template <class Topic> friend Tos& envOf(Topic& topic);
  template <class Topic> friend const Tos& envOf(const Topic& topic);
  // The environment's progress has no event: it goes to the progress sink.
  using TzqObject::onPercent;
  std::string localeChar(bool decimal, const std::string& def) const;
};

// The environment object; valid only between createOs() and freeOs().
extern Tos& os;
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

// A topic of the environment, made first when it does not exist yet (as
// createOs): madeOs(osText).StrEqual(a, b).
template <class Topic> Topic& madeOs(Topic& (*topic)()) {
  createOs();
  return topic();
}

// The application name from the executable's path: its file name less a
// ".exe" ending, every blank replaced by '_' ("Survey Run" -> "Survey_Run").
std::string appNameFromPath(const std::string& path);
// The last-write time of a file as local "dd/mm/yyyy hh:mm:ss"; empty when unreadable.
std::string fileStampText(const std::string& path);

} // namespace korvane
