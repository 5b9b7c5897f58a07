#!/bin/bash
# install_test.sh: installs the build folder ($1) into a staging folder and runs what was
# installed: the programs, their gzipped man pages (each naming every option of its --help,
# showing the formats its --help lists as that does, qmvector-script(1)'s commands as a
# table) and the bash completion of qmvector-render (offering exactly the options of its
# --help, and the models of every format of the list, with and without extglob); then packs
# the same with cpack -G DEB and checks the three packages: their files, copyright and
# changelog, descriptions, declared dependencies, the library's shlibs, symbols and trigger,
# qmvector.pc unpacked in a scratch root, and lintian (no error, no warning) where it is
# installed. $2 is the source folder. Exit 77 when help2man (the man pages' source) is missing.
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
    page=$STAGE/share/man/man1/$p.1.gz
    [ -s "$page" ] || fail "the man page $p(1) is not installed, compressed"
    # Every option the program's --help names is in its man page (help2man writes '-' as '\-').
    "$STAGE/bin/$p" --help >"$WORK/help" || fail "installed $p --help failed"
    gzip -dc "$page" >"$WORK/page.1" || fail "$p(1) is not a gzip file"
    sed 's/\\-/-/g' "$WORK/page.1" >"$WORK/page"
    for option in $(grep -o -- '--[a-z][a-z-]*' "$WORK/help" | sort -u); do
        grep -qF -- "$option" "$WORK/page" || fail "$p(1) does not name $option"
    done
    grep -qF "$p \\- " "$WORK/page.1" || fail "$p(1) has no NAME line"
done

