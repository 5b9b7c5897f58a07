#!/bin/bash
# install_deps_test.sh: runs scripts/install-deps ($1) against stand-ins for dpkg-query,
# apt-get and id on the PATH: it installs only the missing packages, never upgrades
# (--no-upgrade), says one short line per package, and shows apt's log only when apt fails.
set -u
SCRIPT=$1
fail() { echo "install_deps_test: $*" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/qmvector-deps-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
# dpkg-query -W -f=FORMAT NAME: "installed" for a name listed in $WORK/installed.
cat >"$WORK/bin/dpkg-query" <<'STUB'
#!/bin/bash
name=${!#}
grep -qx "$name" "$STATE/installed" 2>/dev/null || exit 1
printf 'install ok installed 1.0'
STUB
# apt-get: records its arguments; "install" marks its packages installed, or fails loudly
# when $STATE/apt-fails exists.
cat >"$WORK/bin/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$STATE/apt-calls"
echo "apt says a great deal here"
[ -e "$STATE/apt-fails" ] && { echo "E: Unable to fetch some archives"; exit 100; }
if [ "$1" = install ]; then
    for a in "$@"; do case "$a" in -*|install) ;; *) echo "$a" >>"$STATE/installed" ;; esac; done
fi
exit 0
STUB
printf '#!/bin/sh\necho 0\n' >"$WORK/bin/id"
chmod +x "$WORK"/bin/*
export STATE=$WORK PATH="$WORK/bin:$PATH"

all=$(sed -n '/^packages=(/,/^)/p' "$SCRIPT" | sed '1d;$d' | tr -s ' \n' '\n' | sed '/^$/d')
count=$(printf '%s\n' "$all" | wc -l)
[ "$count" -ge 10 ] || fail "could not read the packages array ($count names)"

# Everything installed: one line each, apt never called.
printf '%s\n' "$all" >"$WORK/installed"
"$SCRIPT" >"$WORK/out" 2>"$WORK/err" || fail "all installed: status $?"
[ "$(wc -l <"$WORK/out")" -eq "$count" ] || fail "not one line per package: $(cat "$WORK/out")"
grep -qx "install-deps: cmake 1.0: installed" "$WORK/out" || fail "no line for cmake"
[ -e "$WORK/apt-calls" ] && fail "apt-get was called with nothing missing"
[ -s "$WORK/err" ] && fail "standard error: $(cat "$WORK/err")"

# Two missing: only they are installed, without upgrades, and apt's own words stay hidden.
printf '%s\n' "$all" | grep -vx -e cmake -e help2man >"$WORK/installed"
"$SCRIPT" >"$WORK/out" 2>"$WORK/err" || fail "two missing: status $?"
grep -q "^install " "$WORK/apt-calls" || fail "apt-get install was not called"
install_call=$(grep "^install " "$WORK/apt-calls")
case "$install_call" in *--no-upgrade*) ;; *) fail "apt-get install without --no-upgrade" ;; esac
[ "$(echo "$install_call" | tr ' ' '\n' | grep -cv '^-')" -eq 3 ] ||
    fail "apt-get install was asked for more than the missing: $install_call"
grep -qx "install-deps: cmake 1.0: installed now" "$WORK/out" || fail "no line for cmake installed"
grep -q "apt says" "$WORK/out" "$WORK/err" && fail "apt's output was shown although it worked"
[ "$(wc -l <"$WORK/out")" -le $((count + 2)) ] || fail "more than a line a package"

# apt fails: its log on standard error, status 1.
rm -f "$WORK/apt-calls"
printf '%s\n' "$all" | grep -vx cmake >"$WORK/installed"
touch "$WORK/apt-fails"
"$SCRIPT" >"$WORK/out" 2>"$WORK/err" && fail "apt failed but install-deps said success"
grep -q "E: Unable to fetch some archives" "$WORK/err" || fail "apt's log was not shown"
grep -q "apt-get failed" "$WORK/err" || fail "the failure was not said"
echo PASS
