#pragma once
// What the web layers' sessions of the program share: the one-layer WMS
// they serve and the shell steps that wait on the map's draws.
#include <string>

namespace kvweb {

// A 1.3.0 service of one layer "roads" (titled "Roads") over British National
// Grid, shown from 1:1,000 to 1:50,000, at the address `url` (ending "?").
inline std::string oneLayerCaps(const std::string& url) {
  std::string caps = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<Service><Name>WMS</Name><Title>Loopback</Title><OnlineResource xlink:href="@URL@"/></Service>
<Capability><Request>
<GetCapabilities><Format>text/xml</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetCapabilities>
<GetMap><Format>image/png</Format><DCPType><HTTP><Get><OnlineResource xlink:href="@URL@"/></Get></HTTP></DCPType></GetMap>
</Request><Exception><Format>XML</Format></Exception>
<Layer><Title>All</Title><CRS>EPSG:27700</CRS>
<BoundingBox CRS="EPSG:27700" minx="0" miny="0" maxx="700000" maxy="1300000"/>
<Layer queryable="0"><Name>roads</Name><Title>Roads</Title>
<MinScaleDenominator>1000</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator></Layer>
</Layer></Capability></WMS_Capabilities>
)XML";
  for (size_t at; (at = caps.find("@URL@")) != std::string::npos;) caps.replace(at, 5, url);
  return caps;
}

// Shell steps for a session script (program_session.h):
//   drawn            the map draws finished so far
//   downloading      the download window's id while it shows
//   zoomkey KEY      presses KEY until a draw follows it (again only when
//                    none has for a long while, so that a slow draw is never
//                    taken for a lost key)
inline const char* const kWebSteps = R"SH(
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
zoomkey() {
  local draws t end
  draws=$(drawn)
  for t in 1 2 3; do
    key "$1"
    end=$((SECONDS+60))
    until [ "$(drawn)" -gt "$draws" ] || [ $SECONDS -ge $end ]; do sleep 0.2; done
    [ "$(drawn)" -gt "$draws" ] && return 0
  done
  return 1
}
)SH";

} // namespace kvweb