# The formats each program's --help lists (the list in the code: the tests of the list hold
# it to the readers and to assimp) read the same in its man page, as man shows it.
paragraph() { sed -n "/^ *$1/,/^ *\$/p" | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//'; }
command -v man >/dev/null 2>&1 || echo "man missing: the man pages as shown not checked"
for p in $programs; do
    command -v man >/dev/null 2>&1 || break
    "$STAGE/bin/$p" --help >"$WORK/help"
    MANWIDTH=100 man --nh --nj -l "$STAGE/share/man/man1/$p.1.gz" 2>"$WORK/man.err" >"$WORK/man.txt"
    [ ! -s "$WORK/man.err" ] || fail "man finds fault with $p(1): $(head -n 3 "$WORK/man.err")"
    if ! grep -q '^Models (' "$WORK/help"; then
        # qmvector-render's help says its formats in its own words until it prints the list.
        [ "$p" = qmvector-render ] && { echo "$p --help does not print the list of formats yet"; continue; }
        fail "$p --help lists no model formats"
    fi
    for start in 'Models (' 'Textures:'; do
        [ "$(paragraph "$start" <"$WORK/help")" = "$(paragraph "$start" <"$WORK/man.txt")" ] ||
            fail "$p(1) shows the paragraph '$start' otherwise than $p --help"
    done
done

# qmvector-script(1)'s commands read as a table: each command opens a line of its own, as
# an option does, with nothing of another command beside it.
"$STAGE/bin/qmvector-script" --help | sed -n '/^Script:/,/^[^ S]/p' |
    sed -n 's/^  \([a-z][^ ]*\( [A-Za-z.]*\)*\)  .*/\1/p' | sed 's/ *$//' >"$WORK/commands"
[ "$(wc -l <"$WORK/commands")" -ge 11 ] || fail "qmvector-script --help lists few commands: $(cat "$WORK/commands")"
if command -v man >/dev/null 2>&1; then
    MANWIDTH=100 man --nh --nj -l "$STAGE/share/man/man1/qmvector-script.1.gz" 2>/dev/null >"$WORK/man.txt"
    while read -r command; do
        grep -qE "^       $command( |\$)" "$WORK/man.txt" ||
            fail "qmvector-script(1) does not open a line with the command '$command'"
        n=$(grep -cE "^ +$command( |\$)" "$WORK/man.txt")
        [ "$n" = 1 ] || fail "qmvector-script(1) shows '$command' $n times"
    done <"$WORK/commands"
    grep -qE '^       (press|type|button|frames|shot) .*  +(release|mouse|button|step|stats) ' \
        "$WORK/man.txt" && fail "qmvector-script(1) has two commands on one line"
fi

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

# Models: the completion offers a file of every format the viewer's --help lists (the list
# in the code), in any case of letters, and folders, and nothing else; with or without
# bash's extglob, which only the bash-completion package turns on.
"$STAGE/bin/qmvector-script" --help | sed -n '/^Models (/,/^$/p' |
    grep -oE '(^|[ (])\.[a-z0-9]+(\.[a-z0-9]+)?' | sed 's/^[ (]*\.//' | sort -u >"$WORK/listed"
[ "$(wc -l <"$WORK/listed")" -gt 40 ] || fail "qmvector-script --help lists few model formats"
mkdir -p "$WORK/models/sub folder" && cd "$WORK/models" || fail "no models folder"
n=0
while read -r e; do
    n=$((n + 1))
    # Every other one in capitals: the extension picks the reader whatever its case.
    if [ $((n % 2)) = 0 ]; then e=$(echo "$e" | tr a-z A-Z); fi
    : >"model $n.$e"
    echo "model $n.$e" >>"$WORK/models.expected"
done <"$WORK/listed"
echo "sub folder" >>"$WORK/models.expected"
: >notes.txt; : >picture.png; : >drawing.svg; : >noextension; : >obj; : >model.obj.bak
sort "$WORK/models.expected" -o "$WORK/models.expected"
for mode in -s -u; do
    bash -c 'shopt '"$mode"' extglob; . "$1"; COMP_WORDS=(qmvector-render ""); COMP_CWORD=1
        _qmvector_render; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | sort >"$WORK/offered"
    diff "$WORK/models.expected" "$WORK/offered" >&2 ||
        fail "the completion (shopt $mode extglob) offers other models than the list"
done
# A folder's models complete under its own name.
printf '%s\n' "sub folder/a.GLTF" >"$WORK/sub.expected"
: >"sub folder/a.GLTF"; : >"sub folder/b.txt"
bash -c '. "$1"; COMP_WORDS=(qmvector-render "sub folder/"); COMP_CWORD=1
    _qmvector_render; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" >"$WORK/offered"
diff "$WORK/sub.expected" "$WORK/offered" >&2 || fail "the completion in a folder differs"
cd "$WORK" || fail "no work folder"

# The Debian packages, as Debian lays them out: the programs; the shared library in the
# multiarch folder with its shlibs, symbols and ldconfig trigger; the files to build on it.
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb missing: packages not checked"; exit 0; }
(cd "$WORK" && cpack -G DEB -B "$WORK/package" --config "$BUILD/CPackConfig.cmake") \
    >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=./usr/lib/$multiarch
debs=()
packages="qmvector libqmvector1 libqmvector-dev"
# The Python module's package, where the build made the module.
ls "$BUILD"/python/qmvector*.so >/dev/null 2>&1 && packages="$packages python3-qmvector"
for package in $packages; do
    deb=$(ls "$WORK"/package/${package}_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || fail "cpack made no ${package}_*.deb"
    debs+=("$deb")
    dpkg-deb -c "$deb" | awk '{ print $6 }' >"$WORK/$package.contents"
    # Every package says under what terms it comes and what changed, as Debian's do.
    for f in copyright changelog.Debian.gz; do
        grep -qx "./usr/share/doc/$package/$f" "$WORK/$package.contents" ||
            fail "$package lacks /usr/share/doc/$package/$f"
    done
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/doc/$package/copyright" \
        >"$WORK/copyright"
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$WORK/copyright" || fail "$package's copyright is not in the machine-readable form"
    grep -qx 'License: Expat' "$WORK/copyright" || fail "$package's copyright names no MIT licence"
    # The Description: a synopsis, then lines of one leading blank (no CMake list's ';').
    dpkg-deb -f "$deb" Description | tail -n +2 >"$WORK/description"
    [ -s "$WORK/description" ] || fail "$package has no long description"
    if grep -qv '^ [^ ;]' "$WORK/description"; then
        fail "$package's description has a line that is not one of text: $(grep -v '^ [^ ;]' "$WORK/description" | head -n 1)"
    fi
done
contents() { cat "$WORK/$1.contents"; }
for f in ./usr/bin/qmvector-render ./usr/bin/qmvector-script ./usr/share/man/man1/qmvector-render.1.gz \
    ./usr/share/man/man1/qmvector-script.1.gz ./usr/share/bash-completion/completions/qmvector-render; do
    contents qmvector | grep -qx -- "$f" || fail "qmvector lacks $f"
done
for f in $libdir/libqmvector.so.1.0.0 $libdir/libqmvector.so.1; do
    contents libqmvector1 | grep -qx -- "$f" || fail "libqmvector1 lacks $f"
done
for f in ./usr/include/qmvector/qmvector.h ./usr/include/qmvector/version.h $libdir/libqmvector.so \
    $libdir/cmake/qmvector/qmvectorConfig.cmake $libdir/cmake/qmvector/qmvectorTargets.cmake \
    $libdir/pkgconfig/qmvector.pc; do
    contents libqmvector-dev | grep -qx -- "$f" || fail "libqmvector-dev lacks $f"
done
if [ -n "${debs[3]:-}" ]; then
    contents python3-qmvector | grep -qE '^\./usr/lib/python3/dist-packages/qmvector\.cpython-[0-9]+-.*\.so$' ||
        fail "python3-qmvector lacks the module in /usr/lib/python3/dist-packages"
    pydepends=$(dpkg-deb -f "${debs[3]}" Depends)
    for dep in "libqmvector1 (= " "python3 (>= " python3-numpy; do
        case "$pydepends" in *"$dep"*) ;; *) fail "python3-qmvector does not depend on $dep: $pydepends" ;; esac
    done
