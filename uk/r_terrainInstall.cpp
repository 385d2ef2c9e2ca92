// The installer of the GB terrain archive (see r_terrainInstall.h).
#include "uk/r_terrainInstall.h"

#include <nettle/sha2.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "foundation/r_zip.h"
#include "platform/core/pl_error.h"
#include "platform/shell/sh_sysinfo.h"
#include "uk/r_ukData.h"
#include "web/r_download.h"
#include "web/r_webDeploy.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// The private work folder beside the UK tiles folder; removed with everything
// in it when the install ends, however it ends.
struct TterrainWork {
  std::string dir; // ends in '/'; empty when none was made
  ~TterrainWork() {
    if (dir.empty()) return;
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (ec) log("terrain install: cannot remove " + dir + ": " + ec.message());
  }
};

// The busy window "installing" while the archive is unpacked and moved into
// place; hidden and freed however the install ends. Nothing without a main
// window.

std::string terrainMb(int64_t bytes) {
  return std::to_string((bytes + (int64_t(1) << 20) - 1) >> 20) + " MB";
}

// Moves every entry of `from` into `to`; an entry of the same name already in
// `to` goes to `backup` first. On a failure every move made is undone, so
// `to` is as it was. False with `why`.
bool terrainMoveInto(const std::string& from, const std::string& to, const std::string& backup,
                     std::string& why) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec))
    names.push_back(e.path().filename().string());
  if (ec) {
    why = "cannot list the unpacked files: " + ec.message();
    return false;
  }
  fs::create_directory(backup, ec);
  std::vector<std::string> placed, saved;
  for (const std::string& n : names) {
    const bool there = fs::exists(fs::symlink_status(to + n, ec));
    ec.clear();
    if (there) {
      fs::rename(to + n, backup + n, ec);
      if (!ec) saved.push_back(n);
    }
    if (!ec) fs::rename(from + n, to + n, ec);
    if (!ec) {
      placed.push_back(n);
      continue;
    }
    why = "cannot move " + n + " into " + to + ": " + ec.message();
    std::error_code ignore;
    for (const std::string& p : placed) fs::rename(to + p, from + p, ignore);
    for (const std::string& s : saved) fs::rename(backup + s, to + s, ignore);
    return false;
  }
  return true;
}

} // namespace

bool terrainArchiveFromDeploy(TterrainArchive& archive, std::string& why) {
  const TwebDeploy& d = webDeploy();
  archive = TterrainArchive{};
  if (d.vendorSite.rfind("https://", 0) != 0) {
    why = d.vendorSite.empty() ? "no vendor site is set in the deployment"
                               : "the vendor site is not an https address";
    return false;
  }
  if (d.terrainPath.empty() || d.terrainLength <= 0 || d.terrainUnpacked <= 0 ||
      d.terrainSha256.size() != 64) {
    why = "the deployment does not name the terrain archive with its length, unpacked size "
          "and SHA-256";
    return false;
  }
  archive.url = d.vendorSite + d.terrainPath;
  archive.length = d.terrainLength;
  archive.unpacked = d.terrainUnpacked;
  archive.sha256 = d.terrainSha256;
  return true;
}

bool fileSha256(const std::string& path, std::string& hex, std::string& why) {
  hex.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = "cannot read " + path;
    return false;
  }
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::vector<uint8_t> buf(size_t(1) << 20);
  size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) sha256_update(&ctx, n, buf.data());
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    why = "cannot read " + path;
    return false;
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
  static const char* const digits = "0123456789abcdef";
  for (uint8_t b : digest) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return true;
}

