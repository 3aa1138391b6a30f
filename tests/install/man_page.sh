# The installed man page renders and documents every subcommand the tool has.
source "$(dirname "$0")/common.sh"
export MAN_DISABLE_SECCOMP=1 MANWIDTH=100
page=$(man -l "$PREFIX/share/man/man1/wpg.1" 2>&1) || fail "man -l: $page"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
  grep -q "^$section\$" <<<"$page" || fail "no $section section"
done
grep -q 'wpg render picture.wpg -o picture.svg' <<<"$page" || fail "the examples are not on the page"
commands=$("$PREFIX/bin/wpg" --help | awk '/^[A-Za-z]+:$/ { s = $1; next } s == "Subcommands:" && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "no subcommands in wpg --help"
for command in $commands; do
  grep -q "^   wpg $command\$" <<<"$page" || fail "no section for wpg $command"
  # Each option of the subcommand's help is on the page.
  for option in $("$PREFIX/bin/wpg" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$page" || fail "wpg $command $option is not on the page"
  done
done