fi
# Each file is in one package only.
cat "$WORK"/*.contents | grep -v '/$' | sort | uniq -d >"$WORK/twice"
[ ! -s "$WORK/twice" ] || fail "files in two packages: $(head -n 3 "$WORK/twice")"
# The library is declared to programs built against it, with each function's version, and
# ldconfig learns of it through its trigger.
lib_deb=${debs[1]}
dpkg-deb -I "$lib_deb" shlibs 2>/dev/null | grep -q '^libqmvector 1 libqmvector1 (>= ' ||
    fail "libqmvector1 declares no shlibs entry"
dpkg-deb -I "$lib_deb" symbols >"$WORK/symbols" 2>/dev/null || fail "libqmvector1 has no symbols file"
nm -D --defined-only "$STAGE/${libdir#./usr/}/libqmvector.so.1.0.0" |
    awk '$2 ~ /^[TDBRVW]$/ && $3 ~ /^qmv/ { print " " $3 "@Base" }' | sort >"$WORK/exported"
awk 'NR > 1 { print " " $1 }' "$WORK/symbols" | sort >"$WORK/listed"
diff "$WORK/exported" "$WORK/listed" >&2 || fail "the symbols file differs from the library's functions"
dpkg-deb -I "$lib_deb" triggers 2>/dev/null | grep -qx 'activate-noawait ldconfig' ||
    fail "libqmvector1 does not trigger ldconfig"
dpkg-deb -I "$lib_deb" postinst >/dev/null 2>&1 && fail "libqmvector1 has a postinst (ldconfig is a trigger)"
depends=$(dpkg-deb -f "${debs[0]}" Depends)
for lib in libjpeg libpng libc6 libassimp; do
    case "$depends" in *"$lib"*) ;; *) fail "qmvector does not depend on $lib: $depends" ;; esac
done
if [ -x "$BUILD/qmvector" ]; then
    case "$depends" in *libsdl2*) ;; *) fail "qmvector does not depend on libsdl2: $depends" ;; esac
fi
case "$(dpkg-deb -f "${debs[1]}" Depends)" in *libassimp*) ;; *) fail "libqmvector1 does not depend on assimp" ;; esac
version=$(dpkg-deb -f "${debs[1]}" Version)
[ "$(dpkg-deb -f "${debs[2]}" Depends)" = "libqmvector1 (= $version)" ] ||
    fail "libqmvector-dev does not depend on its own libqmvector1: $(dpkg-deb -f "${debs[2]}" Depends)"

# Unpacked into a scratch root, as dpkg would lay them out: the packaged qmvector.pc names
# /usr and the multiarch folder, and its flags find the header and the library there.
root=$WORK/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb failed"; done
pc=$root/${libdir#./}/pkgconfig/qmvector.pc
grep -qx 'prefix=/usr' "$pc" || fail "the packaged qmvector.pc does not name /usr: $(cat "$pc")"
if command -v pkg-config >/dev/null 2>&1; then
    flags=$(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$root/${libdir#./}/pkgconfig \
        pkg-config --cflags --libs qmvector) || fail "pkg-config cannot read the packaged qmvector.pc"
    flags=${flags% }
    [ "$flags" = "-I$root/usr/include -L$root/${libdir#./} -lqmvector" ] ||
        fail "the packaged qmvector.pc gives $flags"
    # shellcheck disable=SC2086 # the flags are words
    c++ -std=c++17 -fsyntax-only $flags "$SOURCE/examples/embed/embed.cpp" ||
        fail "examples/embed does not compile with the packaged qmvector.pc"
    [ -e "$root/${libdir#./}/libqmvector.so" ] || fail "the packages give no libqmvector.so link"
else
    echo "pkg-config missing: the packaged qmvector.pc not checked"
fi

# lintian has nothing to say, neither error nor warning, of any of them.
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error,warning "${debs[@]}" >"$WORK/lintian" 2>&1 ||
        { cat "$WORK/lintian" >&2; fail "lintian finds fault with the packages"; }
    grep -E '^[EW]: ' "$WORK/lintian" >&2 && fail "lintian warns of the packages"
else
    echo "lintian missing (scripts/install-deps installs it): the packages' lint not checked"
fi
exit 0
