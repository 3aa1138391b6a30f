# The installed bash completion parses, registers for wpg, and completes
# subcommands, options, option values and WPG file names.
source "$(dirname "$0")/common.sh"
scratch
script="$PREFIX/share/bash-completion/completions/wpg"
bash -n "$script" || fail "bash -n"
touch "$SCRATCH/clip.wpg" "$SCRATCH/clap.WPG" "$SCRATCH/notes.txt" "$SCRATCH/clip.png" "$SCRATCH/clip.SVG"
mkdir "$SCRATCH/cliparts"

# Completes the words of a command line the way bash does on TAB after the
# last word, and prints what it offers, sorted.
offer() {
  bash --norc -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _wpg
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' bash "$script" "$@"
}
cd "$SCRATCH"
expect_eq "$(bash --norc -c 'source "$1"; complete -p wpg' bash "$script")" "complete -F _wpg wpg" "complete -p"
expect_eq "$(offer wpg re)" "render " "subcommand"
expect_eq "$(offer wpg co)" "convert " "subcommand"
expect_eq "$(offer wpg render --ou)" "--out-dir --output " "render options"
expect_eq "$(offer wpg render --format p)" "pdf png ps " "format values"
expect_eq "$(offer wpg info cl)" "clap.WPG clip.wpg cliparts " "WPG inputs and directories"
expect_eq "$(offer wpg render clip.wpg -o cl)" "clip.SVG clip.png cliparts " "output names: what render writes"
expect_eq "$(offer wpg render clip.wpg -f s)" "svg " "short format option"
expect_eq "$(offer wpg render clip.wpg -b na)" "navy " "background values"
expect_eq "$(offer wpg render clip.wpg --text-as p)" "paths " "text-as values"
expect_eq "$(offer wpg render --out-dir cl)" "cliparts " "directories only"
