#!/usr/bin/env bash
# kvarnis-check's desktop entry, AppStream metadata and .maa file type, as
# the desktop reads them: valid, the entry opening a saved model by its type.
# The package test runs it on the installed files, ctest on the sources (so a
# build without the program checks them too).
#
# usage: check_entry_test.sh <desktop entry> <metainfo> <mime package>
set -euo pipefail

desktop=$1
metainfo=$2
mime=$3

fail() { echo "check entry: FAIL: $*" >&2; exit 1; }

desktop-file-validate "$desktop" || fail "desktop entry"
grep -q '^Name=Кварнис — проверка и чертёж$' "$desktop" || fail "Name="
grep -q '^Comment\[ru\]=.' "$desktop" || fail "no Russian Comment"
grep -q '^Exec=kvarnis-check %f$' "$desktop" || fail "Exec="
grep -q '^Icon=kvarnis-check$' "$desktop" || fail "Icon="
grep -q '^Categories=.*HamRadio;' "$desktop" || fail "Categories="
grep -q '^MimeType=application/x-kvarnis-maa;$' "$desktop" || fail "MimeType="
log=$(mktemp)
trap 'rm -f "$log"' EXIT
appstreamcli validate --no-net "$metainfo" >"$log" 2>&1 || { cat "$log" >&2; fail "AppStream metadata"; }
grep -q '<launchable type="desktop-id">kvarnis-check.desktop</launchable>' "$metainfo" || fail "launchable"
xmllint --noout "$mime" || fail "file type is not XML"
grep -q '<mime-type type="application/x-kvarnis-maa">' "$mime" || fail "file type name"
grep -q '<glob pattern="\*\.maa"/>' "$mime" || fail "the .maa glob"
grep -q '<comment xml:lang="ru">' "$mime" || fail "no Russian comment on the file type"
echo "check entry: ok"
