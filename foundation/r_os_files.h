#pragma once
// The environment object's files topic: the program's folders, path parts
// and tokens, folders and file lists, the temporary files and the
// single-file routines (existence, dates, sizes, whole texts, copies).
// The environment object `os` is one (Tos derives from every topic); a
// source that needs only this topic includes this header and calls through
// the accessor below.
#include <cstdint>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TosFiles {
public:
  // The program's folders (texts end with '/'); Tos sets them.
  const std::string& basedir() const { return fbasedir; }
  const std::string& appDataDir() const { return fappdir; }
  const std::string& tempdir() const { return ftempdir; }
  const std::string& configdir() const { return fconfig; }
  const std::string& appname() const { return fapp; }
  const std::string& tempfiledir() const { return ftempfiledir; }
  bool is64bit() const { return f64; }
  int32_t windowsVersion() const { return fwinID; }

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

  // the program's folders
  bool f64 = sizeof(void*) == 8; // 64-bit process
  int32_t fwinID = 90;           // platform version code (90 on this platform)
  std::string ftempfiledir;      // the temporary-files folder; empty until first asked
  std::string fconfig;           // configuration folder
  std::string fapp;              // application name
  std::string fbasedir;          // program folder
  std::string fappdir;           // per-user application data folder
  std::string ftempdir;          // per-instance temporary folder
  std::string CommonAppDir;      // shared application folder
  std::string commonDataDir;     // common data folder; empty until set
  std::string defaultDataDir;    // folder behind "<my data>"; empty until needed
  std::string documents;         // the user's documents folder
  std::string parentdir;         // parent of the program folder
  std::string addonDir;          // parentdir + "add-ons/"
  std::string resourcedir;       // basedir + "resources/" when present, else basedir
  std::string epsgDir;           // folder of the EPSG data

protected:
  TosFiles() = default;
  ~TosFiles() = default;
  TosFiles(const TosFiles&) = delete;
  TosFiles& operator=(const TosFiles&) = delete;
};

// The files topic of the environment object `os`; valid only between
// createOs() and freeOs().
TosFiles& osFiles();

} // namespace korvane
