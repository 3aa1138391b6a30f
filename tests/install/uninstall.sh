# `make uninstall` after a staged install (DESTDIR) removes every file the
# install wrote and the folders it made, whether it is given the same DESTDIR
# or none (it then takes the install's own); a folder that was there before
# stays, and a wrong DESTDIR removes nothing and says so.
source "$(dirname "$0")/common.sh"
scratch
stage="$SCRATCH/stage"
records="$SCRATCH/records"
listing() { (cd "$stage" && find . -mindepth 1 | sort); }

# A staged install onto a prefix that does not exist yet: nothing of it may
# be left, not a file, not a folder.
staged_install "$stage" /opt/wpg "$records"
[ -x "$stage/opt/wpg/bin/wpg" ] || fail "staged install has no tool"
grep -q '/opt/wpg/bin/wpg' "$stage/opt/wpg/share/thumbnailers/wpg.thumbnailer" ||
  fail "the staged thumbnailer entry does not name the final path"
installed=$(find "$stage" \( -type f -o -type l \) | wc -l)
[ "$installed" -gt 20 ] || fail "only $installed files installed"
# Python compiles the package beside itself when it is imported.
"$WPG_TEST_PYTHON" -m compileall -q "$stage/opt/wpg" >/dev/null
ls "$stage"/opt/wpg/lib/python3*/site-packages/wpg/__pycache__/*.pyc >/dev/null || fail "nothing compiled"
out=$(uninstall_from "$records" 2>&1) || fail "uninstall without DESTDIR: $out"
grep -q "under $stage" <<<"$out" || fail "the uninstall does not say where it looked: $out"
left=$(listing)
[ -z "$left" ] || fail "left after uninstall: $(head -5 <<<"$left")"

# Again, with the DESTDIR given, into a prefix where some folders are the
# user's: an empty one and one holding a file of theirs stay.
mkdir -p "$stage/opt/wpg/share/man/man1" "$stage/opt/wpg/include"
echo mine >"$stage/opt/wpg/include/theirs.h"
staged_install "$stage" /opt/wpg "$records"
DESTDIR="$stage" uninstall_from "$records" >/dev/null || fail "uninstall with DESTDIR"
expect_eq "$(listing | tr '\n' ' ')" \
  "./opt ./opt/wpg ./opt/wpg/include ./opt/wpg/include/theirs.h ./opt/wpg/share ./opt/wpg/share/man ./opt/wpg/share/man/man1 " \
  "what is left of a prefix that had folders before"

# A DESTDIR that holds none of it: nothing removed, and a warning.
staged_install "$stage" /opt/wpg "$records"
before=$(listing)
mkdir -p "$SCRATCH/elsewhere"
out=$(DESTDIR="$SCRATCH/elsewhere" uninstall_from "$records" 2>&1) || fail "uninstall with another DESTDIR: $out"
grep -q "none of the" <<<"$out" || fail "no warning for a DESTDIR without the files: $out"
expect_eq "$(listing)" "$before" "files after an uninstall under another DESTDIR"
