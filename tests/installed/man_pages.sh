#!/usr/bin/env bash
# The installed manual pages: man finds them by name, groff renders them without a warning,
# they have their sections, and each lists exactly the options (and exit statuses) its
# program's --help lists, so neither can change without the other.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export MANPATH="$PREFIX/share/man" MANWIDTH=80

# The tag lines (the lines after .TP) of one section of a roff page, "\-" read as "-".
tags() {
    awk -v section="$2" '
        /^\.SH/ { sub(/^\.SH +/, ""); gsub(/"/, ""); in_section = ($0 == section); next }
        in_section && after_tp { print }
        { after_tp = /^\.TP/ }' "$1" | sed 's/\\-/-/g'
}

# Every option name, short and long: the page's OPTIONS tags, or --help's option lines (two
# spaces and a dash; a wrapped description is indented further).
page_options() {
    tags "$1" OPTIONS | grep -oE -- '--?[[:alnum:]][[:alnum:]-]*' | sort -u
}
help_options() {
    "$1" --help | grep -oE '^  (-[[:alnum:]], )?--?[[:alnum:]-]+' | grep -oE -- '--?[[:alnum:]-]+' |
        sort -u
}

# The exit statuses: the page's EXIT STATUS tags, or the numbers under --help's "Exit status:".
page_statuses() {
    tags "$1" "EXIT STATUS" | grep -oE '[0-9]+' | sort -u
}
help_statuses() {
    "$1" --help | sed -n '/^Exit status:/,/^$/s/^  \([0-9]\+\) .*/\1/p' | sort -u
}

# Fails, naming what only one of the two sorted lists has, when they differ.
same() {
    local what=$1 page=$2 help=$3
    [ "$page" = "$help" ] && return
    fail "$what differ: only in the manual page: $(comm -23 <(echo "$page") <(echo "$help") |
        tr '\n' ' '); only in --help: $(comm -13 <(echo "$page") <(echo "$help") | tr '\n' ' ')"
}

check_page() {
    local program=$PREFIX/bin/$1 page sections=("${@:2}") section
    page=$(man -w "$1") || fail "man finds no page for $1"
    [ "$page" = "$PREFIX/share/man/man1/$1.1" ] || fail "man finds $page for $1"
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    rendered=$(man "$1")
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "${sections[@]}" "SEE ALSO"; do
        grep -qx "$section" <<<"$rendered" || fail "$1's page has no $section section"
    done
    same "$1's options" "$(page_options "$page")" "$(help_options "$program")"
    if grep -q '^Exit status:' <("$program" --help); then
        same "$1's exit statuses" "$(page_statuses "$page")" "$(help_statuses "$program")"
    fi
    echo "$1: $(page_options "$page" | wc -l) options, page and --help agree"
}

# A default that --help states ("--quiet-period <MS> ... (default: 3000)") is the one the manual
# page ("The default is 3000") and the documents ("(3000 by default)", "for 120 s") state.
default_of() {
    "$PREFIX/bin/reelprep-cli" --help | tr -s ' \n' ' ' | grep -oE -- "--$1 [^(]*\(default: [0-9]+" |
        grep -oE '[0-9]+$'
}
source_dir=$(dirname "${BASH_SOURCE[0]}")/../..
documents=("$source_dir"/README.md "$source_dir"/docs/*.md)
quiet=$(default_of quiet-period)
stall=$(default_of stall-timeout)
[ -n "$quiet" ] && [ -n "$stall" ] || fail "--help states no default for --quiet-period or --stall-timeout"
page=$(man -w reelprep-cli)
for default in "$quiet" "$stall"; do
    grep -q "^The default is $default[;.]" "$page" || fail "the manual page does not state the default $default"
done
grep -q "($quiet by default)" "${documents[@]}" ||
    fail "the documents do not state the quiet period's default $quiet"
grep -q "for $stall s (its input" "${documents[@]}" ||
    fail "the documents do not state the stall time's default $stall s"

check_page reelprep-cli "EXIT STATUS" FILES EXAMPLES
check_page reelprep FILES
