# What the end-to-end scripts of this folder share; sourced before a script changes folder.

# need_args COUNT USAGE "$@": ends the script with its usage unless it got COUNT arguments.
need_args() {
    local count=$1 usage=$2
    shift 2
    if [ $# -ne "$count" ]; then
        echo "usage: $0 $usage" >&2
        exit 2
    fi
}

# enter_work NAME: a temporary folder, removed when the script ends, as the working folder.
enter_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/quilven_$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}

# A failed check is reported and the script goes on, so that one run shows every failure; the
# script ends with exit $failed.
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
