#!/usr/bin/env bash
# check_examples.sh EXAMPLES_DIR
# The example listings are shown byte for byte and the nodelist is read field by field, so an editor
# or a checkout that changes their line ends or widths breaks what the program shows.
set -u
export LC_ALL=C

dir=$1
source "$(dirname "$0")/check_common.sh"

# Every line ends in CR LF, there is no other control character, and nothing but printable ASCII.
check_line_ends() {
    local file=$1 trailer=$2
    local body=$work/body
    if [ -n "$trailer" ]; then
        [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "$file does not end with Ctrl-Z"
        head -c -1 "$file" >"$body"
    else
        cat "$file" >"$body"
    fi
    [ "$(tail -c 2 "$body" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file: the last line does not end in CR LF"
    local bad
    bad=$(tr -d '\r\n' <"$body" | tr -d '\040-\176' | wc -c)
    [ "$bad" -eq 0 ] || fail "$file holds $bad bytes that are neither printable ASCII nor CR LF"
    local crs lfs pairs
    crs=$(tr -cd '\r' <"$body" | wc -c)
    lfs=$(tr -cd '\n' <"$body" | wc -c)
    pairs=$(grep -c $'\r$' "$body")
    [ "$crs" -eq "$lfs" ] && [ "$pairs" -eq "$lfs" ] || fail "$file: $crs CR, $lfs LF, $pairs CR LF pairs"
}

# The viewer's window is 78 columns wide and writing its last column wraps, so 77 is the widest line
# that keeps to one row; the original stores held 32,768 characters and 500 lines.
check_listing() {
    local file=$dir/$1
    [ -f "$file" ] || { fail "$file is missing"; return; }
    check_line_ends "$file" ""
    local widest
    widest=$(tr -d '\r' <"$file" | awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }')
    [ "$widest" -le 77 ] || fail "$file has a line of $widest characters (at most 77)"
    [ "$(wc -c <"$file")" -le 32768 ] || fail "$file is larger than 32,768 characters"
    [ "$(wc -l <"$file")" -lt 500 ] || fail "$file has 500 lines or more"
    local number
    for number in $(grep -Eo '[0-9]{3}-[0-9]{3}-[0-9]{4}' "$file" | grep -Ev -- '-555-01[0-9]{2}$'); do
        fail "$file: $number is not a 555-01xx number"
    done
}

# Lines the reader passes over are read field by field, each field as if it began a line: an empty
# field there would start a node entry in the middle of the line. Longer fields are cut on screen.
check_nodelist() {
    local file=$1
    check_line_ends "$file" trailer
    tr -d '\r\032' <"$file" | awk -F, -v file="$file" '
        function bad(message) { print "FAIL: " file ":" NR ": " message > "/dev/stderr"; failures++ }
        /^;/ { next }
        {
            kind = $1
            if (kind !~ /^(Zone|Region|Host|Hub|Pvt|Hold|Down|)$/) bad("unknown line kind \"" kind "\"")
            if (index($0, ";") > 0) bad("a semicolon inside a line starts a comment")
            if (NF < 7) bad("fewer than 7 fields")
            if (kind ~ /^(Region|Pvt|Hold|Down)$/)
                for (i = 1; i <= NF; i++) if ($i == "") bad("empty field " i " in a " kind " line")
            if (kind == "Zone") zones++
            if (length($3) > 50 || length($4) > 40 || length($5) > 35 || length($6) > 35 || length($7) > 5)
                bad("a field is longer than the browser shows")
            if ($6 !~ /^(1-[0-9][0-9][0-9]-555-01[0-9][0-9]|-Unpublished-)$/) bad("telephone " $6 " is not 1-nnn-555-01xx")
            if (kind != "Zone" && kind != "Region" && kind != "Host" && kind != "Hub" && kind != "") next
            entries++
        }
        END {
            if (zones != 1) { print "FAIL: " file ": " zones + 0 " Zone lines, not 1" > "/dev/stderr"; failures++ }
            if (entries < 20) { print "FAIL: " file ": only " entries + 0 " entries" > "/dev/stderr"; failures++ }
            exit failures > 0
        }' || failures=$((failures + 1))
}

check_listing QUORVIX.CNF
check_listing QUORVIX.BBS
grep -q 'QX_ADMIN  *Admin' "$dir/QUORVIX.CNF" || fail "QUORVIX.CNF lists no Admin conference"
grep -q '^The Halcyon Workshop ' "$dir/QUORVIX.BBS" || fail "QUORVIX.BBS does not list The Halcyon Workshop"

nodelists=("$dir"/QUORLIST.[0-9][0-9][0-9])
[ -f "${nodelists[0]}" ] || fail "there is no QUORLIST.nnn in $dir"
for file in "${nodelists[@]}"; do
    [ -f "$file" ] && check_nodelist "$file"
done
newest=$(printf '%s\n' "${nodelists[@]}" | sort | tail -n 1)
grep -q "Day number ${newest##*.} " "$newest" || fail "$newest does not say it is day ${newest##*.}"

finish "examples in order: ${nodelists[*]##*/} QUORVIX.CNF QUORVIX.BBS"
