#!/usr/bin/env python3
"""Writes the small files that both DCMTK's dcmdump and pydicom read, though they bend the
rules, into toolkit/codec/tests/data/peers/ (one file per case, named after it), and checks that
both peers read each one (when they are installed). Run once; the files are committed:

    python3 toolkit/codec/tests/make_peer_fixtures.py toolkit/codec/tests/data/peers

The files are made byte by byte here, so the generator needs neither peer.
"""
import os
import struct
import subprocess
import sys

EXPLICIT_LE = b"1.2.840.10008.1.2.1\0"
IMPLICIT_LE = b"1.2.840.10008.1.2\0"
SR_STORAGE = b"1.2.840.10008.5.1.4.1.1.88.11\0"   # Basic Text SR
INSTANCE = b"2.25.1234567890123456789\0"
LONG_FORM = {b"OB", b"OD", b"OF", b"OL", b"OV", b"OW", b"SQ", b"SV", b"UC", b"UN", b"UR",
             b"UT", b"UV"}


def pad(value, vr):
    if len(value) % 2:
        value += b"\0" if vr in (b"UI", b"OB", b"UN") else b" "
    return value


def explicit(group, element, vr, value, big=False):
    e = ">" if big else "<"
    value = pad(value, vr)
    if vr in LONG_FORM:
        return struct.pack(e + "HH2sHI", group, element, vr, 0, len(value)) + value
    return struct.pack(e + "HH2sH", group, element, vr, len(value)) + value


def implicit(group, element, value, vr=b"LO"):
    value = pad(value, vr)
    return struct.pack("<HHI", group, element, len(value)) + value


def item(content, length=None):
    return struct.pack("<HHI", 0xFFFE, 0xE000, len(content) if length is None else length) + content


def meta(transfer_syntax):
    body = explicit(0x0002, 0x0001, b"OB", b"\0\1")
    body += explicit(0x0002, 0x0002, b"UI", SR_STORAGE)
    body += explicit(0x0002, 0x0003, b"UI", INSTANCE)
    if transfer_syntax is not None:
        body += explicit(0x0002, 0x0010, b"UI", transfer_syntax)
    body += explicit(0x0002, 0x0012, b"UI", b"2.25.98765\0")
    return explicit(0x0002, 0x0000, b"UL", struct.pack("<I", len(body))) + body


def preamble():
    return b"\0" * 128 + b"DICM"


def report_implicit():
    return (implicit(0x0008, 0x0016, SR_STORAGE, b"UI") + implicit(0x0008, 0x0018, INSTANCE, b"UI")
            + implicit(0x0008, 0x0060, b"SR", b"CS")
            + implicit(0x0010, 0x0010, b"Doe^Jane", b"PN")
            + implicit(0x0040, 0xA040, b"CONTAINER", b"CS"))


def report_explicit(big=False):
    return (explicit(0x0008, 0x0016, b"UI", SR_STORAGE, big)
            + explicit(0x0008, 0x0018, b"UI", INSTANCE, big)
            + explicit(0x0008, 0x0060, b"CS", b"SR", big)
            + explicit(0x0010, 0x0010, b"PN", b"Doe^Jane", big)
            + explicit(0x0028, 0x0010, b"US", struct.pack(">H" if big else "<H", 512), big)
            + explicit(0x0040, 0xA040, b"CS", b"CONTAINER", big))


def item_overruns_file():
    """A defined-length sequence ends with the file, and its last item declares 4 bytes more
    than the sequence (and the file) hold."""
    first = explicit(0x0040, 0xA010, b"CS", b"CONTAINS") + explicit(0x0040, 0xA040, b"CS", b"TEXT")
    last = explicit(0x0040, 0xA010, b"CS", b"CONTAINS") + explicit(0x0040, 0xA160, b"UT", b"last")
    items = item(first) + item(last, len(last) + 4)
    data = explicit(0x0008, 0x0060, b"CS", b"SR") + explicit(0x0010, 0x0010, b"PN", b"Doe^Jane")
    data += explicit(0x0040, 0xA730, b"SQ", items)
    return preamble() + meta(EXPLICIT_LE) + data


CASES = {
    # Elements of group 0001 between the meta group and the data set, in the data set's syntax.
    "group0001_before_data_set.dcm":
        preamble() + meta(IMPLICIT_LE) + implicit(0x0001, 0x0010, b"GROUP ONE") + report_implicit(),
    # A meta group that names no transfer syntax: the data set (implicit VR) tells its own.
    "meta_without_transfer_syntax.dcm": preamble() + meta(None) + report_implicit(),
    # "DICM" and then the data set in explicit VR big endian, with no meta group at all.
    "explicit_big_endian_without_meta.dcm": preamble() + report_explicit(big=True),
    "item_overruns_file.dcm": item_overruns_file(),
}


def peers_read(path):
    """Problems the installed peers report for a file (empty: both read it)."""
    problems = []
    try:
        run = subprocess.run(["dcmdump", "+E", path], capture_output=True, text=True)
        if "E:" in run.stderr or run.returncode != 0:
            problems.append("dcmdump: " + run.stderr.strip())
    except FileNotFoundError:
        pass
    code = ("import pydicom,sys\nd=pydicom.dcmread(sys.argv[1])\n"
            "print(sum(1 for _ in d.iterall()))")
    try:
        run = subprocess.run(["/usr/bin/python3", "-c", code, path], capture_output=True,
                             text=True)
        if run.returncode != 0:
            problems.append("pydicom: " + run.stderr.strip().splitlines()[-1])
    except FileNotFoundError:
        pass
    return problems


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "data",
                                                               "peers")
    os.makedirs(out, exist_ok=True)
    failed = False
    for name, data in CASES.items():
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(data)
        problems = peers_read(path)
        print("%-40s %5d bytes  %s" % (name, len(data), "; ".join(problems) or "both peers read it"))
        failed |= bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
