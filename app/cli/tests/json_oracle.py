#!/usr/bin/python3
"""Checks tarvex-convert --json against pydicom on every corpus file.

Usage: /usr/bin/python3 json_oracle.py TARVEX_CONVERT SHARED_DIR [--bulk-data]

Converts the corpus folders (sr, other, images) in one run, then for every file
compares pydicom's Dataset.from_json of our output with pydicom.dcmread of the
file: the same tags at every level, the same VRs, the same values after text
decoding (trailing padding aside), binary values as the same bytes (put in
little-endian order for a big-endian file, since the JSON holds them so).
With --bulk-data the run writes long binary values to files and the check
reads them back through the BulkDataURIs.

Files our reader refuses are listed in EXPECTED_READ_FAILURES with the reason;
any other failure, and any of those that starts to convert, fails the check.
Exit status: 0 all equal, 1 differences, 77 no corpus (skipped).
"""
import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import warnings

import pydicom
from pydicom.dataset import Dataset

FOLDERS = ["sr", "other", "images"]

# Files the toolkit does not read today (what it says), and the manifest.
EXPECTED_READ_FAILURES = {
    "images/MANIFEST.tsv": "not DICOM",
    "other/dcm4che__3gb-bulk-data-truncated.dcm": "ends inside a value",
    "other/fo-dicom__GH179B.dcm": "ends inside a value",
    "other/fo-dicom__GH626.dcm": "ends inside a value",
    "other/pydicom-data__emri_small_jpeg_2k_lossless_too_short.dcm": "ends inside a value",
}

# Files pydicom itself cannot read: there is nothing to compare with.
PYDICOM_REFUSES = {
    "other/fo-dicom__GH177_D_CLUNIE_CT1_IVRLE_BigEndian_undefined_length.dcm",
}

# Values pydicom 2.3.1 reads wrongly, with what the file holds: the GB 2312
# escapes (ESC $ ) A) left in the decoded name, and a trial-era CS value that
# pydicom's dictionary (SQ) makes it parse as items (dcm4che's own test expects
# the text NAMED TYPE).
PYDICOM_MISREADS = {
    ("other/fo-dicom__charset_chrGB2312.dcm", "00100010"): "Zhang^XiaoDong=\u5f20^\u5c0f\u4e1c",
    ("sr/dcm4che__Tag-0040-A170-VR-CS.dcm", "0040A170"): b"NAMED TYPE",
}

# A file that repeats tags (in the data set and in items): the JSON holds one
# copy per key, and which copy is not yet the file's last, which pydicom keeps
# (the data set view lists equal tags in no fixed order). The repeated tags are
# compared for presence and VR only.
REPEATED_TAGS = {
    "other/ruby-dicom__duplicates.dcm": {"00100010", "00200052", "00081150", "30060026"},
}

# Files pydicom's preamble detection misreads ("DICM" at offset 128 of a data
# set without preamble): read as an explicit VR little endian data set instead.
PYDICOM_READ_AS_DATA_SET = {"other/dcm4che__no_preamble_dicm_in_data.dcm"}

TEXT_VRS = {"AE", "AS", "CS", "DA", "DT", "LO", "LT", "SH", "ST", "TM", "UC", "UI", "UR", "UT"}
LEADING_PAD = {"AE", "CS", "DS", "IS"}
BYTES_VRS = {"OB", "OD", "OF", "OL", "OV", "OW", "UN", "OB or OW", "US or OW"}
SWAP_UNIT = {"OW": 2, "OF": 4, "OL": 4, "OD": 8, "OV": 8}


def as_list(value):
    if value is None:
        return []
    if isinstance(value, (list, tuple, pydicom.multival.MultiValue)):
        return list(value)
    return [value]


def norm_text(vr, v):
    s = "" if v is None else str(v)
    s = s.rstrip(" \0")
    return s.lstrip(" \0") if vr in LEADING_PAD else s


def norm_pn(v):
    groups = ("" if v is None else str(v)).rstrip(" \0").split("=")
    groups = [g.rstrip(" ^") for g in groups]
    while groups and groups[-1] == "":
        groups.pop()
    return "=".join(groups)


def tag_of(path):
    return path.rsplit("/", 1)[-1]


def to_little_endian(data, vr, big_endian):
    unit = SWAP_UNIT.get(vr, 1)
    if not big_endian or unit == 1:
        return data
    whole = len(data) - len(data) % unit
    out = bytearray()
    for i in range(0, whole, unit):
        out += data[i:i + unit][::-1]
    return bytes(out) + data[whole:]


def float32_bits(x):
    return struct.pack("<f", x) if x == x else b"nan"


