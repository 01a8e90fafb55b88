#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a space in its path) and checks one part of
# the result as a user would meet it, with a fresh home and no settings file anywhere:
#   desktop  the installed layout, desktop entry, DICOM file type, icon, manual pages and
#            their agreement with --help/--version
#   convert  the installed tarvex-convert finds its data, creates and uses the per-user INI
#   viewer   the installed tarvex saves a report as PDF under the offscreen platform
# Usage: install_test.sh PART BUILD_DIR SOURCE_DIR SHARED_DIR CONVERT_BUILT [VIEWER_BUILT]
# Exit 0 passed, 1 failed, 77 skipped.
set -u

part=$1 build=$2 source=$3 shared=$4 convert_built=$5 viewer_built=${6:-}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}
need() { command -v "$1" >/dev/null || fail "$1 is missing (Debian package $2)"; }

[ -x "$convert_built" ] || skip "$convert_built is not built; build everything before the install tests"
if [ -n "$viewer_built" ] && [ ! -x "$viewer_built" ]; then
    skip "$viewer_built is not built; build everything before the install tests"
fi
if [ "$part" = viewer ] && [ -z "$viewer_built" ]; then
    skip "the viewer is not built (TARVEX_BUILD_GUI=OFF)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-install-test.XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
prefix="$work/pre fix"
bin="$prefix/bin"
data="$prefix/share/tarvex"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"

# A fresh user: nothing in the home folder, no settings file beside the installed programs.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_CONFIG_HOME
for ini in "$bin"/*.Ini; do
    [ -e "$ini" ] && fail "an INI file was installed: $ini"
done

sample="$shared/corpus/sr/dcmjs__sample-sr.dcm"
[ -f "$sample" ] || sample="$source/data/samples/sample-sr.dcm"

# contains FILE TEXT...: each TEXT occurs in FILE.
contains() {
    local file=$1
    shift
    for text in "$@"; do
        grep -qF -- "$text" "$file" || fail "$file lacks '$text'"
    done
}

# Options named in a text: "-x" or "--long-name" standing as a word of its own.
options_in() {
    grep -oE '(^|[[:space:]([,|])--?[a-zA-Z][a-zA-Z-]*' | sed -E 's/^[[:space:]([,|]*//' | sort -u
}

# The manual page of PROGRAM and its --help must name the same options, and the page must
# show the --version text as printed.
check_manual() {
    local program=$1 page="$prefix/share/man/man1/$1.1"
    groff -man -ww -z "$page" 2>"$work/groff.log" || fail "groff cannot format $page"
    [ -s "$work/groff.log" ] && fail "groff warns about $page: $(cat "$work/groff.log")"
    MANPATH="$prefix/share/man" man -w "$program" >/dev/null 2>&1 ||
        fail "man does not find $program below $prefix/share/man"
    MANWIDTH=200 man -l "$page" 2>/dev/null | col -b >"$work/$program.txt"
    "$bin/$program" --help >"$work/$program.help" || fail "$program --help failed"
    "$bin/$program" --version >"$work/$program.version" || fail "$program --version failed"
    local version
    version=$(cat "$work/$program.version")
    contains "$work/$program.txt" "$version"
    options_in <"$work/$program.help" >"$work/help.opts"
    sed -n '/^OPTIONS/,/^EXIT STATUS/p' "$work/$program.txt" | options_in >"$work/man.opts"
    local missing extra
    missing=$(comm -23 "$work/help.opts" "$work/man.opts" | tr '\n' ' ')
    extra=$(comm -13 "$work/help.opts" "$work/man.opts" | tr '\n' ' ')
    [ -z "$missing" ] || fail "$program: --help names options its manual page lacks: $missing"
    [ -z "$extra" ] || fail "$program: the manual page names options --help lacks: $extra"
}

