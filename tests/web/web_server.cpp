// The web tests' loopback HTTPS server.
#include "tests/web/web_server.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

extern char** environ;

namespace kvweb {

namespace {

// Paths besides the files:
//   /go/<address>          302 to <address>
//   /nolength/<n>          n bytes, no Content-Length, connection closed
//   /short/<n>             Content-Length n, n/2 bytes, then closed
//   /stall                 Content-Length 1000, 10 bytes, then silence
//   /status/<code>         an HTML page with that status
//   /loop/...              302 to itself, for ever
//   /junk/...              200 with 300 random bytes as "image/png"
//   /stalltile/...         like /stall, for any path below
//   /big/<n>               n bytes with Content-Length
//   /slow/<n>/<ms>         n bytes in ten parts, <ms> apart
//   /drip/<n>[/...]        Content-Length n, one byte a second
//   /v3/convert-to-3wa, /v3/convert-to-coordinates   the three-word API (key K3Y-test
//                          in the header X-Api-Key or the parameter key);
//                          when the file w3w.holdafter in the root holds n, every
//                          convert-to-3wa after the n-th waits until the file
//                          w3w.release is in the root (60 s at most)
//   /wms<name>?REQUEST=...    a small WMS: GetCapabilities answers the file
//                          <name>.xml of root, GetMap <name>-map.png (or,
//                          when <name>.tif exists, gdalwarp's cut of it to
//                          the asked box and size), and GetFeatureInfo
//                          <name>-info.xml (404 when absent); when the file
//                          <name>.failafter holds n, every GetMap after the
//                          n-th is answered 500; when <name>.holdafter holds
//                          n, every GetMap after the n-th waits until the file
//                          <name>.release is in the root (60 s at most); when
//                          <name>.alpha exists, GetMap answers an RGBA PNG of
//                          the asked size in upright stripes of 16 pixels:
//                          magenta (255, 0, 255) at alpha 128, then clear
//                          black (0, 0, 0, 0); when <name>.mapfail holds
//                          404, 500 or 503 GetMap is answered that status,
//                          "html" a 200 HTML page, "exception" an OGC service
//                          exception "Layer roads is switched off", "cut" the
//                          first half of the RGBA PNG; when <name>.capsfail
//                          holds a status, GetCapabilities is answered with
//                          it, and when <name>.capshold exists it waits as a
//                          held GetMap does
//   /gbwmts<name>?REQUEST=... a GB WMTS: GetCapabilities answers <name>.xml
//                          of root (gbwmts.xml for /gbwmts), GetTile a colour
//                          tile (below) with the matrix's identifier as level;
//                          when the file <name>.tilefail holds a status, every
//                          GetTile is answered with it, and "stall" stalls it
//                          as /stall does
//   /maps/raster/v1/wmts?...  the Data Hub's GetTile: a colour tile (below) of
//                          its level, column and row; 401 without a key; a
//                          status or "stall" in the file hub.tilefail of root
//                          answers every GetTile as for /gbwmts
//   /maps/raster/v1/zxy/<layer>/<z>/<x>/<y>.png?key=...  the Data Hub's XYZ
//                          tile: a colour tile (below); 401 without a key
//   /colour/<z>/<x>/<y>.png  a 256 x 256 PNG of one colour naming its tile:
//                          red x mod 251, green y mod 251, blue 4 z + 2 (none is 255)
//   /slowcolour/<z>/<x>/<y>.png  the same; after the first two, only once the
//                          file release-slow is in the root (60 s at most)
//   /alphatile/<z>/<x>/<y>.png  a 256 x 256 RGBA PNG: its left half magenta
//                          (255, 0, 255) at alpha 128, its right half clear
//                          black (0, 0, 0, 0), as gdal2tiles leaves an edge
//   /imagery/<z>/<y>/<x>.jpg  a 256 x 256 JPEG of one colour (ImageMagick's,
//                          quality 100, no chroma subsampling) naming its
//                          tile in steps of 4 that outlast the codec's
//                          rounding: red 4 (x mod 60) + 8, green 4 (y mod 60)
//                          + 8, blue 4 z + 2
const char* const kWebServer = R"PY(
import functools, http.server, json, os, socket, ssl, struct, subprocess, sys, threading, time, urllib.parse, zlib
root, cert, key, portfile, logfile = sys.argv[1:6]
slow_lock = threading.Lock()
slow_count = [0]
map_count = [0]
w3w_count = [0]
def colour_png(z, x, y):
    px = bytes([x % 251, y % 251, (4 * z + 2) % 251])
    raw = (b'\x00' + px * 256) * 256
    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 256, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
def alpha_png():
    row = b'\x00' + b'\xff\x00\xff\x80' * 128 + b'\x00\x00\x00\x00' * 128
    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 256, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(row * 256)) + chunk(b'IEND', b''))
