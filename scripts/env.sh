# Sourced by the scripts and CI: the compiler cache settings shared by every build, so a clone in
# another folder still hits the cache, and the configure step of each build tree.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=true
# Precompiled headers (cmake/Orvek.cmake) are cached only with these two sloppiness settings.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvek-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
jobs=${ORVEK_JOBS:-$(nproc)}

# The compile and link flags Debian builds its packages with (dpkg-buildflags, every hardening
# feature: stack protector, fortified calls, format checks, RELRO and BIND_NOW), as cmake arguments
# appended to `options`; nothing where dpkg-buildflags is missing. The file-prefix map is left out:
# it names the folder the flags were asked in, which would keep each clone's objects out of the
# others' cache hits, and the build type already gives -O2 -g.
orvek_hardening_flags() {
  command -v dpkg-buildflags >/dev/null || return 0
  local flags=() kind flag
  for kind in CPPFLAGS CXXFLAGS LDFLAGS; do
    flags=()
    for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$kind"); do
      case $flag in -ffile-prefix-map=* | -g | -O2) ;; *) flags+=("$flag") ;; esac
    done
    local "orvek_$kind=${flags[*]}"
  done
  # Newer dpkg releases add these two themselves (stack clash protection, and control-flow
  # protection where the architecture has it), which hardening-check looks for.
  local extra
  for extra in -fstack-clash-protection \
               "$(case $(dpkg --print-architecture 2>/dev/null) in
                    amd64 | i386) echo -fcf-protection ;;
                    arm64) echo -mbranch-protection=standard ;;
                  esac)"; do
    [ -n "$extra" ] && [[ " $orvek_CXXFLAGS " != *" ${extra%%=*}"* ]] && orvek_CXXFLAGS+=" $extra"
  done
  options+=("-DCMAKE_CXX_FLAGS=$orvek_CPPFLAGS $orvek_CXXFLAGS"
            "-DCMAKE_EXE_LINKER_FLAGS=$orvek_LDFLAGS" "-DCMAKE_SHARED_LINKER_FLAGS=$orvek_LDFLAGS"
            "-DCMAKE_MODULE_LINKER_FLAGS=$orvek_LDFLAGS")
}

# The one configure step of each build tree. The scripts and CI all configure through it, so the
# run command's tree, the test tree and the fuzz tree keep one set of options each, wherever they
# are configured from.
#
#   orvek_configure release|asan|fuzz [more cmake arguments]
#
# Sets `build` to the tree's folder (build/<tree>).
orvek_configure() {
  local tree=$1
  shift
  local options
  case $tree in
    # What scripts/run builds and starts, scripts/package packages, and the benchmarks run in
    # (which a plain configure leaves out).
    # It carries the distribution's hardening flags (orvek_hardening_flags), so the package's binary
    # and the one scripts/run starts are the same build and neither reconfigure rebuilds the other.
    release)
      options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_UNITY=ON -DORVEK_BENCH=ON)
      orvek_hardening_flags ;;
    # What scripts/test, scripts/stress and CI build and run the tests in; the benchmarks are
    # compiled there, not linked.
    asan)
      options=(-DCMAKE_BUILD_TYPE=Debug -DORVEK_SANITIZE=ON -DORVEK_UNITY=ON -DORVEK_LINE_TABLES=ON
               -DORVEK_BENCH=ON -DORVEK_BENCH_LINK=OFF -DORVEK_WERROR=ON) ;;
    # The libFuzzer targets, which need clang; only the fuzz targets are built in it.
    fuzz)
      options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DORVEK_FUZZ=ON
               -DORVEK_BENCH=OFF) ;;
    *)
      echo "orvek_configure: no build tree called '$tree' (release, asan or fuzz)" >&2
      return 2 ;;
  esac
  build="$top/build/$tree"
  cmake -S "$top" -B "$build" -G Ninja "${options[@]}" "$@"
}