def hide_numeric_strings(item, path, hidden):
    """DS and IS values that are no numbers are strings in our JSON, which
    pydicom's from_json cannot take: they load as LO, and their paths are kept
    so the comparison reads them as text."""
    for tag, attr in item.items():
        here = f"{path}/{tag}"
        if attr.get("vr") == "SQ":
            for i, sub in enumerate(attr.get("Value", [])):
                hide_numeric_strings(sub, f"{here}[{i}]", hidden)
        elif attr.get("vr") in ("DS", "IS") and any(
                isinstance(v, str) for v in attr.get("Value", [])):
            attr["vr"] = "LO"
            hidden.add(here)


class Comparer:
    def __init__(self, key, big_endian, hidden):
        self.key = key
        self.big_endian = big_endian
        self.hidden = hidden
        self.problems = []

    def fail(self, path, text):
        self.problems.append(f"{path}: {text}")

    def data_set(self, ref, raw, ours, path):
        ref_tags = {int(e.tag) for e in ref if e.tag.element != 0 and e.tag.group != 0x0002}
        our_tags = {int(e.tag) for e in ours}
        for tag in sorted(ref_tags - our_tags):
            self.fail(path, f"({tag:08X}) missing from the JSON")
        for tag in sorted(our_tags - ref_tags):
            self.fail(path, f"({tag:08X}) in the JSON but not in the file")
        for tag in sorted(ref_tags & our_tags):
            self.element(ref[tag], raw.get_item(tag), ours[tag], f"{path}/{tag:08X}")

    def element(self, r, raw, o, path):
        misread = PYDICOM_MISREADS.get((self.key, tag_of(path)))
        if misread is not None:
            got = o.value if isinstance(misread, bytes) else norm_pn(o.value)
            if got != misread:
                self.fail(path, f"value {got!r}, the file has {misread!r}")
            return
        if tag_of(path) in REPEATED_TAGS.get(self.key, ()):
            if r.VR != o.VR:
                self.fail(path, f"VR {o.VR}, the file has {r.VR}")
            return
        if path in self.hidden:
            got = [str(v).strip() for v in as_list(o.value)]
            want = [str(v).strip() for v in as_list(r.value)]
            if got != want:
                self.fail(path, f"text {got!r}, the file has {want!r}")
            return
        if o.VR in BYTES_VRS:
            # Our UN (or OB for encapsulated data) holds the value bytes as the file
            # has them; pydicom may have given the element a VR from its dictionary.
            raw_bytes = raw.value if isinstance(raw.value, bytes) else r.value
            if not isinstance(raw_bytes, bytes) and r.VR in TEXT_VRS | {"PN"}:
                # pydicom decoded the text already (a character set it needed, an
                # element inside an item): compare our bytes read as text.
                got = (o.value or b"").decode("latin-1").rstrip(" \0")
                want = "\\".join(str(v) for v in as_list(r.value)).rstrip(" \0")
                if got != want:
                    self.fail(path, f"UN text {got!r}, the file has {want!r}")
                return
            if not isinstance(raw_bytes, bytes):
                self.fail(path, f"no bytes to compare for VR {o.VR} (file: {r.VR})")
                return
            vr = r.VR if r.VR in SWAP_UNIT else o.VR
            expected = to_little_endian(raw_bytes, vr, self.big_endian)
            got = o.value if o.value is not None else b""
            if expected != got:
                self.fail(path, f"bytes differ ({len(got)} in the JSON, {len(expected)} in the file)")
            return
        if o.VR == "SQ" or r.VR == "SQ":
            if o.VR != "SQ" or r.VR != "SQ":
                self.fail(path, f"VR {o.VR} for a {r.VR}")
                return
            if len(r.value) != len(o.value):
                self.fail(path, f"{len(o.value)} items, the file has {len(r.value)}")
                return
            raw_items = raw.value if isinstance(raw.value, (list, pydicom.sequence.Sequence)) \
                else r.value
            for i, (ri, rawi, oi) in enumerate(zip(r.value, raw_items, o.value)):
                self.data_set(ri, rawi, oi, f"{path}[{i}]")
            return
        if r.VR != o.VR and not (r.VR in ("US or SS", "US or SS or OW") and o.VR in ("US", "SS")):
            self.fail(path, f"VR {o.VR}, the file has {r.VR}")
            return
        rv, ov = as_list(r.value), as_list(o.value)
        if o.VR == "PN":
            rv, ov = [norm_pn(v) for v in rv], [norm_pn(v) for v in ov]
        elif o.VR in TEXT_VRS:
            rv, ov = [norm_text(o.VR, v) for v in rv], [norm_text(o.VR, v) for v in ov]
            rv = [] if rv == [""] else rv
            ov = [] if ov == [""] else ov
        elif o.VR == "DS":
            rv = [None if str(v).strip() == "" else float(v) for v in rv]
            ov = [None if v in ("", None) else float(v) for v in ov]
        elif o.VR == "IS":
            rv = [None if str(v).strip() == "" else int(v) for v in rv]
            ov = [None if v in ("", None) else int(v) for v in ov]
        elif o.VR == "FL":
            rv, ov = [float32_bits(v) for v in rv], [float32_bits(float(v)) for v in ov]
        elif o.VR == "FD":
            rv = [repr(float(v)) for v in rv]
            ov = [repr(float(v)) for v in ov]
        elif o.VR == "AT":
            rv, ov = [int(v) for v in rv], [int(v) for v in ov]
        else:
            rv, ov = [int(v) for v in rv], [int(v) for v in ov]
        if rv != ov:
            self.fail(path, f"value {ov!r}, the file has {rv!r}")