def alpha_map(w, h):
    # stripes of 16 pixels: magenta at alpha 128, then clear black
    row = bytearray(b'\x00')
    for x in range(w):
        row += b'\xff\x00\xff\x80' if (x // 16) % 2 == 0 else b'\x00\x00\x00\x00'
    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(row) * h)) + chunk(b'IEND', b''))
def map_failure(h, kind, req):
    # a GetMap answered as a failing server answers it
    if kind in ('404', '500', '503'):
        h.answer(int(kind), b'<html><body>map refused</body></html>', 'text/html')
    elif kind == 'html':
        h.answer(200, b'<html><body>Sign in to see this map</body></html>', 'text/html')
    elif kind == 'exception':
        h.answer(200, b'<?xml version="1.0"?>\n<ServiceExceptionReport version="1.3.0" '
                 b'xmlns="http://www.opengis.net/ogc"><ServiceException code="LayerNotDefined">'
                 b'Layer roads is switched off</ServiceException></ServiceExceptionReport>\n',
                 'application/vnd.ogc.se_xml')
    elif kind == 'cut':
        whole = alpha_map(int(req.get('WIDTH', '256')), int(req.get('HEIGHT', '256')))
        h.answer(200, whole[:len(whole) // 2], 'image/png')
    else:
        return False
    return True
def colour_jpeg(z, x, y):
    colour = 'xc:rgb(%d,%d,%d)' % (4 * (x % 60) + 8, 4 * (y % 60) + 8, 4 * z + 2)
    return subprocess.run(['convert', '-size', '256x256', colour, '-quality', '100',
                           '-sampling-factor', '1x1', 'jpg:-'], check=True,
                          capture_output=True).stdout
def w3w_answer(h, q):
    if h.headers.get('X-Api-Key', q.get('key', [''])[0]) != 'K3Y-test':
        return h.answer(401, json.dumps({'error': {'code': 'InvalidKey', 'message': 'bad key'}}).encode())
    if h.path.startswith('/v3/convert-to-3wa'):
        holdafter = os.path.join(root, 'w3w.holdafter')
        if os.path.isfile(holdafter):
            with slow_lock:
                w3w_count[0] += 1
                n = w3w_count[0]
            with open(holdafter) as fh:
                limit = int(fh.read().strip() or '0')
            end = time.time() + 60
            while (n > limit and time.time() < end and
                   not os.path.exists(os.path.join(root, 'w3w.release'))):
                time.sleep(0.05)
        lat, lng = q['coordinates'][0].split(',')
        body = {'country': 'GB', 'nearestPlace': 'Bayswater, London',
                'coordinates': {'lng': float(lng), 'lat': float(lat)}, 'language': 'en',
                'map': 'https://w3w.example/x', 'words': 'filled.count.soap'}
        return h.answer(200, json.dumps(body).encode())
    words = q.get('words', [''])[0]
    if words.startswith('no.such'):
        return h.answer(400, b'{"error":{"code":"BadWords"}}')
    body = {'country': 'GB', 'square': {'southwest': {'lng': -0.1, 'lat': 51.5}},
            'nearestPlace': 'Bayswater, London', 'coordinates': {'lng': -0.195543, 'lat': 51.520833},
            'words': words, 'language': 'en'}
    return h.answer(200, json.dumps(body).encode())
def tile_failure(h, name):
    # The failure a tile file names: a status answered, or "stall"; False
    # when there is no such file.
    if not os.path.isfile(name):
        return False
    with open(name) as fh:
        what = fh.read().strip()
    if what == 'stall':
        h.send_response(200)
        h.send_header('Content-Length', '1000')
        h.end_headers()
        h.wfile.write(b's' * 10)
        h.wfile.flush()
        time.sleep(120)
    else:
        h.answer(int(what), b'<html><body>tile refused</body></html>', 'text/html')
    return True

def wms_warp(tif, req):
    # GDAL's warper cuts the asked box from the GeoTIFF; 1.3.0 gives EPSG:4326
    # boxes latitude first.
    crs = req.get('CRS', req.get('SRS', 'EPSG:4326'))
    b = [float(v) for v in req['BBOX'].split(',')]
    if req.get('VERSION') == '1.3.0' and crs == 'EPSG:4326':
        b = [b[1], b[0], b[3], b[2]]
    out = tif + '.%d.png' % threading.get_ident()
    subprocess.run(['gdalwarp', '-q', '-overwrite', '-r', 'near', '-t_srs', crs, '-te'] +
                   ['%.17g' % v for v in b] + ['-ts', req['WIDTH'], req['HEIGHT'], '-of', 'PNG',
                   '-co', 'WORLDFILE=NO', tif, out], check=True)
    with open(out, 'rb') as fh:
        data = fh.read()
    for f in (out, out + '.aux.xml'):
        if os.path.exists(f):
            os.remove(f)
    return data
class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def answer(self, code, body, ctype='application/json'):
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def special(self):
        with open(logfile, 'a') as f:
            f.write('%d %s %s %s\n' % (self.client_address[1], self.command, self.path,
                                       self.headers.get('User-Agent', '-')))
        p = self.path
        u = urllib.parse.urlparse(p)
        q = urllib.parse.parse_qs(u.query)
        if p.startswith('/go/'):
            self.send_response(302)
            self.send_header('Location', urllib.parse.unquote(p[4:]))
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif p.startswith('/nolength/'):
            self.send_response(200)
            self.send_header('Connection', 'close')
            self.end_headers()
            self.wfile.write(b'n' * int(p[10:]))
            self.close_connection = True
        elif p.startswith('/short/'):
            n = int(p[7:])
            self.send_response(200)
            self.send_header('Content-Length', str(n))
            self.end_headers()
            self.wfile.write(b's' * (n // 2))
            self.wfile.flush()
            self.close_connection = True
        elif p == '/stall':
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.write(b's' * 10)
            self.wfile.flush()
            time.sleep(120)
        elif p.startswith('/loop/'):
            self.send_response(302)
            self.send_header('Location', p)
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif p.startswith('/junk/'):
            self.answer(200, os.urandom(300), 'image/png')
        elif u.path.startswith('/alphatile/'):
            self.answer(200, alpha_png(), 'image/png')
        elif p.startswith('/stalltile/'):
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.write(b's' * 10)
            self.wfile.flush()
            time.sleep(120)
        elif p.startswith('/status/'):
            self.answer(int(u.path[8:]), b'<html><body>error page</body></html>', 'text/html')
        elif p.startswith('/big/'):
            n = int(p[5:])
            self.send_response(200)
            self.send_header('Content-Length', str(n))
            self.end_headers()
            chunk = b'b' * 65536
            try:
                while n > 0:
                    k = min(n, len(chunk)); self.wfile.write(chunk[:k]); n -= k
            except Exception:
                pass
            self.close_connection = True
        elif p.startswith('/drip/'):
            n = int(u.path.split('/')[2])
            self.send_response(200)
            self.send_header('Content-Length', str(n))
            self.end_headers()
            try:
                for i in range(n):
                    self.wfile.write(b'd'); self.wfile.flush(); time.sleep(1)
            except Exception:
                pass
            self.close_connection = True
        elif p.startswith('/slow/'):
            parts = u.path.split('/')
            n, ms = int(parts[2]), int(parts[3])
            self.send_response(200)
            self.send_header('Content-Length', str(n))
            self.end_headers()
            for i in range(10):
                k = n // 10 if i < 9 else n - 9 * (n // 10)
                self.wfile.write(b'w' * k); self.wfile.flush(); time.sleep(ms / 1000.0)
        elif u.path.startswith('/v3/'):
            w3w_answer(self, q)
        elif u.path.startswith('/wms'):
            req = {k.upper(): v[0] for k, v in q.items()}
            kind = req.get('REQUEST', '').lower()
            ends = {'getcapabilities': ('.xml', 'text/xml'), 'getmap': ('-map.png', 'image/png'),
                    'getfeatureinfo': ('-info.xml', 'text/xml')}
            f = os.path.join(root, u.path[1:] + ends.get(kind, ('.none', ''))[0])
            tif = os.path.join(root, u.path[1:] + '.tif')
            failafter = os.path.join(root, u.path[1:] + '.failafter')
            failing = False
            if kind == 'getmap' and os.path.isfile(failafter):
                with slow_lock:
                    map_count[0] += 1
                    with open(failafter) as fh:
                        failing = map_count[0] > int(fh.read().strip() or '0')
            holdafter = os.path.join(root, u.path[1:] + '.holdafter')
            if kind == 'getmap' and os.path.isfile(holdafter):
                with slow_lock:
                    map_count[0] += 1
                    n = map_count[0]
                with open(holdafter) as fh:
                    limit = int(fh.read().strip() or '0')
                end = time.time() + 60
                while (n > limit and time.time() < end and
                       not os.path.exists(os.path.join(root, u.path[1:] + '.release'))):
                    time.sleep(0.05)
            capsfail = os.path.join(root, u.path[1:] + '.capsfail')
            if kind == 'getcapabilities' and os.path.isfile(capsfail):
                with open(capsfail) as fh:
                    self.answer(int(fh.read().strip()), b'<html>no service</html>', 'text/html')
                return True
            if kind == 'getcapabilities' and os.path.isfile(os.path.join(root, u.path[1:] +
                                                                         '.capshold')):
                end = time.time() + 60
                while (time.time() < end and
                       not os.path.exists(os.path.join(root, u.path[1:] + '.release'))):
                    time.sleep(0.05)
            mapfail = os.path.join(root, u.path[1:] + '.mapfail')
            if kind == 'getmap' and os.path.isfile(mapfail):
                with open(mapfail) as fh:
                    if map_failure(self, fh.read().strip(), req):
                        return True
            if failing:
                self.answer(500, b'<html>map refused</html>', 'text/html')
            elif kind == 'getmap' and os.path.isfile(os.path.join(root, u.path[1:] + '.alpha')):
                self.answer(200, alpha_map(int(req['WIDTH']), int(req['HEIGHT'])), 'image/png')
            elif kind == 'getmap' and os.path.isfile(tif):
                self.answer(200, wms_warp(tif, req), 'image/png')
            elif kind in ends and os.path.isfile(f):
                with open(f, 'rb') as fh:
                    self.answer(200, fh.read(), ends[kind][1])
            else:
                self.answer(404, b'<html>no such request</html>', 'text/html')
        elif u.path.startswith('/gbwmts'):
            req = {k.upper(): v[0] for k, v in q.items()}
            kind = req.get('REQUEST', '').lower()
            f = os.path.join(root, u.path[1:] + '.xml')
            if kind == 'getcapabilities' and os.path.isfile(f):
                with open(f, 'rb') as fh:
                    self.answer(200, fh.read(), 'text/xml')
            elif kind == 'gettile' and tile_failure(self, f[:-4] + '.tilefail'):
                pass
            elif kind == 'gettile':
                self.answer(200, colour_png(int(req['TILEMATRIX']), int(req['TILECOL']),
                                            int(req['TILEROW'])), 'image/png')
            else:
                self.answer(404, b'<html>no such request</html>', 'text/html')
        elif u.path == '/maps/raster/v1/wmts':
            req = {k.lower(): v[0] for k, v in q.items()}
            if 'key' not in req:
                self.answer(401, b'{"error":"no key"}')
            elif tile_failure(self, os.path.join(root, 'hub.tilefail')):
                pass
            else:
                level = int(req['tilematrix'].split(':')[-1])
                self.answer(200, colour_png(level, int(req['tilecol']), int(req['tilerow'])),
                            'image/png')
        elif u.path.startswith('/maps/raster/v1/zxy/'):
            if not q.get('key', [''])[0]:
                self.answer(401, b'{"error":"no key"}')
            else:
                z, x, y = u.path[:-4].split('/')[-3:]
                self.answer(200, colour_png(int(z), int(x), int(y)), 'image/png')
        elif u.path.startswith('/colour/'):
            z, x, y = u.path[8:-4].split('/')
            self.answer(200, colour_png(int(z), int(x), int(y)), 'image/png')
        elif u.path.startswith('/imagery/'):
            z, y, x = u.path[9:-4].split('/')
            self.answer(200, colour_jpeg(int(z), int(x), int(y)), 'image/jpeg')
        elif u.path.startswith('/slowcolour/'):
            z, x, y = u.path[12:-4].split('/')
            with slow_lock:
                slow_count[0] += 1
                n = slow_count[0]
            # The first two at once, the rest once the test releases them
            # (the file "release-slow" in the root), at most 60 s later.
            if n > 2:
                end = time.time() + 60
                while not os.path.exists(os.path.join(root, 'release-slow')) and time.time() < end:
                    time.sleep(0.05)
            self.answer(200, colour_png(int(z), int(x), int(y)), 'image/png')
        else:
            return False
        return True
    def do_GET(self):
        if not self.special():
            super().do_GET()
    def do_HEAD(self):
        if not self.special():
            super().do_HEAD()
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=root))
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + '.tmp', 'w') as f:
    f.write('%d' % srv.server_address[1])
os.rename(portfile + '.tmp', portfile)
srv.serve_forever()
)PY";

