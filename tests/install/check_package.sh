#!/usr/bin/env bash
# check_package.sh BUILD_DIR [CPACK]
# Builds the Debian package of BUILD_DIR into a scratch folder and checks what it holds and what lintian
# says of it: no errors. Exits 77 (skipped) where dpkg-deb or lintian is not installed.
set -u

build_dir=$1
cpack=${2:-cpack}

for tool in dpkg-deb lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (apt-get install $tool): the package is not checked"
        exit 77
    fi
done

source "$(dirname "$0")/check_common.sh"

build_package "$build_dir" "$cpack" DEB 'quorvix_*.deb' package

dpkg-deb -c "$package" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/quorvix /usr/share/man/man1/quorvix.1.gz /usr/share/doc/quorvix/copyright \
        /usr/share/doc/quorvix/changelog.gz /usr/share/doc/quorvix/examples/QUORVIX.CNF \
        /usr/share/doc/quorvix/examples/QUORVIX.BBS; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done

dpkg-deb -x "$package" "$work/root"

# A package is installed only on the architecture it names, so that must be the one its program was
# built for (a cross build's, not the build machine's): the ELF header's machine field tells.
architecture=$(dpkg-deb -f "$package" Architecture)
machine=$(od -An -tu2 -j18 -N2 "$work/root/usr/bin/quorvix" | tr -d ' ')
case $machine in
    62) built_for=amd64 ;;
    183) built_for=arm64 ;;
    *) built_for=$architecture; echo "the program's ELF machine $machine is not one this check knows" ;;
esac
[ "$architecture" = "$built_for" ] || fail "the package is for $architecture, its program for $built_for"
case $(basename "$package") in
    *_"$architecture".deb) ;;
    *) fail "$(basename "$package") does not name the architecture $architecture" ;;
esac

# The changelog's newest entry is the package's own version.
version=$(dpkg-deb -f "$package" Version)
gzip -dc "$work/root/usr/share/doc/quorvix/changelog.gz" | head -1 | grep -qF "quorvix ($version)" ||
    fail "the changelog does not begin with version $version"

# libarchive is loaded only when an archive is met: the binary does not link it, and the package
# depends on it all the same.
if readelf -d "$work/root/usr/bin/quorvix" | grep -q 'NEEDED.*libarchive'; then
    fail "the binary links libarchive at start-up"
fi
dpkg-deb -f "$package" Depends | grep -q 'libarchive13' || fail "the package does not depend on libarchive13"

# Root runs lintian with a warning about it; that is no finding about the package.
lintian --tag-display-limit 0 "$package" >"$work/lintian.log" 2>&1
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then
    fail "lintian reports errors"
fi

finish "The package $(basename "$package") holds its files and lintian reports no errors"
