#!/usr/bin/env python3
"""Writes the expected decode of every corpus file, taken from DCMTK's dcmdump.

Run once (and again when the corpus changes); the result is committed as
toolkit/codec/tests/data/corpus_expected.tsv and read by codec_tests:

    python3 toolkit/codec/tests/make_corpus_expectations.py /work/shared/corpus \
        > toolkit/codec/tests/data/corpus_expected.tsv

With --dump FILE it prints the canonical lines of one file instead, to diff against the
dump that codec_tests writes next to itself when a file does not match.

Canonical form, one line per element, items and nesting by depth:
    <depth> <gggg,eeee> <length> <value hash>     an element with a value
    <depth> <gggg,eeee> SQ                         a sequence or encapsulated pixel data
    <depth> ITEM                                   an item (its elements follow at depth + 2)
Group lengths and delimiters are left out (the element list makes group lengths afresh). Within
each level elements are in ascending tag order, as the element list hands them out. The value hash
is FNV-1a 64 of the raw value bytes with trailing NUL and space bytes removed (dcmdump shows
text without its padding), rebuilt from dcmdump's text in the data set's byte order.
"""
import os
import re
import struct
import subprocess
import sys

STRING_VRS = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "LT", "PN", "SH", "ST", "TM",
              "UI", "UT", "UC", "UR"}
NUMBER_FORMATS = {"US": "H", "SS": "h", "UL": "L", "SL": "l", "FL": "f", "FD": "d",
                  "SV": "q", "UV": "Q", "OF": "f", "OD": "d", "OL": "L", "OV": "Q",
                  "up": "L", "xs": "H", "lt": "H"}
# Files DCMTK reads only when told how: the options that make it read them.
DCMDUMP_OPTIONS = {
    "other/dcm4che__no_preamble_dicm_in_data.dcm": ["-f", "-te"],
}
LINE = re.compile(r"^(?P<indent> *)\((?P<tag>[0-9a-f]{4},[0-9a-f]{4})\) (?P<vr>\S\S) (?P<rest>.*)$")
TAIL = re.compile(r"#\s*(?P<len>u/l|\d+),\s*\d+ .*$")


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def unquote(text):
    out = bytearray()
    i = 0
    raw = text.encode("latin-1")
    while i < len(raw):
        m = re.match(rb"&#(\d+);", raw[i:])
        if m:
            out.append(int(m.group(1)))
            i += m.end()
            continue
        for ent, ch in ((b"&amp;", b"&"), (b"&lt;", b"<"), (b"&gt;", b">"), (b"&quot;", b'"'),
                        (b"&apos;", b"'")):
            if raw.startswith(ent, i):
                out += ch
                i += len(ent)
                break
        else:
            out.append(raw[i])
            i += 1
    return bytes(out)


def value_bytes(vr, value, big_endian):
    if value.startswith("(no value available)"):
        return b""
    if value.startswith("["):
        return unquote(value[1:value.rindex("]")])
    parts = value.split("\\")
    order = ">" if big_endian else "<"
    if vr in ("OB", "UN", "??", "pi", "ox", "na"):
        return bytes(int(p, 16) for p in parts)
    if vr in ("OW",):
        return b"".join(struct.pack(order + "H", int(p, 16)) for p in parts)
    if vr == "AT":
        out = b""
        for p in parts:
            g, e = p.strip("()").split(",")
            out += struct.pack(order + "HH", int(g, 16), int(e, 16))
        return out
    if vr in NUMBER_FORMATS:
        fmt = NUMBER_FORMATS[vr]
        conv = float if fmt in "fd" else int
        return b"".join(struct.pack(order + fmt, conv(p)) for p in parts)
    return unquote(value)


def parse(path, options=()):
    """The canonical lines of one file, or None when dcmdump rejects it."""
    run = subprocess.run(["dcmdump", "-q", "+L", "+M", "-Un", "+Qn", *options, path],
                         capture_output=True)
    if run.returncode != 0:
        return None
    text = run.stdout.decode("latin-1")
    big_endian = False
    root = []           # [(tag, line, children)] nested as dcmdump indents them
    stack = [(-1, root)]
    for line in text.splitlines():
        if line.startswith("# Used TransferSyntax:"):
            big_endian = "Big Endian" in line
            continue
        m = LINE.match(line)
        if not m:
            continue
        depth = len(m.group("indent")) // 2
        tag, vr, rest = m.group("tag"), m.group("vr"), m.group("rest")
        tail = TAIL.search(rest)
        length = tail.group("len")
        value = rest[:tail.start()].rstrip()
        while stack[-1][0] >= depth:
            stack.pop()
        siblings = stack[-1][1]
        if tag in ("fffe,e00d", "fffe,e0dd"):
            continue
        if tag == "fffe,e000":
            children = []
            if vr == "pi":  # one fragment of encapsulated pixel data
                raw = value_bytes("pi", value, big_endian) if length != "0" else b""
                children.append(("fffe,e000", "%d fffe,e000 %s %s" % (
                    depth + 1, length, fnv1a64(raw.rstrip(b"\x00 "))), []))
            siblings.append((tag, "%d ITEM" % depth, children))
            stack.append((depth, children))
            continue
        if tag.endswith(",0000"):
            continue
        if vr == "SQ" or "PixelSequence" in value or value.startswith("(Sequence"):
            children = []
            siblings.append((tag, "%d %s SQ" % (depth, tag), children))
            stack.append((depth, children))
            continue
        if length == "u/l":
            length = "0"
        raw = value_bytes(vr, value, big_endian and not tag.startswith("0002"))
        siblings.append((tag, "%d %s %s %s" % (depth, tag, length,
                                               fnv1a64(raw.rstrip(b"\x00 "))), []))
    out = []

    def emit(nodes):
        ordered = nodes if nodes and nodes[0][0] == "fffe,e000" else sorted(
            nodes, key=lambda n: n[0])
        for _, line, children in ordered:
            out.append(line)
            emit(children)
    emit(root)
    return out


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--dump":
        rel = "/".join(sys.argv[2].split("/")[-2:])
        lines = parse(sys.argv[2], DCMDUMP_OPTIONS.get(rel, []))
        print("\n".join(lines) if lines is not None else "rejected")
        return
    corpus = sys.argv[1]
    print("# file\tdcmtk\telements\tdump_hash (generated by make_corpus_expectations.py)")
    for sub in ("sr", "other"):
        for name in sorted(os.listdir(os.path.join(corpus, sub))):
            rel = sub + "/" + name
            options = DCMDUMP_OPTIONS.get(rel, [])
            lines = parse(os.path.join(corpus, rel), options)
            how = "read" + ("(%s)" % " ".join(options) if options else "")
            if lines is None:
                print("%s\trejected\t-\t-" % rel)
            else:
                blob = ("\n".join(lines) + "\n").encode()
                print("%s\t%s\t%d\t%s" % (rel, how, len(lines), fnv1a64(blob)))


if __name__ == "__main__":
    main()