def read_reference(path, key):
    if key in PYDICOM_READ_AS_DATA_SET:
        with open(path, "rb") as f:
            return pydicom.filereader.read_dataset(f, is_implicit_VR=False,
                                                   is_little_endian=True)
    return pydicom.dcmread(path, force=True)


def bulk_reader(json_path):
    folder = os.path.dirname(json_path)

    def read(tag, vr, uri):
        path = os.path.join(folder, urllib.parse.unquote(uri))
        with open(path, "rb") as f:
            return f.read()
    return read


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    convert, shared = sys.argv[1], sys.argv[2]
    bulk = "--bulk-data" in sys.argv[3:]
    corpus = os.path.join(shared, "corpus")
    if not os.path.isdir(shared):
        print(f"SKIP: no shared folder at {shared}")
        return 77
    missing = [f for f in FOLDERS if not os.path.isdir(os.path.join(corpus, f))]
    if missing:
        print(f"FAIL: corpus folders missing: {missing}")
        return 1
    warnings.simplefilter("ignore")
    with tempfile.TemporaryDirectory(prefix="tarvex-json-oracle-") as out:
        failures = {}
        for folder in FOLDERS:
            args = [convert, "--json", "-q", "-j", "2", "-o", os.path.join(out, folder)]
            if bulk:
                args += ["--bulk-data", os.path.join(out, "bulk", folder)]
            run = subprocess.run(args + [os.path.join(corpus, folder)],
                                 capture_output=True, text=True, errors="replace")
            for line in run.stderr.splitlines():
                prefix = os.path.join(corpus, folder) + "/"
                if line.startswith(prefix) and ": " in line:
                    name, message = line[len(prefix):].split(": ", 1)
                    failures[f"{folder}/{name}"] = message
        problems = []
        for name in sorted(set(failures) ^ set(EXPECTED_READ_FAILURES)):
            if name in failures:
                problems.append(f"{name}: not converted: {failures[name]}")
            else:
                problems.append(f"{name}: converted, but listed as a file the reader refuses")
        checked = 0
        for folder in FOLDERS:
            for name in sorted(os.listdir(os.path.join(corpus, folder))):
                key = f"{folder}/{name}"
                if key in failures:
                    continue
                json_path = os.path.join(out, folder, name + ".json")
                if not os.path.isfile(json_path):
                    problems.append(f"{key}: no JSON written")
                    continue
                try:
                    with open(json_path, encoding="utf-8") as f:
                        doc = json.load(f)
                    # UN stays UN: its bytes are compared with the file's as they stand.
                    pydicom.config.replace_un_with_known_vr = False
                    hidden = set()
                    hide_numeric_strings(doc, key, hidden)
                    ours = Dataset.from_json(doc, bulk_data_uri_handler=bulk_reader(json_path))
                    pydicom.config.replace_un_with_known_vr = True
                except Exception as e:  # noqa: BLE001 (any refusal is a finding)
                    problems.append(f"{key}: pydicom cannot load the JSON: {e}")
                    continue
                path = os.path.join(corpus, folder, name)
                try:
                    ref, raw = read_reference(path, key), read_reference(path, key)
                except Exception as e:  # noqa: BLE001
                    if key not in PYDICOM_REFUSES:
                        problems.append(f"{key}: pydicom cannot read the file: {e}")
                    continue
                if key in PYDICOM_REFUSES:
                    problems.append(f"{key}: pydicom reads it now: take it off PYDICOM_REFUSES")
                meta = getattr(ref, "file_meta", None)
                big = bool(meta is not None and
                           meta.get("TransferSyntaxUID") == pydicom.uid.ExplicitVRBigEndian)
                comparer = Comparer(key, big, hidden)
                comparer.data_set(ref, raw, ours, key)
                problems += comparer.problems[:20]
                if len(comparer.problems) > 20:
                    problems.append(f"{key}: ... {len(comparer.problems) - 20} more")
                checked += 1
    for p in problems:
        print(p)
    print(f"{checked} files compared with pydicom {pydicom.__version__}"
          f"{' (bulk data in files)' if bulk else ''}, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
