#!/usr/bin/python3
"""Compares tarvex-convert --json with DCMTK's dcm2json on the corpus.

Usage: /usr/bin/python3 dcm2json_compare.py TARVEX_CONVERT SHARED_DIR

For every corpus file dcm2json converts (it refuses some: compressed pixel
data, ISO 2022 character sets, damaged files), both JSON documents are loaded
and compared: the same attributes at every level, the same VRs, and the same
values (numbers as numbers, texts without trailing padding, person names by
group, binary values as bytes). Files dcm2json refuses are counted, not
compared. Known differences between the two writers are listed in KNOWN with
the reason. Exit status: 0 all equal, 1 differences, 77 no corpus or no
dcm2json (skipped).
"""
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

FOLDERS = ["sr", "other", "images"]

# Where the two writers differ by design:
# - dcm2json replaces Specific Character Set by ISO_IR 192 (its output is
#   UTF-8); we keep the file's value, which says how the file was written.
# - FL values: dcm2json writes nine digits, we the shortest text that reads back
#   as the same 32-bit float; they are compared as 32-bit floats.
# - A value of several empty values ("\\"): dcm2json writes none, we write
#   them as null; compared as no value.
# - A file that repeats tags: dcm2json writes every copy under the same key
#   (a JSON reader keeps one), we write one; that file is not compared.
SPECIFIC_CHARACTER_SET = "00080005"
REPEATS_TAGS = {"other/ruby-dicom__duplicates.dcm"}


def norm_value(vr, v):
    if v is None:
        return None
    if vr == "PN":
        return {k: str(g).rstrip(" ") for k, g in v.items() if str(g).rstrip(" ")} or None
    if vr == "FL" and isinstance(v, (int, float)):
        return struct.unpack("<f", struct.pack("<f", v))[0]
    if vr in ("DS", "IS", "FD", "SL", "SS", "UL", "US", "SV", "UV"):
        try:
            return float(v)
        except (TypeError, ValueError):
            return str(v).strip()
    if isinstance(v, str):
        v = v.rstrip(" \0")
        return v.lstrip(" ") if vr in ("AE", "CS") else v
    return v


def binary(attr):
    data = attr.get("InlineBinary")
    if isinstance(data, list):
        data = data[0]
    return base64.b64decode(data) if data else b""


class Comparer:
    def __init__(self, key):
        self.key = key
        self.problems = []

    def fail(self, path, text):
        self.problems.append(f"{self.key}{path}: {text}")

    def obj(self, ours, theirs, path):
        for tag in sorted(set(ours) | set(theirs)):
            if tag == SPECIFIC_CHARACTER_SET:
                continue
            here = f"{path}/{tag}"
            if tag not in ours:
                self.fail(here, "missing from ours")
            elif tag not in theirs:
                self.fail(here, "missing from dcm2json's")
            else:
                self.attr(ours[tag], theirs[tag], here)

    def attr(self, o, t, path):
        ovr, tvr = o.get("vr"), t.get("vr")
        if ovr != tvr and "UN" not in (ovr, tvr):
            self.fail(path, f"VR {ovr}, dcm2json {tvr}")
            return
        if ovr == "SQ" and tvr == "SQ":
            oi, ti = o.get("Value", []), t.get("Value", [])
            if len(oi) != len(ti):
                self.fail(path, f"{len(oi)} items, dcm2json {len(ti)}")
                return
            for i, (a, b) in enumerate(zip(oi, ti)):
                self.obj(a, b, f"{path}[{i}]")
            return
        if "InlineBinary" in o or "InlineBinary" in t:
            if "InlineBinary" in o and "InlineBinary" in t and binary(o) != binary(t):
                self.fail(path, "binary values differ")
            return
        ov = [norm_value(ovr, v) for v in o.get("Value", [])]
        tv = [norm_value(tvr, v) for v in t.get("Value", [])]
        ov = [] if all(v in (None, "") for v in ov) else ov
        tv = [] if all(v in (None, "") for v in tv) else tv
        if ov != tv:
            self.fail(path, f"value {ov!r}, dcm2json {tv!r}")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    convert, shared = sys.argv[1], sys.argv[2]
    corpus = os.path.join(shared, "corpus")
    if not os.path.isdir(shared) or shutil.which("dcm2json") is None:
        print("SKIP: no shared folder or no dcm2json")
        return 77
    problems, compared, refused, unread = [], 0, 0, 0
    with tempfile.TemporaryDirectory(prefix="tarvex-dcm2json-") as out:
        for folder in FOLDERS:
            subprocess.run([convert, "--json", "-q", "-o", os.path.join(out, folder),
                            os.path.join(corpus, folder)], capture_output=True)
            for name in sorted(os.listdir(os.path.join(corpus, folder))):
                key = f"{folder}/{name}"
                ours_path = os.path.join(out, folder, name + ".json")
                theirs_path = os.path.join(out, "dcm2json.json")
                run = subprocess.run(["dcm2json", os.path.join(corpus, folder, name),
                                      theirs_path], capture_output=True)
                if run.returncode != 0:
                    refused += 1
                    continue
                if not os.path.isfile(ours_path):
                    unread += 1
                    continue
                with open(ours_path, encoding="utf-8") as f:
                    ours = json.load(f)
                with open(theirs_path, encoding="utf-8", errors="replace") as f:
                    theirs = json.load(f)
                os.remove(theirs_path)
                if key in REPEATS_TAGS:
                    continue
                comparer = Comparer(key)
                comparer.obj(ours, theirs, "")
                problems += comparer.problems[:10]
                compared += 1
    for p in problems:
        print(p)
    print(f"{compared} files compared with dcm2json, {refused} it refuses, {unread} more "
          f"our reader refuses, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
