# Sourced by every install check: a scratch folder, $work, that goes when the check ends; fail, which
# reports a finding and lets the check go on to the next; and the ending that passes only without one.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# finish MESSAGE: exits 1, saying how many checks failed, where any did; else says MESSAGE.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
}

# build_package BUILD_DIR CPACK GENERATOR PATTERN WHAT: builds BUILD_DIR's package with cpack's
# GENERATOR into $work/out and sets package to the file there named as PATTERN; where cpack fails or
# makes no such file, the check ends at once (WHAT names the package in the message).
build_package() {
    local build_dir=$1 cpack=$2 generator=$3 pattern=$4 what=$5
    if ! (cd "$build_dir" && "$cpack" -G "$generator" -B "$work/out") >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log" >&2
        echo "FAIL: cpack could not build the $what" >&2
        exit 1
    fi
    package=$(find "$work/out" -maxdepth 1 -name "$pattern" | head -1)
    [ -n "$package" ] || { echo "FAIL: cpack made no $pattern" >&2; exit 1; }
}
