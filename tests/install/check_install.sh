#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR [CMAKE [CONFIG]]
# Installs BUILD_DIR into a scratch prefix and checks the installed program, manual page and examples.
# A program built for another machine runs through QUORVIX_EMULATOR (a command and its arguments, split
# at spaces), as ctest runs the unit tests of a cross build.
set -u

build_dir=$1
source_dir=$2
cmake=${3:-cmake}
config=${4:-}

source "$(dirname "$0")/check_common.sh"
prefix=$work/prefix

# Every code the program can end with must be documented: the fixed ones, and 128 + N for every signal
# the terminal front end ends on (its ending and its fatal signals, read from the source).
check_exit_codes() {
    local where=$1 text=$2 code signal number
    for code in 0 1 255; do
        grep -qw "$code" <<<"$text" || fail "$where does not list exit code $code"
    done
    local signals
    signals=$(cat "$source_dir"/src/console/*.cpp |
        sed -n -e 's/.*Handle(\(SIG[A-Z0-9]*\), OnEndRequest).*/\1/p' -e '/FatalSignals\[\] *=/s/[^A-Z]*\(SIG[A-Z0-9]*\)/\1 /gp' |
        grep -o 'SIG[A-Z0-9]*' | sort -u)
    [ -n "$signals" ] || fail "no ending signals found in src/console/*.cpp"
    for signal in $signals; do
        number=$(kill -l "$signal" 2>/dev/null) || { fail "unknown signal $signal"; continue; }
        code=$((128 + number))
        grep -qE "$signal[^0-9]{0,40}$code|$code[^0-9]{0,40}$signal" <<<"$text" ||
            fail "$where does not list $signal as exit code $code"
    done
}

install_args=(--install "$build_dir" --prefix "$prefix")
[ -n "$config" ] && install_args+=(--config "$config")
if ! "$cmake" "${install_args[@]}" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install into $prefix failed"
    exit 1
fi

