#pragma once
// Web files: a small settings text (extension "ZQweb") whose section
// "settings" names, under "url", a data file kept on a web server, and may
// hold its bounds. Twebman downloads the data file with the side files it
// needs into a cache folder and gives back the local copy, which the layer
// opens as an ordinary file; a cached copy is fetched again only when the
// server reports a newer one.
//
// Cache layout: "web files/" in the configuration folder, one folder per
// address named by a 64-bit FNV-1a hash of the address in hexadecimal, and
// in it the data file under its own name with its side files beside it.
// Two addresses ending in one file name therefore never share a copy, and a
// name from an address can never leave the cache (a name that is empty,
// "." or "..", or holds a control character is refused).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

// What the web files' cache asks of a downloader: synchronous HTTP(S) of
// http and https addresses only (also after redirects), certificates and host
// names verified, a size limit, and a download that lands in a temporary file
// beside the target and replaces it only when complete, so a failure leaves
// an earlier copy as it was. The program's downloader is ThttpDownload
// (web/r_Http.h), made through webFilesDownloader.
class TwebDownload : public TzqObject {
public:
  TwebDownload() = default;
  explicit TwebDownload(const std::string& id) : TzqObject(id) {}
  ~TwebDownload() override = default;
  const char* moduleName() const override { return "r_webFiles"; }

  // Downloads `url` into `localName`; false with the cause in err().
  virtual bool getfile(const std::string& url, const std::string& localName) = 0;
  // The Last-Modified date of `url` as a date-time (days since 30 December
  // 1899, UTC); 0 when it cannot be read.
  virtual double URLdate(const std::string& url) = 0;

  int32_t downloads = 0; // data transfers begun (GET requests)
};

// Makes the downloader of a Twebman made without one; the program sets it at
// start-up. Unset, such a Twebman has none and every fetch fails with a cause.
std::function<std::unique_ptr<TwebDownload>()>& webFilesDownloader();

class Twebman : public TzqObject {
public:
  // Creates the cache folder; `http` is the downloader to use (none: one
  // from webFilesDownloader, when set).
  explicit Twebman(std::unique_ptr<TwebDownload> http = nullptr);
  ~Twebman() override;
  const char* moduleName() const override { return "r_webFiles"; }

  // The local copy of the web file's data file, fetched (with its side
  // files) when missing or older than the server's; empty when the web file
  // is missing, names no usable address or the download fails.
  std::string getFile(const std::string& webFile);
  // The file-type code of the web file's address; 0 when the web file is missing.
  int32_t getformat(const std::string& webFile);
  // The data file's bounds: the web file's own "min x" ... keys when present,
  // else read from the fetched file by its type and written back into the
  // web file. False when the web file is missing, the fetch fails or the
  // type has no bounds.
  bool getbounds(const std::string& webFile, double& x1, double& y1, double& x2, double& y2);
  // The folder of the cached copy of an address (ending with '/').
  std::string cacheFolderOf(const std::string& url) const;

  std::unique_ptr<TwebDownload> http; // the downloader
  std::string cacheDir;               // "web files/" in the configuration folder
};

} // namespace korvane
