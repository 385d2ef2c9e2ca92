#pragma once
// The installer of the GB terrain archive: fetches the archive over https
// only through the download window (Escape cancels), counts it only when the
// answer is a 200 whose body has the expected length and SHA-256, unpacks it
// with Tzip's checks into a private folder beside the UK tiles folder and
// moves the files into that folder only when everything is unpacked. Any
// failure leaves the UK tiles folder as it was and no temporary file behind.
//
// Main thread only (the download window pumps the message loop).
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class TukData;

struct TterrainArchive {
  std::string url;      // https address of the archive
  int64_t length = 0;   // bytes of the archive
  int64_t unpacked = 0; // bytes its entries hold once unpacked (the limit)
  std::string sha256;   // SHA-256 of the archive, 64 lower-case hex digits
};

// The archive the deployment names (vendor site + terrain archive path, with
// its length, unpacked size and SHA-256). False, the cause in `why`, when one
// of them is missing or the site is not https.
bool terrainArchiveFromDeploy(TterrainArchive& archive, std::string& why);

// The SHA-256 of a file as 64 lower-case hex digits; false with `why` when it
// cannot be read.
bool fileSha256(const std::string& path, std::string& hex, std::string& why);

// Installs `archive` into `tilesDir` (made when missing; ends in '/'). True
// when every file is in place; false with the cause in `why` ("cancelled",
// "the download is 10 bytes, not 20", "the download's SHA-256 differs", the
// unpacker's cause, ...), the folder unchanged. `cancelled`, when given, is
// asked while bytes arrive and stops the download once true.
bool installTerrainArchive(const TterrainArchive& archive, const std::string& tilesDir,
                           std::string& why, const std::function<bool()>& cancelled = nullptr);

// The deployment's archive into the UK tiles folder; on success the GB
// terrain set of `ukdata` (when given) is opened again, preferring the
// terrain database it now finds.
bool installGBterrain(TukData* ukdata, std::string& why,
                      const std::function<bool()>& cancelled = nullptr);

} // namespace korvane