std::string webImage(int w, int h, unsigned char shade, bool png) {
  korvane::TdibSection bm(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bm.scanLine(y);
    for (int i = 0; i < w * 3; ++i) row[i] = shade;
  }
  const std::string path = kvtest::freshDir("img") + (png ? "t.png" : "t.jpg");
  if (!(png ? korvane::writePng(path, bm) : korvane::writeJpeg(path, bm))) return {};
  return kvtest::readFile(path);
}

} // namespace

std::string tinyPng(int w, int h, unsigned char shade) {
  return webImage(w, h, shade, true);
}
std::string tinyJpeg(int w, int h, unsigned char shade) {
  return webImage(w, h, shade, false);
}

bool TestServer::start(std::string& why) {
  namespace fs = std::filesystem;
  dir = kvtest::freshDir("websrv");
  root = dir + "www/";
  fs::create_directories(root);
  // GDAL's WMS and WMTS drivers, run by the tests against this server, keep
  // their tile cache here rather than in the working folder (the sources).
  ::setenv("GDAL_DEFAULT_WMS_CACHE_PATH", (dir + "gdalwmscache").c_str(), 1);
  cert = dir + "cert.pem";
  const auto made = kvtest::runTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                     dir + "key.pem", "-out", cert, "-days", "2", "-subj",
                                     "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  if (made.exitCode != 0) {
    why = "openssl: " + made.err;
    return false;
  }
  if (!kvtest::writeFile(dir + "server.py", kWebServer)) return false;
  std::vector<std::string> args{"python3",    dir + "server.py",   root, cert, dir + "key.pem",
                                dir + "port", dir + "requests.log"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
    why = "cannot start python3";
    return false;
  }
  for (int i = 0; i < 600 && !fs::exists(dir + "port"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  port = kvtest::readFile(dir + "port");
  if (port.empty()) {
    why = "the test server did not start";
    return false;
  }
  base = "https://127.0.0.1:" + port;
  return true;
}

void TestServer::stop() {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
  }
}

