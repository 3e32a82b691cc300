#!/usr/bin/env bash
# check_zip.sh BUILD_DIR CPACK CMAKE MEMBER...
# Builds the Windows zip of BUILD_DIR into a scratch folder and checks that it unpacks into one folder,
# named as the zip is, that holds exactly the members named (paths inside that folder), and that the
# manual page in it is plain text.
set -u

build_dir=$1
cpack=$2
cmake=$3
shift 3

source "$(dirname "$0")/check_common.sh"

build_package "$build_dir" "$cpack" ZIP 'quorvix-*-windows-x86_64.zip' zip
zip=$package
folder=$(basename "$zip" .zip)

(cd "$work" && "$cmake" -E tar tf "$zip") | grep -v '/$' | sort >"$work/members"
printf "$folder/%s\n" "$@" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/members"; then
    fail "the zip does not hold exactly the expected members (- missing, + not expected)"
fi

mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip")
manual=$work/unpacked/$folder/quorvix.txt
if [ -f "$manual" ]; then
    grep -q '^NAME' "$manual" || fail "the manual page text has no NAME section"
    grep -q $'\b\|\x1b' "$manual" && fail "the manual page text holds backspaces or escape sequences"
    grep -q '@QUORVIX_\|@PROJECT_' "$manual" && fail "the manual page text holds unfilled placeholders"
fi

finish "The zip $(basename "$zip") holds its $# files"
