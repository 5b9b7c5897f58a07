#!/bin/bash
# install_test.sh: installs the build folder ($1) into a staging folder and runs what was
# installed: the programs, their man pages (each naming every option of its --help) and the
# bash completion of qmvector-render (offering exactly the options of its --help); then
# packs the same with cpack -G DEB and checks the package's files (the library, its headers and
# CMake package among them) and declared dependencies.
# $2 is the source folder. Exit 77 when help2man (the man pages' source) is missing.
set -u
BUILD=$1
SOURCE=$2
fail() { echo "install_test: $*" >&2; exit 1; }
command -v help2man >/dev/null 2>&1 || { echo "help2man missing: skipped"; exit 77; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qmvector-install-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
STAGE=$WORK/stage
export ASAN_OPTIONS=detect_leaks=0

cmake --install "$BUILD" --prefix "$STAGE" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }

programs="qmvector-script qmvector-render"
[ -x "$BUILD/qmvector" ] && programs="$programs qmvector"
for p in $programs; do
    [ -x "$STAGE/bin/$p" ] || fail "$p is not installed in bin"
    "$STAGE/bin/$p" --version >"$WORK/version" 2>&1 || fail "installed $p --version failed"
    grep -q "^$p [0-9]" "$WORK/version" || fail "installed $p --version says: $(cat "$WORK/version")"
    page=$STAGE/share/man/man1/$p.1
    [ -s "$page" ] || fail "the man page $p(1) is not installed"
    # Every option the program's --help names is in its man page (help2man writes '-' as '\-').
    "$STAGE/bin/$p" --help >"$WORK/help" || fail "installed $p --help failed"
    sed 's/\\-/-/g' "$page" >"$WORK/page"
    for option in $(grep -o -- '--[a-z][a-z-]*' "$WORK/help" | sort -u); do
        grep -qF -- "$option" "$WORK/page" || fail "$p(1) does not name $option"
    done
    grep -qF "$p \\- " "$page" || fail "$p(1) has no NAME line"
done

# The installed programs work from anywhere: a model drawn to an SVG, a script run.
models=$SOURCE/examples/demo/models
(cd "$WORK" && "$STAGE/bin/qmvector-render" "$models/house.obj" -s 320x240 -o house.svg) ||
    fail "installed qmvector-render failed"
grep -qE '<(polygon|path) ' "$WORK/house.svg" || fail "installed qmvector-render drew no polygon"
mkdir "$WORK/viewer"
printf 'none.txt 320 240' >"$WORK/viewer/config.txt"
(cd "$WORK/viewer" && printf 'frames 2\nshot s.png\n' | "$STAGE/bin/qmvector-script" - \
    >/dev/null 2>&1) || fail "installed qmvector-script failed"
[ -s "$WORK/viewer/s.png" ] || fail "installed qmvector-script wrote no shot"

# The completion offers exactly the options of --help, and the values of --mode and --cull.
completion=$STAGE/share/bash-completion/completions/qmvector-render
[ -f "$completion" ] || fail "the bash completion is not installed"
complete_words() {
    bash -c 'shopt -s extglob; . "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _qmvector_render; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort -u
}
# The options are the words that open the lines of the option list.
"$STAGE/bin/qmvector-render" --help | grep -oE -- '^  (-[a-z], )? *--[a-z][a-z-]*' |
    grep -o -- '--[a-z-]*' | sort -u >"$WORK/help-options"
complete_words qmvector-render -- >"$WORK/offered"
diff "$WORK/help-options" "$WORK/offered" >&2 || fail "the completion's options differ from --help"
[ "$(complete_words qmvector-render --mo)" = "--mode" ] || fail "--mo does not complete to --mode"
[ "$(complete_words qmvector-render --cull f)" = "front" ] || fail "--cull f does not complete"
[ "$(complete_words qmvector-render -m 1 | tr '\n' ' ')" = "1 10 " ] || fail "-m 1 completes wrong"

# The Debian package: the same files under /usr, and the libraries it needs declared.
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb missing: package not checked"; exit 0; }
(cd "$WORK" && cpack -G DEB -B "$WORK/package" --config "$BUILD/CPackConfig.cmake") \
    >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$(ls "$WORK"/package/qmvector_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no qmvector_*.deb"
dpkg-deb -c "$deb" >"$WORK/contents"
for f in ./usr/bin/qmvector-render ./usr/bin/qmvector-script ./usr/share/man/man1/qmvector-render.1 \
    ./usr/share/bash-completion/completions/qmvector-render ./usr/include/qmvector/qmvector.h \
    ./usr/include/qmvector/version.h ./usr/lib/libqmvector.so.1.0.0 ./usr/lib/libqmvector.so \
    ./usr/lib/cmake/qmvector/qmvectorConfig.cmake ./usr/lib/cmake/qmvector/qmvectorTargets.cmake; do
    grep -qF -- " $f" "$WORK/contents" || fail "the package lacks $f"
done
# The library is declared to programs built against it, and ldconfig learns of it.
dpkg-deb -I "$deb" shlibs 2>/dev/null | grep -q '^libqmvector 1 ' ||
    fail "the package declares no shlibs entry of libqmvector"
dpkg-deb -I "$deb" postinst 2>/dev/null | grep -q ldconfig || fail "the package runs no ldconfig"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libjpeg libpng libc6; do
    case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib: $depends" ;; esac
done
if [ -x "$BUILD/qmvector" ]; then
    case "$depends" in *libsdl2*) ;; *) fail "the package does not depend on libsdl2: $depends" ;; esac
fi
exit 0
