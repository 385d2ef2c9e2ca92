#pragma once
// The deployment values of the web services: the hosts of the what3words API,
// OpenStreetMap, OpenTopoMap, world imagery and the Ordnance Survey Data Hub,
// an extra certificate-authority file for private servers, and where the Data
// Hub key is kept. They come from one settings file read at start
// ("deployment.ini" in the configuration folder, else beside the program); no
// host, key or password is written in the program.
//
// File layout: lines "name = value"; blank lines, lines starting with '#' or
// ';' and section headers ("[web]") are skipped. Names (any case):
//   what3words, openstreetmap, opentopomap, world imagery, data hub
//       a server as "https://host[:port][/path]" ("host" alone means https)
//   vendor site, os downloads   servers as above: the program's own site (the
//       version file, manual, videos, download page, terrain archive) and the
//       Ordnance Survey's download service
//   terrain archive    the GB terrain archive's path on the vendor site ("/...")
//   terrain length, terrain unpacked   its bytes, packed and unpacked
//   terrain sha256     its SHA-256, 64 hexadecimal digits
//   ca file            a PEM file of extra certificate authorities
//   data hub key file  a file of mode 0600 holding the Data Hub key
//   connect limit, stall limit   seconds, 1 to 600
//   download limit, lookup limit   seconds, 1 to 3600: the whole of one
//       request for a tile or document, and for a lookup (three words, an
//       update check)
#include <cstdint>
#include <string>

namespace korvane {

struct TwebDeploy {
  std::string what3words;      // what3words API server, no trailing '/'; empty: none
  std::string openStreetMap;   // OpenStreetMap tile server
  std::string openTopoMap;     // OpenTopoMap tile server
  std::string worldImagery;    // world imagery tile server
  std::string dataHub;         // Ordnance Survey Data Hub server
  std::string vendorSite;      // the program's own web site; empty: none
  std::string osDownloads;     // the Ordnance Survey download service
  std::string terrainPath;     // path of the GB terrain archive on vendorSite
  int64_t terrainLength = 0;   // bytes of the archive; 0: not set
  int64_t terrainUnpacked = 0; // bytes the archive unpacks to; 0: not set
  std::string terrainSha256;   // SHA-256 of the archive, lower-case hex; empty: not set
  std::string caFile;          // extra certificate authorities; empty: the system's only
  std::string dataHubKeyFile;  // key file of mode 0600; empty: the secret store only
  int32_t connectLimit = 20;   // seconds to connect, handshake included
  int32_t stallLimit = 30;     // seconds a transfer may send nothing
  int32_t downloadLimit = 60;  // seconds for a whole download of a tile or document
  int32_t lookupLimit = 15;    // seconds for a whole lookup
};

// Reads deployment text into `out` (fields of names not given stay empty).
// False, the cause in `why`, for a line that is not "name = value", an
// unknown name, or a server that is not an http(s) address of printable
// characters; `out` then holds the lines before it.
bool parseWebDeploy(const std::string& text, TwebDeploy& out, std::string& why);

// The deployment of this run: read on the first call (or after
// reloadWebDeploy) from the file named above; a file that does not parse is
// logged and counts as empty.
const TwebDeploy& webDeploy();
// Reads the deployment file again (the installer at start, tests).
void reloadWebDeploy();
// The file the deployment is read from; empty when there is none.
std::string webDeployFile();

// The Data Hub key: the secret store's "os data hub key", else the key file the
// deployment names. A key file that the group or others may read, or that is
// not a regular file, is refused: false, `why` saying so. False with `why`
// empty when no key is set.
bool dataHubKey(std::string& key, std::string& why);

} // namespace korvane