# Every installed file must land under the prefix: an absolute destination would write into the
# build machine's own /usr, and the package would miss the file.
while read -r line; do
    path=${line#-- Installing: }
    path=${path#-- Up-to-date: }
    case $path in
        "$prefix"/*) ;;
        *) fail "installed outside the prefix: $path" ;;
    esac
done < <(grep -E '^-- (Installing|Up-to-date): ' "$work/install.log")

program=$prefix/bin/quorvix
run_program() {
    # shellcheck disable=SC2086
    ${QUORVIX_EMULATOR:-} "$program" "$@"
}
if [ ! -f "$program" ] || [ ! -x "$program" ]; then
    fail "$program is missing or not executable"
else
    # Without a terminal the program must refuse at once: exit status 1, one line on stderr, nothing
    # on stdout (no escape sequences sent to a file or a pipe).
    status=0
    run_program </dev/null >"$work/stdout" 2>"$work/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "without a terminal the exit status is $status, not 1"
    lines=$(wc -l <"$work/stderr")
    [ "$lines" -eq 1 ] || fail "without a terminal stderr has $lines lines, not 1: $(cat "$work/stderr")"
    [ -s "$work/stdout" ] && fail "without a terminal stdout is not empty: $(od -c "$work/stdout" | head -3)"

    # --help and --version answer on stdout without a terminal, with status 0 and nothing on stderr.
    for option in --help --version; do
        status=0
        run_program "$option" </dev/null >"$work/stdout" 2>"$work/stderr" || status=$?
        [ "$status" -eq 0 ] || fail "$option: exit status $status, not 0"
        [ -s "$work/stderr" ] && fail "$option wrote to stderr: $(cat "$work/stderr")"
        grep -q $'\e' "$work/stdout" && fail "$option wrote escape sequences"
    done
    run_program --version </dev/null | grep -qx 'quorvix [0-9][0-9.]*' || fail "--version does not print 'quorvix VERSION'"
    for part in 'Usage: quorvix \[NOSNOW\]' NOSNOW --version QUORVIX.CNF QUORVIX.BBS QUORLIST LASTNAME.APL \
            '"Keys" of the README'; do
        run_program --help </dev/null | grep -q -- "$part" || fail "--help does not mention $part"
    done
    # A full standard output is an error that is reported, not a silent success.
    if [ -w /dev/full ]; then
        status=0
        run_program --help </dev/null >/dev/full 2>"$work/stderr" || status=$?
        [ "$status" -eq 1 ] || fail "--help into a full disk: exit status $status, not 1"
        grep -q 'cannot write' "$work/stderr" || fail "--help into a full disk says nothing on stderr"
    fi
    # Only the whole first argument counts: anything else keeps the rule of the switch and needs a terminal.
    for args in "--HELP" "-h" "x --help" "NOSNOW --version" "--help=1"; do
        status=0
        # shellcheck disable=SC2086
        run_program $args </dev/null >"$work/stdout" 2>/dev/null || status=$?
        [ "$status" -eq 1 ] || fail "'quorvix $args' without a terminal: exit status $status, not 1"
        [ -s "$work/stdout" ] && fail "'quorvix $args' wrote to stdout"
    done
fi

# The documents a package carries beside the program.
for name in copyright changelog.gz; do
    [ -f "$prefix/share/doc/quorvix/$name" ] || fail "share/doc/quorvix/$name is missing"
done

manual=$prefix/share/man/man1/quorvix.1.gz
if [ ! -f "$manual" ]; then
    fail "$manual is missing"
else
    gzip -dc "$manual" >"$work/quorvix.1" || fail "$manual is no gzip file"
    cmp -s "$work/quorvix.1" "$build_dir/package/quorvix.1" || fail "$manual differs from the build's page"
    # The build fills in the version and the date; the version is the one the program reports.
    title=$(grep '^\.TH ' "$work/quorvix.1")
    grep -q @ <<<"$title" && fail "the manual page's title line was not filled in: $title"
    grep -qE '^\.TH QUORVIX 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' <<<"$title" || fail "no date in the title line: $title"
    if [ -x "$program" ]; then
        version=$(run_program --version </dev/null | sed -n 's/^quorvix //p')
        grep -qF "\"Quorvix $version\"" <<<"$title" || fail "the manual page is not of version $version: $title"
    fi
    if command -v man >/dev/null; then
        if ! MANPAGER=cat MANWIDTH=80 man -l "$manual" >"$work/man.out" 2>"$work/man.err"; then
            fail "man -l $manual failed: $(cat "$work/man.err")"
        fi
        [ -s "$work/man.err" ] && fail "man -l $manual warned: $(cat "$work/man.err")"
        for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT NOTES; do
            grep -q "^$heading\$" "$work/man.out" || fail "the manual page has no $heading section"
        done
        grep -q NOSNOW "$work/man.out" || fail "the manual page does not describe NOSNOW"
        for option in --help --version; do
            grep -q -- "$option" "$work/man.out" || fail "the manual page does not describe $option"
        done
        check_exit_codes "the manual page's EXIT STATUS" \
            "$(sed -n '/^EXIT STATUS$/,/^ENVIRONMENT$/p' "$work/man.out" | tr -s ' \n' ' ')"
    else
        echo "man is not installed: the manual page is not rendered"
    fi
    if command -v groff >/dev/null; then
        warnings=$(groff -man -ww -z "$work/quorvix.1" 2>&1)
        [ -n "$warnings" ] && fail "groff warns about $manual: $warnings"
    fi
fi

check_exit_codes "README's exit codes" \
    "$(sed -n '/^### Exit codes$/,/^### Environment$/p' "$source_dir/README.md" | tr -s ' \n' ' ')"

examples=$prefix/share/doc/quorvix/examples
for name in QUORVIX.CNF QUORVIX.BBS; do
    cmp -s "$examples/$name" "$source_dir/examples/$name" || fail "$examples/$name is missing or differs"
done
for source in "$source_dir"/examples/QUORLIST.[0-9][0-9][0-9]; do
    name=${source##*/}
    cmp -s "$examples/$name" "$source" || fail "$examples/$name is missing or differs"
done

finish "install tree in order: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
