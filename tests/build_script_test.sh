#!/bin/bash
# build_script_test.sh: runs scripts/build ($1) against a stand-in for cmake on the PATH: the
# CMake options reach the configure step on every run, not only the first, the generator only
# the first, and -j N (or -jN) sets the build's jobs.
set -u
SCRIPT=$1
fail() { echo "build_script_test: $*" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qmvector-build-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
# cmake: records its arguments; a configure (-S ... -B DIR) leaves DIR/CMakeCache.txt.
cat >"$WORK/bin/cmake" <<'STUB'
#!/bin/bash
echo "$*" >>"$CALLS"
while [ $# -gt 0 ]; do [ "$1" = -B ] && { mkdir -p "$2"; touch "$2/CMakeCache.txt"; }; shift; done
STUB
chmod +x "$WORK/bin/cmake"
export CALLS=$WORK/calls PATH="$WORK/bin:$PATH"

"$SCRIPT" -j 3 "$WORK/b" -DCMAKE_BUILD_TYPE=Release || fail "first run: status $?"
"$SCRIPT" "$WORK/b" -DCMAKE_BUILD_TYPE=Debug -j5 || fail "second run: status $?"
mapfile -t calls <"$CALLS"
[ ${#calls[@]} -eq 4 ] || fail "expected two configures and two builds: ${calls[*]}"
case "${calls[0]}" in *"-B $WORK/b"*"-DCMAKE_BUILD_TYPE=Release"*) ;; *) fail "first configure: ${calls[0]}" ;; esac
case "${calls[1]}" in "--build $WORK/b -j 3") ;; *) fail "first build: ${calls[1]}" ;; esac
case "${calls[2]}" in *"-DCMAKE_BUILD_TYPE=Debug"*) ;; *) fail "the second run's option was dropped: ${calls[2]}" ;; esac
case "${calls[2]}" in *" -G "*) fail "the generator was given again: ${calls[2]}" ;; esac
case "${calls[3]}" in "--build $WORK/b -j 5") ;; *) fail "second build: ${calls[3]}" ;; esac
"$SCRIPT" -j x "$WORK/b" 2>/dev/null && fail "-j x was taken"
echo PASS
