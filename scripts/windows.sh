#!/usr/bin/env bash
# Brisolde for 64-bit Windows, cross-built on Debian 12 and tested under Wine.
#
# Run as root (or with sudo at hand): this script adds a deb-src entry to the
# apt sources (Debian 12 has none by default) and installs the mingw-w64
# toolchain, wine, nsis and fonts with apt-get.
#
# It builds Qt (from Debian's qt6-base source package), SQLite (the amalgamation)
# and libzip for mingw once, into a cache outside the clone keyed by the source
# versions and the flags:
#   BRISOLDE_WINDOWS_CACHE (default /var/cache/brisolde-windows)
# then builds both programs and the tests in build-windows/, runs the tests
# under Wine with no display, and makes
#   build-windows/Brisolde-VERSION-win64.zip
#   build-windows/Brisolde-VERSION-win64-setup.exe
# BRISOLDE_WINDOWS_JOBS sets the parallel jobs (default: the cores, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=${BRISOLDE_WINDOWS_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
cache=${BRISOLDE_WINDOWS_CACHE:-/var/cache/brisolde-windows}
triple=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
wine=/usr/lib/wine/wine64
script_start=$SECONDS

step_start=0
step() { step_start=$SECONDS; echo "== windows: $*"; }
step_done() { echo "== windows: $1 took $((SECONDS - step_start)) s on $jobs jobs ($(nproc) cores)"; }

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# ---- packages
step "packages"
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
          wine wine64 nsis fonts-dejavu-core zip unzip ninja-build cmake pkg-config dpkg-dev tcl
          qt6-base-dev qt6-base-dev-tools)
