# bash completion for reelprep-cli                             -*- shell-script -*-
# Options, format names and fixed values are read from the program being completed (its
# --help and --list-formats), so they never differ from what that program accepts.
# shellcheck disable=SC2016,SC2034,SC2207 # bash-completion's idioms: compgen -W expands its
# list itself, _init_completion sets every local it is given, COMPREPLY takes split words.

# The options --help lists, long names where there are: its lines that start with two spaces
# and a dash (a wrapped description is indented further).
_reelprep_cli_options() {
    "$1" --help 2>/dev/null |
        sed -n -E 's/^  (-[[:alnum:]], )?(--?[[:alnum:]-]+).*/\2/p'
}

# An option's fixed values, from its placeholder in --help: "--lq-name <lq|clip>" gives lq and
# clip, "-j, --jobs <N|auto>" gives auto for -j and --jobs (upper case stands for a value to
# fill in). Nothing for an option without one.
_reelprep_cli_values() {
    [[ $2 =~ ^--?[[:alnum:]-]+$ ]] || return
    "$1" --help 2>/dev/null |
        sed -n -E "/^  (-[[:alnum:]], )?-/{/(^  |, )$2[ ,]/s/.*<([^>]*)>.*/\1/p}" |
        tr '|' '\n' | grep -v '[[:upper:]]'
}

_reelprep_cli() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --copy | --hq | --lq)
            # Alone, --hq is followed by a PATH; only --hq=NAME names a format.
            if $split; then
                COMPREPLY=($(compgen -W '$("$1" --list-formats "${prev#--}" 2>/dev/null)' \
                    -- "$cur"))
                return
            fi
            ;;
        --output-dir | --watch | --verify-offload | --offload | --to)
            _filedir -d
            return
            ;;
        --log)
            _filedir
            return
            ;;
        --lq-lut)
            _filedir cube
            return
            ;;
        -*)
            local values
            values=$(_reelprep_cli_values "$1" "$prev")
            if [[ $values ]]; then
                COMPREPLY=($(compgen -W "$values" -- "$cur"))
                return
            fi
            ;;
    esac
    # --hq-subdir=NAME and the like: a new name, nothing to offer.
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '$(_reelprep_cli_options "$1")' -- "$cur"))
        return
    fi
    _filedir
}
complete -F _reelprep_cli reelprep-cli
