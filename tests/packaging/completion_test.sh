#!/usr/bin/env bash
# zelta-cli's bash completion offers the commands, the backends after
# --keyboard and the options of a command.
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"

complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _zelta_cli
    echo "${COMPREPLY[*]}"
}

failed=0
expect() {
    local want=$1
    shift
    local got
    got=$(complete_words "$@")
    if [ "$got" != "$want" ]; then
        echo "completing '$*': got '$got', want '$want'"
        failed=1
    fi
}

expect "check" zelta-cli ch
expect "export" zelta-cli exp
expect "auto x11 evdev sim" zelta-cli run --keyboard ""
expect "evdev" zelta-cli run --keyboard ev
expect "--ini --keyboard" zelta-cli run --
expect "--ini" zelta-cli check --
exit $failed
