# Run by bash_completion.sh as `bash complete.bash COMMAND WORD...`: prints what bash completes
# the last WORD to, one per line, sorted. The words are as readline splits a line ("=" is a word
# of its own). bash-completion is loaded as an interactive shell loads it, and the command's
# completion through bash-completion's own loader, from where it is installed.
source /usr/share/bash-completion/bash_completion
__load_completion "$1" || {
    echo "bash-completion finds no completion for $1" >&2
    exit 1
}

COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE=$1
previous=$1
for word in "${@:2}"; do
    if [[ $word == = || $previous == = ]]; then
        COMP_LINE+=$word
    else
        COMP_LINE+=" $word"
    fi
    previous=$word
done
COMP_POINT=${#COMP_LINE}
function=$(complete -p "$1" | sed -n -E 's/.* -F ([^ ]+) .*/\1/p')
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
