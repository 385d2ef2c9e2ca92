# Sourced by scripts/build and scripts/test: one compiler cache per machine, kept
# between runs, so a second run on the same machine (or a fresh clone of the
# same tree) compiles only what changed. Every setting can be overridden.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths below the checkout are hashed relative to it, and the build folder is
# not hashed. Clones at other paths still miss for most files: a unity batch
# includes its files by absolute path, and the test files carry the checkout's
# path in their defines, so CI keeps one checkout path between runs. The
# sanitizer build has no base folder (scripts/build): it is compiled through a
# link of its own checkout, and takes no object compiled in another.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Precompiled headers are cacheable only with these.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# On a miss the compiler's own dependency list (-MD, which CMake's Ninja
# generator always passes) names the headers, so ccache does not run the
# preprocessor a second time: a cold build compiles about 5 % faster.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
