#!/usr/bin/python3
"""Writes data/charset_expected.tsv: the texts pydicom decodes from the corpus
files with a Specific Character Set, for the values that hold more than ASCII.

Usage: /usr/bin/python3 make_charset_table.py CORPUS_DIR > data/charset_expected.tsv

Columns: corpus file (relative), element path (tags as %08X, items as [i],
joined by /), the decoded text with \\ n r t escaped. Made once and
committed; the corpus test compares the converter's XML with it.
"""
import csv
import sys
import warnings

import pydicom

TEXT_VRS = {"PN", "LO", "SH", "ST", "LT", "UT"}

# pydicom 2.3.1 leaves the "$)A" of the GB 2312 escape (ESC $ ) A) in the
# text; the value holds ESC $ ) A before each Chinese run, so the escapes
# are not part of the name.
FIXES = {
    ("other/fo-dicom__charset_chrGB2312.dcm", "00100010"):
        "Zhang^XiaoDong=\u5f20^\u5c0f\u4e1c",
}


def esc(s):
    return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def walk(ds, prefix, rows):
    for tag in list(ds.keys()):
        raw = ds.get_item(tag)  # still the undecoded bytes
        raw_bytes = getattr(raw, "value", None)
        elem = ds[tag]
        name = "%08X" % int(tag)
        if elem.VR == "SQ":
            for i, item in enumerate(elem.value):
                walk(item, prefix + name + "[%d]/" % i, rows)
            continue
        if elem.VR not in TEXT_VRS or not isinstance(raw_bytes, (bytes, bytearray)):
            continue
        if not any(b >= 0x80 or b == 0x1B for b in raw_bytes):
            continue
        value = elem.value
        if isinstance(value, (list, pydicom.multival.MultiValue)):
            text = "\\".join(str(v) for v in value)
        else:
            text = str(value)
        rows.append((prefix + name, text.rstrip(" ")))


def main():
    corpus = sys.argv[1]
    files = []
    with open(corpus + "/MANIFEST.tsv", newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["specific_character_set"] or "SCS" in row["file"] \
                    or "charset" in row["file"]:
                files.append(row["file"])
    for name in files:
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                ds = pydicom.dcmread(corpus + "/" + name, force=True)
                rows = []
                walk(ds, "", rows)
        except Exception as e:  # unreadable for pydicom: no rows
            print("skip %s: %s" % (name, e), file=sys.stderr)
            continue
        for path, text in rows:
            text = FIXES.get((name, path), text)
            sys.stdout.write("%s\t%s\t%s\n" % (name, path, esc(text)))


if __name__ == "__main__":
    main()
