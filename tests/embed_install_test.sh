#!/bin/bash
# embed_install_test.sh: installs the build folder ($1) into a clean staging folder, checks the
# library, its headers and its CMake package there, builds examples/embed against that staging
# prefix alone and runs it on a demo model: its SVG must be well-formed and the same bytes as
# the installed qmvector-render's drawing of that model; then builds it again with nothing but
# pkg-config's flags of the installed qmvector.pc, to the same bytes. $2 is the source folder; $3 the
# sanitizer flags the build was made with ("" for none), which the example is built with too.
set -u
BUILD=$1
SOURCE=$2
SANITIZE=${3:-}
fail() { echo "embed_install_test: $*" >&2; exit 1; }
command -v xmllint >/dev/null 2>&1 || { echo "xmllint missing: skipped"; exit 77; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qmvector-embed-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
STAGE=$WORK/stage
export ASAN_OPTIONS=detect_leaks=0

cmake --install "$BUILD" --prefix "$STAGE" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
# The library lives in Debian's multiarch folder, as Debian's own libraries do.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
LIBDIR=$STAGE/lib/$multiarch
for f in include/qmvector/qmvector.h include/qmvector/version.h \
    lib/$multiarch/cmake/qmvector/qmvectorConfig.cmake \
    lib/$multiarch/cmake/qmvector/qmvectorConfigVersion.cmake \
    lib/$multiarch/cmake/qmvector/qmvectorTargets.cmake lib/$multiarch/pkgconfig/qmvector.pc; do
    [ -f "$STAGE/$f" ] || fail "$f is not installed"
done
lib=$(ls "$LIBDIR"/libqmvector.so.* 2>/dev/null | head -n 1)
[ -n "$lib" ] && [ -e "$LIBDIR/libqmvector.so" ] || fail "libqmvector.so is not installed"
# Only the interface leaves the library: every defined dynamic symbol of its own is a qmv one.
nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ { print $3 }' |
    grep -vE '^(qmv[A-Z][A-Za-z]*|_init|_fini|_edata|_end|__bss_start)$' >"$WORK/leaked"
[ ! -s "$WORK/leaked" ] || fail "the library exports more than its interface: $(head -n 5 "$WORK/leaked")"

# The header serves C programs as well as C++ ones.
cc=$(command -v cc || command -v gcc || true)
if [ -n "$cc" ]; then
    printf '%s\n' '#include <qmvector/qmvector.h>' \
        'int main(void) { QmvWorld* w = qmvCreateWorld(); qmvDestroyWorld(w); return 0; }' \
        >"$WORK/c_user.c"
    "$cc" -std=c99 -Wall -Wextra -Werror -fsyntax-only -I"$STAGE/include" "$WORK/c_user.c" ||
        fail "qmvector.h does not compile as C"
fi

# The example, built as another project would: it sees nothing of the build but the staging.
flags=()
if [ -n "$SANITIZE" ]; then
    flags=("-DCMAKE_CXX_FLAGS=$SANITIZE" "-DCMAKE_EXE_LINKER_FLAGS=$SANITIZE")
fi
cmake -S "$SOURCE/examples/embed" -B "$WORK/embed" -DCMAKE_PREFIX_PATH="$STAGE" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF "${flags[@]}" >"$WORK/configure.log" 2>&1 ||
    { cat "$WORK/configure.log" >&2; fail "examples/embed does not configure against the staging"; }
cmake --build "$WORK/embed" >"$WORK/build.log" 2>&1 ||
    { cat "$WORK/build.log" >&2; fail "examples/embed does not build against the staging"; }

model=$SOURCE/examples/demo/models/house.obj
"$WORK/embed/embed" "$model" "$WORK/embed.svg" || fail "embed failed"
xmllint --noout "$WORK/embed.svg" || fail "embed's SVG is not well-formed"
grep -qE '<(polygon|path) ' "$WORK/embed.svg" || fail "embed drew no polygon"
# qmvector-render with its defaults frames the model as embed asks: the same bytes.
"$STAGE/bin/qmvector-render" "$model" -o "$WORK/render.svg" || fail "qmvector-render failed"
cmp "$WORK/render.svg" "$WORK/embed.svg" >&2 || fail "embed's SVG differs from qmvector-render's"

# pkg-config alone builds the example too: qmvector.pc names the staging's own folders.
if command -v pkg-config >/dev/null 2>&1; then
    export PKG_CONFIG_PATH=$LIBDIR/pkgconfig
    pkg-config --exists qmvector || fail "pkg-config does not find qmvector.pc"
    [ "$(pkg-config --modversion qmvector)" = "$(sed -n 's/.*QMV_VERSION_TEXT "\(.*\)".*/\1/p' \
        "$STAGE/include/qmvector/version.h")" ] || fail "qmvector.pc gives another version"
    # shellcheck disable=SC2046 # the flags are words
    c++ -std=c++17 $SANITIZE "$SOURCE/examples/embed/embed.cpp" -o "$WORK/embed-pc" \
        $(pkg-config --cflags --libs qmvector) >"$WORK/pc-build.log" 2>&1 ||
        { cat "$WORK/pc-build.log" >&2; fail "examples/embed does not build with pkg-config alone"; }
    LD_LIBRARY_PATH=$LIBDIR "$WORK/embed-pc" "$model" "$WORK/embed-pc.svg" ||
        fail "embed built with pkg-config failed"
    cmp "$WORK/render.svg" "$WORK/embed-pc.svg" >&2 || fail "embed built with pkg-config draws otherwise"
else
    echo "pkg-config missing: the build with qmvector.pc not checked"
fi

# Usage and a failure are told, with a status that says so.
"$WORK/embed/embed" >/dev/null 2>&1 && fail "embed without arguments succeeded"
"$WORK/embed/embed" "$WORK/missing.obj" "$WORK/x.svg" 2>"$WORK/err" && fail "a missing model drew"
grep -q "missing.obj" "$WORK/err" || fail "embed did not name the missing model: $(cat "$WORK/err")"
[ ! -e "$WORK/x.svg" ] || fail "a failed embed left an SVG"
exit 0
