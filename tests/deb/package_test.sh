#!/usr/bin/env bash
# The Debian package end to end, on this machine (as root): lintian reports no
# error and no warning; dpkg installs it; the show started through its desktop
# entry's Exec line shows the Setup dialog on a virtual display and ends with
# exit status 0 on Escape; megadata, its manual page and its bash completion
# work from the installed files; dpkg --purge then leaves nothing of it behind.
#
# usage: package_test.sh DEB_FOLDER   (the folder `make deb` wrote the package to)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
package=dirad-arezoz
folder=${1:?usage: package_test.sh DEB_FOLDER}
deb=$(ls "$folder"/${package}_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no ${package}_*.deb in $folder" >&2; exit 1; }

failures=0
passes=0
pass() { echo "ok: $*"; passes=$((passes + 1)); }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Only the installed files: nothing from a build folder or /usr/local.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

# dpkg refuses to start while another installer holds its lock: wait for it.
dpkg_retry() {
  local out
  for _ in $(seq 1 60); do
    out=$(dpkg "$@" 2>&1) && { echo "$out"; return 0; }
    grep -q "lock" <<<"$out" || { echo "$out" >&2; return 1; }
    sleep 5
  done
  echo "$out" >&2
  return 1
}

echo "package: $deb ($(stat -c %s "$deb") bytes)"

# 1. lintian: no error, no warning. Overridden tags (each with its reason in the
# package) are shown by a second run; with --show-overrides lintian counts them
# against --fail-on, so that run only prints.
lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) && lintian_status=0 || lintian_status=$?
echo "lintian (exit $lintian_status):"
[ -n "$lintian_out" ] && sed 's/^/  /' <<<"$lintian_out"
echo "lintian's overrides:"
lintian --show-overrides "$deb" 2>&1 | grep -v '^[EW]:' | sed 's/^/  /'
if [ "$lintian_status" = 0 ] && ! grep -q '^[EW]:' <<<"$lintian_out"; then
  pass "lintian"
else
  fail "lintian reports errors or warnings"
fi

# 2. Install.
if ! dpkg_retry -i "$deb" >/dev/null; then
  fail "dpkg -i"
  echo "0 passed, 1 failed"
  exit 1
fi
pass "dpkg -i"
mapfile -t files < <(dpkg -L "$package")

# 3. The show through its desktop entry's Exec line: the Setup dialog, then Escape.
entry=/usr/share/applications/$package.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1)
# Field codes (%f, %U, ...) stand for files the menu would pass; the show takes none.
exec_line=$(sed -E 's/ ?%[a-zA-Z]//g' <<<"$exec_line")
if [ -z "$exec_line" ]; then
  fail "no Exec line in $entry"
else
  SDL_AUDIODRIVER=dummy "$here/../support/own_display.sh" "$here/play_escape.sh" "$exec_line" \
    && pass "the show from '$exec_line': Setup dialog, Escape, exit status 0" \
    || fail "the show from '$exec_line'"
fi

# 4. The tools on the PATH, the manual page, the completion.
version=$(megadata --version 2>&1) && [[ $version == "megadata "[0-9]* ]] \
  && pass "megadata --version: $version" || fail "megadata --version: $version"
page=$(man -w megadata 2>&1) && [ "$page" = /usr/share/man/man1/megadata.1.gz ] \
  && pass "man -w megadata: $page" || fail "man -w megadata: $page"
for tool in capture inspect; do
  [ "$(command -v "$tool")" = /usr/bin/$tool ] && man -w "$tool" >/dev/null 2>&1 \
    && pass "$tool and its manual page" || fail "$tool or its manual page missing"
done
man -w 6 "$package" >/dev/null 2>&1 && pass "man 6 $package" || fail "no manual page for $package"
# As an interactive shell completes: bash-completion loads megadata's file on first use.
complete_line() {
  bash --norc -c '
    source /usr/share/bash-completion/bash_completion
    COMP_LINE=$1; COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"; [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _completion_loader megadata
    spec=$(complete -p megadata) || exit 1
    function=$(sed -E "s/.* -F ([^ ]+) .*/\1/" <<<"$spec")
    "$function" megadata "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$1"
}
got=$(complete_line "megadata ex")
[ "$got" = extract ] && pass "megadata ex<TAB> -> extract" || fail "megadata ex<TAB> gave '$got'"
got=$(complete_line "megadata extract -")
[ "$(tr '\n' ' ' <<<"$got")" = "--help --output= --password= -f -o -p -q " ] \
  && pass "megadata extract -<TAB> -> its options" || fail "megadata extract -<TAB> gave '$(tr '\n' ' ' <<<"$got")'"

# 5. Purge: no file, no folder of its own and no dpkg record left.
if dpkg_retry --purge "$package" >/dev/null; then
  pass "dpkg --purge"
else
  fail "dpkg --purge"
fi
left=()
for path in "${files[@]}"; do
  # Folders other packages share (/usr/share/man/man1, ...) stay; the package's own go.
  if [ -d "$path" ] && [[ $path != *$package* ]]; then continue; fi
  [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
done
if dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q "installed\|config-files"; then
  left+=("dpkg still knows $package")
fi
while IFS= read -r path; do left+=("$path"); done < <(find /usr /etc /var/lib/dpkg/info -name "*$package*" 2>/dev/null)
if [ ${#left[@]} = 0 ]; then
  pass "nothing of $package left"
else
  fail "left behind: ${left[*]}"
fi

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
