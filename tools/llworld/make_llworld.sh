#!/usr/bin/env bash
# Remakes resources/llworld_iso3166.dra, the world country drawing of the
# Utilities tab's Latitude and Longitude section, from Natural Earth's 1:110m
# countries as Debian's r-cran-rnaturalearthdata ships them:
#
#   apt-get install --no-install-recommends r-cran-rnaturalearthdata
#   JOBS=4 scripts/build release kv_make_llworld
#   tools/llworld/make_llworld.sh [build folder]
#
# Plain R writes the countries as text (countries110.R); the program's own
# drawing writer turns that into the drawing (kv_make_llworld). The same
# package version gives the same bytes. Only maintainers need these packages:
# the drawing is committed and the build copies it beside the program.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
tool=$build/utilities/vector/kv_make_llworld
[ -x "$tool" ] || { echo "no $tool: build the target kv_make_llworld first" >&2; exit 1; }
command -v Rscript >/dev/null || { echo "no Rscript: install r-cran-rnaturalearthdata" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
Rscript tools/llworld/countries110.R "$work/countries110.txt"
"$tool" "$work/countries110.txt" resources/llworld_iso3166.dra