bool installTerrainArchive(const TterrainArchive& archive, const std::string& tilesDir,
                           std::string& why, const std::function<bool()>& cancelled) {
  why.clear();
  if (archive.url.rfind("https://", 0) != 0) {
    why = "the terrain archive is fetched over https only";
    return false;
  }
  if (archive.length <= 0 || archive.unpacked <= 0 || archive.sha256.size() != 64) {
    why = "the terrain archive's length, unpacked size or SHA-256 is not set";
    return false;
  }
  std::string to = tilesDir;
  if (to.empty()) {
    why = "no UK tiles folder";
    return false;
  }
  if (to.back() != '/') to += '/';
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec)) && !fs::is_directory(to, ec)) {
    why = to + " is not a folder";
    return false;
  }
  // the work folder lies beside the tiles folder, on its file system, so that
  // the finished files are moved in by rename
  std::string parent = fs::path(to.substr(0, to.size() - 1)).parent_path().string();
  if (parent.empty()) parent = ".";
  fs::create_directories(parent, ec);
  TterrainWork work;
  const std::string made = platform::makePrivateFolder(parent + "/.uk-tiles-install-");
  if (made.empty()) {
    why = "cannot make a private folder beside " + to + ": " + platform::lastError();
    return false;
  }
  work.dir = made + "/";

  const int64_t room = platform::freeBytes(work.dir);
  const int64_t need = archive.length + archive.unpacked;
  if (room >= 0 && room < need) {
    why = "not enough free space: " + terrainMb(need) + " needed, " + terrainMb(room) + " free";
    return false;
  }

  const std::string zipFile = work.dir + "GBterrain.zip";
  {
    Tdownloader dl;
    dl.fileStr = "GB terrain data";
    dl.dw->httpsOnly = true;
    // the archive lives only in the work folder, removed when the install
    // ends: flushing it to the disk would buy nothing
    dl.dw->durable = false;
    if (cancelled) {
      TNotifyEvent shown = dl.dw->onPercent.get();
      Tdownload* d = dl.dw.get();
      dl.dw->onPercent = [shown, d, &cancelled](TzqObject* s) {
        if (shown) shown(s);
        if (cancelled()) d->abort = true;
      };
    }
    const bool ok = dl.execute(archive.url, zipFile);
    if (dl.dw->abort) {
      why = "cancelled";
      return false;
    }
    if (!ok) {
      why = "the download failed: " + dl.dw->lastError;
      return false;
    }
    if (dl.dw->status != 200) {
      why = "the server answered " + std::to_string(dl.dw->status) + ", not 200";
      return false;
    }
  }
  const auto got = fs::file_size(zipFile, ec);
  if (ec || int64_t(got) != archive.length) {
    why = "the download is " + std::to_string(ec ? 0 : got) + " bytes, not " +
          std::to_string(archive.length);
    return false;
  }
  std::string hex;
  if (!fileSha256(zipFile, hex, why)) return false;
  if (hex != archive.sha256) {
    why = "the download's SHA-256 differs from the expected one";
    return false;
  }

  const Tprogress busy(osText().wd("general", "installing"));
  if (!busy.shown().empty()) log("terrain install: the busy window says " + busy.shown());
  const std::string stage = work.dir + "files/";
  fs::create_directory(stage, ec);
  Tzip zip;
  zip.maxUnzipSize = uint64_t(archive.unpacked);
  if (ec || !zip.unzip(zipFile, stage)) {
    why = "the archive cannot be unpacked: " + (ec ? ec.message() : userText(zip.err()));
    return false;
  }
  fs::remove(zipFile, ec);
  fs::create_directories(to, ec);
  if (!fs::is_directory(to, ec)) {
    why = "cannot make the folder " + to;
    return false;
  }
  if (!terrainMoveInto(stage, to, work.dir + "replaced/", why)) return false;
  log("terrain install: the GB terrain data is in " + to);
  return true;
}

bool installGBterrain(TukData* ukdata, std::string& why, const std::function<bool()>& cancelled) {
  TterrainArchive archive;
  if (!terrainArchiveFromDeploy(archive, why)) return false;
  if (!installTerrainArchive(archive, uklib::UKtilesDir(), why, cancelled)) {
    log("terrain install failed: " + why);
    return false;
  }
  if (ukdata) ukdata->replaceUKterset();
  return true;
}

} // namespace korvane