sources=/etc/apt/sources.list.d/brisolde-deb-src.sources
if ! grep -rqs '^\(Types:.*deb-src\|deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding a deb-src entry for Debian 12 in $sources (needed for apt-get source)"
  "${as_root[@]}" tee "$sources" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  "${as_root[@]}" rm -f /var/lib/apt/periodic/brisolde-windows-updated
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})) || ! apt-cache showsrc qt6-base >/dev/null 2>&1 || [ -z "$(apt-cache showsrc qt6-base 2>/dev/null)" ]; then
  echo "Installing as root: ${missing[*]:-(none; updating the source lists)}"
  "${as_root[@]}" apt-get update -q
  ((${#missing[@]})) && DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
step_done "packages"

# ---- the mingw libraries, cached
srcver() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1; }
qt_flags=(-DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF
          -DFEATURE_xml=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF
          -DFEATURE_system_zlib=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON
          -DCMAKE_BUILD_TYPE=Release)
zip_flags=(-DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF
           -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF
           -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DBUILD_OSSFUZZ=OFF -DCMAKE_BUILD_TYPE=Release)
key_text="qt6-base $(srcver qt6-base) sqlite3 $(srcver sqlite3) libzip $(srcver libzip)
zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev) gcc $($triple-g++-posix -dumpversion)
qt ${qt_flags[*]}
libzip ${zip_flags[*]}
toolchain $(sha256sum "$toolchain" | cut -c1-16)"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
deps=$cache/$key
prefix=$deps/prefix
export BRISOLDE_WINDOWS_PREFIX=$prefix

if [ -f "$prefix/.complete" ]; then
  echo "== windows: mingw Qt, SQLite and libzip from the cache $deps"
else
  "${as_root[@]}" mkdir -p "$deps"
  [ -w "$deps" ] || "${as_root[@]}" chown "$(id -u):$(id -g)" "$deps"
  rm -rf "$deps/src" "$prefix"
  mkdir -p "$deps/src" "$prefix"
  printf '%s\n' "$key_text" >"$deps/key.txt"

  step "source packages"
  (cd "$deps/src" && apt-get source -q qt6-base sqlite3 libzip >/dev/null 2>"$deps/src/apt-source.log") ||
    { cat "$deps/src/apt-source.log"; exit 1; }
  step_done "source packages"

  step "SQLite"
  sqlite_src=$(find "$deps/src" -maxdepth 1 -type d -name 'sqlite3-*' | head -1)
  (cd "$sqlite_src" && mkdir -p host && cd host && ../configure -q >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
  cp "$sqlite_src/host/sqlite3.h" "$sqlite_src/host/sqlite3ext.h" "$prefix/include/"
  $triple-gcc-posix -O2 -shared -DSQLITE_API='__declspec(dllexport)' -DSQLITE_THREADSAFE=1 \
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_COLUMN_METADATA \
    "$sqlite_src/host/sqlite3.c" -o "$prefix/bin/sqlite3.dll" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
  cp "$sqlite_src/LICENSE.md" "$prefix/SQLITE-LICENSE.md" 2>/dev/null ||
    cp "$sqlite_src/debian/copyright" "$prefix/SQLITE-LICENSE.md"
  step_done "SQLite"

  step "libzip"
  libzip_src=$(find "$deps/src" -maxdepth 1 -type d -name 'libzip-*' | head -1)
  cmake -S "$libzip_src" -B "$deps/src/libzip-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${zip_flags[@]}" >"$deps/src/libzip-configure.log"
  cmake --build "$deps/src/libzip-build" -j"$jobs" >"$deps/src/libzip-build.log"
  cmake --install "$deps/src/libzip-build" >/dev/null
  cp "$libzip_src/LICENSE" "$prefix/LIBZIP-LICENSE"
  step_done "libzip"

  step "Qt (qt6-base, cross-built for $triple)"
  qt_src=$(find "$deps/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  cmake -S "$qt_src" -B "$deps/src/qt-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${qt_flags[@]}" >"$deps/src/qt-configure.log" 2>&1 ||
    { tail -40 "$deps/src/qt-configure.log"; exit 1; }
  cmake --build "$deps/src/qt-build" -j"$jobs" >"$deps/src/qt-build.log" 2>&1 ||
    { grep -B2 -A8 'error' "$deps/src/qt-build.log" | head -60; exit 1; }
  cmake --install "$deps/src/qt-build" >/dev/null
  cp "$qt_src/LICENSES/LGPL-3.0-only.txt" "$prefix/QT-LICENSE-LGPL-3.0.txt" 2>/dev/null ||
    cp "$qt_src/LICENSE.LGPL3" "$prefix/QT-LICENSE-LGPL-3.0.txt"
  cp "$qt_src/debian/copyright" "$prefix/QT-COPYRIGHT.txt"
  step_done "Qt"
  rm -rf "$deps/src"
  touch "$prefix/.complete"
fi

# ---- the programs and the tests
step "build"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBRISOLDE_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DBRISOLDE_BUILD_BENCH=OFF >build-windows.configure.log ||
  { cat build-windows.configure.log; exit 1; }
mv build-windows.configure.log build-windows/configure.log
cmake --build build-windows -j"$jobs"
step_done "build"

# ---- Wine: its own prefix in the build folder, no display, the DLLs on its PATH
gcc_runtime=$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")
winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPREFIX=$repo/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
export WINEPATH="$(winpath "$prefix/bin");$(winpath "/usr/$triple/lib");$(winpath "$gcc_runtime")"
# Wine hands the programs QT_* variables only as WINEQT_*; QtTest logs to the
# debugger unless told otherwise; the offscreen platform finds fonts only here.
export WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR="$(winpath /usr/share/fonts/truetype/dejavu)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  step "wine prefix"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w
  step_done "wine prefix"
fi

step "tests under Wine"
test_jobs=$(( jobs < 4 ? jobs : 4 ))
# Wine's sockets and timers answer late when the machine is busy: a suite
# that fails is run again, up to three times in all, and fails the stage only
# if it fails every time (a fault of the program fails each run).
(cd build-windows && ctest -j"$test_jobs" --output-on-failure --timeout 600 --repeat until-pass:3)
step_done "tests under Wine"

# ---- the same bytes as the Linux converter, on file names that are not ASCII
step "converter bytes against the Linux build"
linux_convert=${BRISOLDE_LINUX_CONVERT:-$repo/build/bin/brisolde-convert}
if [ ! -x "$linux_convert" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j"$jobs" --target brisolde-convert >/dev/null
fi
compare=$repo/build-windows/same-bytes
rm -rf "$compare" && mkdir -p "$compare/linux" "$compare/windows"
cp tests/data/export/survey-estimated.txt "$compare/relevé Øresund ñ.txt"
cp tests/data/convert/wigle.csv "$compare/wigle ünïcode 測量.csv"
cases=0 differ=0
while read -r survey format points options; do
  [ -n "$survey" ] || continue
  case $survey in scanner) in="relevé Øresund ñ.txt" ;; wigle) in="wigle ünïcode 測量.csv" ;; esac
  [ "$options" = - ] && options=
  # shellcheck disable=SC2086
  name="carte $survey $format $points${options:+ ${options//[- ]/}} é.out"
  (cd "$compare" && "$linux_convert" --format "$format" --points "$points" $options "$in" "linux/$name") \
    >"$compare/linux.msg" 2>&1 || true
  for try in 1 2; do
    wine_rc=0
    (cd "$compare" && "$wine" "$repo/build-windows/bin/brisolde-convert.exe" --format "$format" --points "$points" \
      $options "$in" "windows/$name") >"$compare/windows.msg" 2>&1 || wine_rc=$?
    # Now and then, on a loaded machine, Wine starts nothing at all: no
    # file, no message. That run is tried once more, and said.
    if [ -e "$compare/windows/$name" ] || [ -s "$compare/windows.msg" ] || [ "$try" -eq 2 ]; then break; fi
    echo "wine gave nothing (exit $wine_rc) for --format $format --points $points $options; once more"
  done
  cases=$((cases + 1))
  if ! cmp -s "$compare/linux/$name" "$compare/windows/$name" || ! cmp -s "$compare/linux.msg" "$compare/windows.msg"; then
    differ=$((differ + 1))
    echo "differs: $survey --format $format --points $points $options"
    cmp "$compare/linux/$name" "$compare/windows/$name" || true
    diff "$compare/linux.msg" "$compare/windows.msg" || true
  fi
done < <(for survey in scanner wigle; do
           for format in old new pcx5 kml gpx geojson wigle kmz; do
             for points in all first strongest best-snr estimated; do echo "$survey $format $points -"; done
             echo "$survey $format all --channel --mac --wep --no-ssid --size 3 --color blue"
             echo "$survey $format strongest --no-color-code --no-size-code --keep-no-fix"
           done
         done)
echo "$((cases - differ)) passed, $differ failed: the Windows converter against the Linux one"
[ "$differ" -eq 0 ]
step_done "converter bytes against the Linux build"

# ---- the zip: the programs, the DLLs they import (and those import), the plugins
step "zip"
version=$(sed -n 's/^project(Brisolde VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$repo/build-windows/Brisolde-$version-win64
rm -rf "$stage" && mkdir -p "$stage/platforms" "$stage/styles" "$stage/tls" "$stage/licences"
cp build-windows/bin/brisolde.exe build-windows/bin/brisolde-convert.exe "$stage/"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/" 2>/dev/null || true
cp "$prefix/plugins/tls/qschannelbackend.dll" "$stage/tls/"
for dir in "$prefix/plugins/imageformats"; do
  [ -d "$dir" ] && mkdir -p "$stage/imageformats" && cp "$dir"/*.dll "$stage/imageformats/"
done
dll_dirs=("$prefix/bin" "/usr/$triple/lib" "$gcc_runtime")
find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do
    [ -f "$d/$1" ] && { echo "$d/$1"; return; }
  done
}
queue=("$stage"/*.exe "$stage"/*/*.dll)
while ((${#queue[@]})); do
  file=${queue[0]} queue=("${queue[@]:1}")
  while read -r dll; do
    [ -f "$stage/$dll" ] && continue
    found=$(find_dll "$dll") || true
    [ -n "$found" ] || continue  # a system DLL
    cp "$found" "$stage/$dll"
    queue+=("$stage/$dll")
  done < <($triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
cp "$prefix/QT-LICENSE-LGPL-3.0.txt" "$prefix/QT-COPYRIGHT.txt" "$prefix/SQLITE-LICENSE.md" \
   "$prefix/LIBZIP-LICENSE" "$stage/licences/"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$stage/licences/ZLIB-COPYRIGHT.txt"
cp "$gcc_runtime/../../../../share/doc/gcc-mingw-w64-base/copyright" "$stage/licences/GCC-RUNTIME-COPYRIGHT.txt" 2>/dev/null ||
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/GCC-RUNTIME-COPYRIGHT.txt"
cat >"$stage/licences/NOTICE.txt" <<NOTICE
Brisolde $version for 64-bit Windows carries these libraries, each under its own licence:

- Qt $(srcver qt6-base) (Qt6Core, Qt6Gui, Qt6Widgets, Qt6Network and their plugins), under the GNU
  LGPL version 3 (QT-LICENSE-LGPL-3.0.txt; the notices of its parts in QT-COPYRIGHT.txt). Its
  source is Debian's qt6-base source package, version $(srcver qt6-base)
  ("apt-get source qt6-base" on Debian 12), built unchanged for x86_64-w64-mingw32.
  The Qt DLLs may be replaced by other builds of the same version.
- SQLite $(srcver sqlite3), in the public domain (SQLITE-LICENSE.md).
- libzip $(srcver libzip), under a BSD licence (LIBZIP-LICENSE).
- zlib $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev), under the zlib licence (ZLIB-COPYRIGHT.txt).
- The GCC runtime (libstdc++, libgcc, winpthreads), under the GPL with the GCC Runtime Library
  Exception and the MIT licence (GCC-RUNTIME-COPYRIGHT.txt).
NOTICE
zip_file=build-windows/Brisolde-$version-win64.zip
rm -f "$zip_file"
(cd build-windows && zip -qr "Brisolde-$version-win64.zip" "Brisolde-$version-win64")
echo "$zip_file: $(du -k "$zip_file" | cut -f1) KiB, $(find "$stage" -type f | wc -l) files"
"$wine" "$stage/brisolde-convert.exe" --help >/dev/null 2>&1 ||
  "$wine" "$stage/brisolde-convert.exe" --list "$compare/relevé Øresund ñ.txt" >/dev/null
step_done "zip"

# ---- the setup program
step "setup"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$repo/build-windows/Brisolde-$version-win64-setup.exe" \
  scripts/windows-setup.nsi
setup=build-windows/Brisolde-$version-win64-setup.exe
echo "$setup: $(du -k "$setup" | cut -f1) KiB"
# Installed and removed silently for this user, and the installed converter runs.
installed=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Brisolde
"$wine" "$setup" /S /CurrentUser
"$wine" "$installed/brisolde-convert.exe" --list "$compare/relevé Øresund ñ.txt" >/dev/null
# The installed window starts and stays up until stopped: with no display
# here, on the offscreen platform plugin of the Qt build (the package has
# only the Windows one).
rc=0
WINEQT_QPA_PLATFORM_PLUGIN_PATH=$(winpath "$prefix/plugins/platforms") timeout 10 "$wine" "$installed/brisolde.exe" "$(winpath "$compare/relevé Øresund ñ.txt")" >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 124 ] || { echo "the installed window ended at once ($rc)"; exit 1; }
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
"$wine" "$installed/uninstall.exe" /S _?="$(winpath "$installed")"
[ ! -e "$installed/brisolde-convert.exe" ] || { echo "the uninstaller left $installed/brisolde-convert.exe"; exit 1; }
step_done "setup"
echo "== windows: all steps took $((SECONDS - script_start)) s"
