# Sourced by scripts/run and scripts/test: the compiler cache settings shared by every build, so a
# clone in another folder still hits the cache.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=true
# Precompiled headers (cmake/Orvek.cmake) are cached only with these two sloppiness settings.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvek-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
jobs=${ORVEK_JOBS:-$(nproc)}
