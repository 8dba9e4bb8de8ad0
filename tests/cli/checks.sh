# Shared by the vdxreport test scripts (sourced): check DESCRIPTION COMMAND... runs the command and
# counts a failure when it does not succeed; checks_done PREFIX reports and sets the exit status.

failures=0
check() {
    local what=$1
    shift
    if ! "$@"; then
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}
checks_done() {
    if ((failures)); then
        echo "$failures $1 check(s) failed"
        exit 1
    fi
    echo "all $1 checks passed"
}
