#!/usr/bin/env bash
# The documents hold together and say what the program does: every relative link between the
# README, docs/ and bench/README.md leads to a file that exists and, with a #fragment, to one of
# its headings; the format tables of docs/formats.md name the formats of `--list-formats`, in
# its order; the option table of docs/command-line.md names the options of `--help`. Prints each
# fault; exit 1 if there is any.
# Usage: doc_links.sh SOURCE_DIR REELPREP_CLI
set -euo pipefail
cd "$1"
cli=$2
documents=(README.md docs/*.md bench/README.md)
faults=0

fault() {
    echo "FAIL: $*" >&2
    faults=$((faults + 1))
}

# A document's lines outside its fenced code blocks.
prose() {
    awk '/^```/ { fenced = !fenced; next } !fenced' "$1"
}

# The anchors of a document's headings, as GitHub makes them: lower case, punctuation but "-"
# and "_" dropped, each space a "-".
anchors() {
    prose "$1" | sed -n 's/^#\{1,6\} \+//p' | tr '[:upper:]' '[:lower:]' |
        sed -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

# Each link's target, one per line, from "[text](target)" (images too); web links left out.
links() {
    prose "$1" | grep -oE '\]\([^)[:space:]]+\)' | sed -e 's/^](//' -e 's/)$//' |
        grep -vE '^[a-z]+:' || true
}

check_links() {
    local document=$1 target file fragment
    while IFS= read -r target; do
        file=${target%%#*}
        fragment=
        [[ $target == *'#'* ]] && fragment=${target#*#}
        if [ -z "$file" ]; then
            file=$document
        else
            file=$(dirname "$document")/$file
        fi
        if [ ! -e "$file" ]; then
            fault "$document links to $target: there is no $file"
        elif [ -n "$fragment" ] && ! anchors "$file" | grep -qxF -- "$fragment"; then
            fault "$document links to $target: $file has no heading #$fragment"
        fi
    done < <(links "$document")
}

# The names in the second column of each table row whose first column is the kind (HQ, LQ), or
# in the first column of a table whose header starts with "| NAME", in order.
table_names() {
    prose "$1" | awk -F'|' -v kind="${2:-}" '
        kind != "" && $2 ~ "^ *" kind " *$" { print $3 }
        kind == "" && /^\| NAME/ { in_table = 1; next }
        kind == "" && in_table && !/^\|/ { in_table = 0 }
        kind == "" && in_table && !/^\|---/ { print $2 }' |
        grep -oE '`[^`]+`' | tr -d '`'
}

same_list() {
    local what=$1 documented=$2 program=$3
    [ "$documented" = "$program" ] && return
    fault "$what: the document names $(tr '\n' ' ' <<<"$documented")but reelprep-cli" \
        "$(tr '\n' ' ' <<<"$program")"
}

check_formats() {
    local formats=docs/formats.md hq lq copy
    hq=$("$cli" --list-formats hq)
    lq=$("$cli" --list-formats lq)
    copy=$("$cli" --list-formats copy)
    same_list "$formats, the HQ formats" "$(table_names $formats HQ)" "$hq"
    same_list "$formats, the LQ formats" "$(table_names $formats LQ)" "$lq"
    same_list "$formats, what each output keeps" "$(table_names $formats)" \
        "$(printf '%s\n' "$copy" "$hq" "$lq")"
}

# Every option name in the first column of the option table, against --help's option lines.
check_options() {
    local options=docs/command-line.md documented program
    documented=$(prose $options | awk -F'|' '/^\| option/ { in_table = 1; next }
        in_table && !/^\|/ { in_table = 0 } in_table { print $2 }' |
        grep -oE -- '--?[[:alnum:]][[:alnum:]-]*' | sort -u)
    program=$("$cli" --help | grep -oE '^  (-[[:alnum:]], )?--?[[:alnum:]-]+' |
        grep -oE -- '--?[[:alnum:]-]+' | sort -u)
    same_list "$options, the options" "$documented" "$program"
}

for document in "${documents[@]}"; do
    check_links "$document"
done
check_formats
check_options
[ "$faults" -eq 0 ] || exit 1
echo "${#documents[@]} documents: links, formats and options agree"
