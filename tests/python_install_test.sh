#!/bin/bash
# python_install_test.sh: installs the build folder ($1) into a clean staging folder and imports
# the Python module qmvector from there with Debian's python3: a mesh of numpy arrays gives the
# SVG the library gives for the same mesh as an OBJ file, the frame comes back as an array of
# the frame's shape, a failure is a qmvector.Error with the library's words, and the example of
# examples/python runs. $2 is the source folder; $3 the sanitizer flags of the build ("" none).
set -u
BUILD=$1
SOURCE=$2
SANITIZE=${3:-}
fail() { echo "python_install_test: $*" >&2; exit 1; }
PY=/usr/bin/python3
[ -x "$PY" ] || { echo "no /usr/bin/python3: skipped"; exit 77; }
"$PY" -c 'import numpy' 2>/dev/null || { echo "no numpy for $PY: skipped"; exit 77; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qmvector-python-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
STAGE=$WORK/stage
cmake --install "$BUILD" --prefix "$STAGE" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
module=$(ls "$STAGE"/lib/python3/dist-packages/qmvector*.so 2>/dev/null | head -n 1)
[ -n "$module" ] || fail "the module is not installed in lib/python3/dist-packages"
libdir=$(dirname "$(ls "$STAGE"/lib/libqmvector.so.* "$STAGE"/lib/*/libqmvector.so.* 2>/dev/null | head -n 1)")
export PYTHONPATH=$STAGE/lib/python3/dist-packages
export LD_LIBRARY_PATH=$libdir
if [ -n "$SANITIZE" ]; then
    # A sanitized library needs its runtime loaded before the interpreter's own allocations.
    cc=$(command -v cc || command -v gcc)
    export LD_PRELOAD="$("$cc" -print-file-name=libasan.so):$("$cc" -print-file-name=libubsan.so)"
    export ASAN_OPTIONS=detect_leaks=0
fi
cd "$WORK" || exit 1
cat >cube.obj <<'OBJ'
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
v 0 0 1
v 1 0 1
v 0 1 1
v 1 1 1
f 1 3 4 2
f 5 6 8 7
f 1 2 6 5
f 3 7 8 4
f 2 4 8 6
f 1 5 7 3
OBJ
"$PY" - <<'PYTHON' || fail "the module's checks failed"
import numpy as np
import qmvector

vertices = np.array([[x, y, z] for z in (0, 1) for y in (0, 1) for x in (0, 1)], dtype=np.float64)
faces = np.array([[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4],
                  [2, 6, 7, 3], [1, 3, 7, 5], [0, 4, 6, 2]])
arrays = qmvector.World(400, 300)
arrays.add_mesh(vertices, faces, name="cube.obj")
arrays.frame()
from_file = qmvector.World(400, 300)
from_file.load_model("cube.obj")
from_file.frame()
for form in ("exact", "painter"):
    assert arrays.svg(form) == from_file.svg(form), form
assert arrays.svg().lstrip().startswith("<svg") and arrays.svg().rstrip().endswith("</svg>")
picture = arrays.render()
assert picture.shape == (300, 400, 3) and picture.dtype == np.uint8
# The cube covers the middle of the frame; its corners keep the white background.
assert tuple(picture[0, 0]) == (255, 255, 255)
assert tuple(picture[150, 200]) != (255, 255, 255)
arrays.write_svg("arrays.svg")
try:
    qmvector.World().load_model("no-such-model.obj")
    raise SystemExit("a missing model was taken")
except qmvector.Error as error:
    assert "no-such-model.obj" in str(error), str(error)
try:
    qmvector.World().add_mesh(vertices, np.array([[0, 1, 9]]))
    raise SystemExit("a face naming vertex 9 of 8 was taken")
except qmvector.Error as error:
    assert "names vertex 9 of 8" in str(error), str(error)
PYTHON
[ -s arrays.svg ] || fail "write_svg wrote nothing"
"$PY" "$SOURCE/examples/python/cube_to_svg.py" "$WORK/example.svg" || fail "the example failed"
grep -q '</svg>' "$WORK/example.svg" || fail "the example's SVG is not whole"
echo "python_install_test: the module draws arrays as the library draws files"