bool TestServer::serve(const std::string& path, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
  return kvtest::writeFile(root + path, bytes);
}

std::string TestServer::requestLog() const {
  return kvtest::readFile(dir + "requests.log");
}

int TestServer::requests(const std::string& prefix) const {
  std::istringstream in(requestLog());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string portNo, method, path;
    f >> portNo >> method >> path;
    if (path.rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

bool gdalWarpTiles(const TestServer& srv, const std::string& tileTemplate, int level, double left,
                   double top, double mp, int w, int h, const std::string& tif, std::string& why) {
  const std::string xml = tif + ".xml";
  const std::string edge = "20037508.342789244";
  if (!kvtest::writeFile(
          xml, "<GDAL_WMS><Service name=\"TMS\"><ServerUrl>" + srv.base + tileTemplate +
                   "</ServerUrl></Service><DataWindow><UpperLeftX>-" + edge +
                   "</UpperLeftX><UpperLeftY>" + edge + "</UpperLeftY><LowerRightX>" + edge +
                   "</LowerRightX><LowerRightY>-" + edge + "</LowerRightY><TileLevel>" +
                   std::to_string(level) +
                   "</TileLevel><TileCountX>1</TileCountX><TileCountY>1</TileCountY><YOrigin>top"
                   "</YOrigin></DataWindow><Projection>EPSG:3857</Projection><BlockSizeX>256"
                   "</BlockSizeX><BlockSizeY>256</BlockSizeY><BandsCount>3</BandsCount>"
                   "<ZeroBlockHttpCodes>404</ZeroBlockHttpCodes></GDAL_WMS>\n"))
    return why = "cannot write " + xml, false;
  const auto number = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", v);
    return std::string(b);
  };
  const kvtest::ToolResult g = kvtest::runTool({"env",
                                                "CURL_CA_BUNDLE=" + srv.cert,
                                                "GDAL_HTTP_TIMEOUT=20",
                                                "gdalwarp",
                                                "-q",
                                                "-overwrite",
                                                "-ovr",
                                                "NONE",
                                                "-r",
                                                "near",
                                                "-t_srs",
                                                "EPSG:27700",
                                                "-te",
                                                number(left),
                                                number(top - h * mp),
                                                number(left + w * mp),
                                                number(top),
                                                "-ts",
                                                std::to_string(w),
                                                std::to_string(h),
                                                "-of",
                                                "GTiff",
                                                xml,
                                                tif});
  if (g.exitCode != 0) return why = "gdalwarp: " + g.err, false;
  return true;
}

// Matrices 0 to 3 of 28, 14, 7 and 3.5 m a pixel on the Data Hub's origin,
// and a Web Mercator set that is left out.
std::string gbCaps(bool withBng) {
  std::string m;
  const double mps[] = {28, 14, 7, 3.5};
  for (int i = 0; i < 4; ++i) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "<TileMatrix><ows:Identifier>%d</ows:Identifier><ScaleDenominator>%.6f"
                  "</ScaleDenominator><TopLeftCorner>-238375.0 1376256.0</TopLeftCorner>"
                  "<TileWidth>256</TileWidth><TileHeight>256</TileHeight><MatrixWidth>%d"
                  "</MatrixWidth><MatrixHeight>%d</MatrixHeight></TileMatrix>",
                  i, mps[i] / 0.00028, 160 << i, 200 << i);
    m += buf;
  }
  return std::string(
             "<?xml version=\"1.0\"?>\n<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
             "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents>"
             "<Layer><ows:Identifier>OS_Open</ows:Identifier><Style isDefault=\"true\">"
             "<ows:Identifier>default</ows:Identifier></Style><Format>image/png</Format>"
             "<TileMatrixSetLink><TileMatrixSet>BNG</TileMatrixSet></TileMatrixSetLink>"
             "<ResourceURL format=\"image/png\" resourceType=\"tile\" template=\"https://"
             "127.0.0.1:9/gbwmts?SERVICE=WMTS&amp;REQUEST=GetTile&amp;TILEMATRIX={TileMatrix}"
             "&amp;TILEROW={TileRow}&amp;TILECOL={TileCol}\"/></Layer>") +
         (withBng ? "<TileMatrixSet><ows:Identifier>BNG</ows:Identifier><ows:SupportedCRS>"
                    "urn:ogc:def:crs:EPSG::27700</ows:SupportedCRS>" +
                        m + "</TileMatrixSet>"
                  : std::string()) +
         "<TileMatrixSet><ows:Identifier>WM</ows:Identifier><ows:SupportedCRS>"
         "urn:ogc:def:crs:EPSG::3857</ows:SupportedCRS><TileMatrix><ows:Identifier>0"
         "</ows:Identifier><ScaleDenominator>500000</ScaleDenominator><TopLeftCorner>0 0"
         "</TopLeftCorner><TileWidth>256</TileWidth><TileHeight>256</TileHeight><MatrixWidth>1"
         "</MatrixWidth><MatrixHeight>1</MatrixHeight></TileMatrix></TileMatrixSet>"
         "</Contents></Capabilities>";
}

} // namespace kvweb