# The content type gio gives FILE when only the installed MIME database is known.
content_type() {
    XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$prefix/share" \
        gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}

case "$part" in
desktop)
    need desktop-file-validate desktop-file-utils
    need xmllint libxml2-utils
    need update-mime-database shared-mime-info
    need gio libglib2.0-bin
    need xdg-mime xdg-utils
    need groff groff-base
    need man man-db
    for file in "$bin/tarvex-convert" "$data/dicom-dictionary.txt" "$data/SRParser.xsl" \
        "$prefix/share/mime/packages/tarvex.xml" "$prefix/share/man/man1/tarvex-convert.1"; do
        [ -f "$file" ] || fail "not installed: $file"
    done
    if [ -f "$source/data/SRParser.css" ]; then
        [ -f "$data/SRParser.css" ] || fail "the stylesheet's CSS is not installed"
    fi
    viewer_files=("$bin/tarvex" "$prefix/share/applications/tarvex.desktop"
        "$prefix/share/icons/hicolor/scalable/apps/tarvex.svg" "$prefix/share/man/man1/tarvex.1")
    entry="$source/packaging/tarvex.desktop"
    for file in "${viewer_files[@]}"; do
        if [ -n "$viewer_built" ]; then
            [ -f "$file" ] || fail "not installed: $file"
        else
            [ -e "$file" ] && fail "installed without the viewer: $file"
        fi
    done
    [ -n "$viewer_built" ] && entry="$prefix/share/applications/tarvex.desktop"

    desktop-file-validate "$entry" >"$work/validate.log" 2>&1 ||
        fail "desktop-file-validate: $(cat "$work/validate.log")"
    [ -s "$work/validate.log" ] && fail "desktop-file-validate warns: $(cat "$work/validate.log")"
    for line in 'Name=Tarvex' 'Exec=tarvex %f' 'Icon=tarvex' 'Type=Application'; do
        grep -qx -- "$line" "$entry" || fail "$entry lacks the line $line"
    done
    grep -qE '^MimeType=(.*;)?application/dicom;' "$entry" || fail "$entry does not take application/dicom"
    xmllint --noout "$source/packaging/tarvex.svg" || fail "the icon is no well-formed SVG"

    mime="$prefix/share/mime/packages/tarvex.xml"
    xmllint --noout --relaxng "$source/packaging/tests/mime-info.rng" "$mime" 2>"$work/rng.log" ||
        fail "the MIME package is invalid: $(cat "$work/rng.log")"
    XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$prefix/share" \
        update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 ||
        fail "update-mime-database: $(cat "$work/mime.log")"
    [ -s "$work/mime.log" ] && fail "update-mime-database complains: $(cat "$work/mime.log")"
    # Recognised by its content alone, by its name alone, and a plain text file is not DICOM.
    mkdir -p "$work/files"
    cp "$sample" "$work/files/report"
    echo "not a DICOM file" >"$work/files/notes.dcm"
    echo "not a DICOM file" >"$work/files/notes"
    [ "$(content_type "$work/files/report")" = application/dicom ] ||
        fail "a DICOM file without .dcm is $(content_type "$work/files/report")"
    [ "$(content_type "$work/files/notes.dcm")" = application/dicom ] ||
        fail "a .dcm file is $(content_type "$work/files/notes.dcm")"
    [ "$(content_type "$work/files/notes")" != application/dicom ] ||
        fail "a text file is taken for DICOM"

    # Made the default for DICOM files as the README says, the entry is what the desktop opens.
    if [ -n "$viewer_built" ]; then
        XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$prefix/share" \
            update-desktop-database "$prefix/share/applications" ||
            fail "update-desktop-database failed"
        PATH="$bin:$PATH" XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$prefix/share" \
            xdg-mime default tarvex.desktop application/dicom || fail "xdg-mime default failed"
        PATH="$bin:$PATH" XDG_DATA_HOME="$work/no-data" XDG_DATA_DIRS="$prefix/share" \
            gio mime application/dicom >"$work/default.txt" 2>&1
        grep -q 'Default application for .application/dicom.: tarvex.desktop' "$work/default.txt" ||
            fail "the desktop does not open DICOM files with Tarvex: $(cat "$work/default.txt")"
    fi

    check_manual tarvex-convert
    if [ -n "$viewer_built" ]; then
        check_manual tarvex
    fi
    ;;

convert)
    out="$work/out"
    "$bin/tarvex-convert" -q --xml --html -o "$out" "$sample" 2>"$work/stderr" ||
        fail "the installed tarvex-convert failed: $(cat "$work/stderr")"
    name=$(basename "$sample")
    # The dictionary names the elements, the stylesheet makes the page.
    contains "$out/$name.xml" "<Media_Storage_SOP_Class_UID_00020002>"
    contains "$out/$name.html" "Imaging Measurement Report" "PD-1-Lung-00018" \
        "Media Storage SOP Class UID" "Long Axis"

    ini="$HOME/.config/tarvex/tarvex.Ini"
    [ -f "$ini" ] || fail "no per-user settings file $ini after the first start"
    contains "$ini" "DataBaseFileName=$data/dicom-dictionary.txt" "XMLFileName=$data/SRParser.xsl"
    for ini_beside in "$bin"/*.Ini; do
        [ -e "$ini_beside" ] && fail "a settings file was made beside the program: $ini_beside"
    done

    # The per-user file is the one read: a dictionary named there is used.
    sed -i "s|^DataBaseFileName=.*|DataBaseFileName=$work/chosen-dictionary.txt|" "$ini"
    "$bin/tarvex-convert" -q -o "$out" "$sample" 2>"$work/stderr" &&
        fail "a missing dictionary named in $ini went unnoticed"
    contains "$work/stderr" "$work/chosen-dictionary.txt"

    # XDG_CONFIG_HOME is honoured.
    XDG_CONFIG_HOME="$work/config" "$bin/tarvex-convert" -q -o "$out" "$sample" 2>"$work/stderr" ||
        fail "tarvex-convert with XDG_CONFIG_HOME failed: $(cat "$work/stderr")"
    contains "$work/config/tarvex/tarvex.Ini" "XMLFileName=$data/SRParser.xsl"

    # A settings file beside the program (a portable copy) wins over the per-user one.
    printf '[General]\nDataBaseFileName=./portable-dictionary.txt\n' >"$bin/tarvex-convert.Ini"
    "$bin/tarvex-convert" -q -o "$out" "$sample" 2>"$work/stderr" &&
        fail "the settings file beside the program was not read"
    contains "$work/stderr" "$bin/portable-dictionary.txt"
    ;;

viewer)
    need pdftotext poppler-utils
    export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
    [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
    # A sanitizer build's viewer gets the relaxations the window's own tests give it (findings
    # inside the browser engine); a plain build ignores them.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}new_delete_type_mismatch=0"
    suppressions="$source/app/ui/tests/lsan.supp"
    if [ -f "$suppressions" ]; then
        export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0"
    fi
    timeout 300 "$bin/tarvex" --pdf "$work/report.pdf" "$sample" >"$work/viewer.log" 2>&1 ||
        fail "the installed tarvex did not save the PDF: $(grep '^tarvex:' "$work/viewer.log")"
    pdftotext "$work/report.pdf" "$work/report.txt" || fail "pdftotext cannot read the PDF"
    contains "$work/report.txt" "Imaging Measurement Report" "PD-1-Lung-00018" "Long Axis"
    contains "$XDG_CONFIG_HOME/tarvex/tarvex.Ini" "XMLFileName=$data/SRParser.xsl"
    ;;

*)
    fail "unknown part $part"
    ;;
esac
echo "PASS: install $part"
