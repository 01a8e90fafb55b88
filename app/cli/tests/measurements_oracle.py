#!/usr/bin/python3
"""Checks tarvex-convert --measurements against a pydicom walk of the corpus SRs.

Usage: /usr/bin/python3 measurements_oracle.py TARVEX_CONVERT SHARED_DIR

Makes the table of corpus/sr (dose reports, TID 1500 measurement reports and
the rest) with -j 1 and with -j 2, and checks:
- both tables are the same bytes;
- per file, the rows are the NUM content items pydicom finds by walking the
  Content Sequence, in document order: the same count, position, concept name
  meaning, numeric value text, unit code value and unit meaning;
- the table is RFC 4180 CSV with the header, and no cell a spreadsheet would
  read as a formula (a cell beginning with = + - @ is a number or starts with
  an apostrophe).
Exit status: 0 all equal, 1 differences, 77 no corpus (skipped).
"""
import csv
import io
import os
import re
import subprocess
import sys
import tempfile
import warnings

import pydicom

NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")


def text(value):
    """A DS value as written in the file."""
    if isinstance(value, pydicom.multival.MultiValue):
        return "\\".join(text(v) for v in value)
    if value is None:
        return ""
    original = getattr(value, "original_string", None)
    return (original if original is not None else str(value)).strip()


def first(item, keyword):
    seq = item.get(keyword)
    return seq[0] if seq else None


def num_items(ds):
    """(position, meaning, value, unit code, unit meaning) of every NUM item."""
    found = []

    def walk(item, position):
        if item.get("ValueType") == "NUM":
            name = first(item, "ConceptNameCodeSequence")
            measured = first(item, "MeasuredValueSequence")
            unit = first(measured, "MeasurementUnitsCodeSequence") if measured else None
            found.append((
                position,
                str(name.get("CodeMeaning", "")) if name else "",
                text(measured.NumericValue) if measured and "NumericValue" in measured else "",
                str(unit.get("CodeValue", "")) if unit else "",
                str(unit.get("CodeMeaning", "")) if unit else "",
            ))
        for i, child in enumerate(item.get("ContentSequence", [])):
            walk(child, f"{position}.{i + 1}")

    if "ContentSequence" in ds:
        walk(ds, "1")
    return found


def make_table(convert, folder, out, jobs):
    run = subprocess.run([convert, "-q", "-j", str(jobs), "--measurements", out, folder],
                         capture_output=True, text=True, errors="replace")
    return run.returncode, run.stderr


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    convert, shared = sys.argv[1], sys.argv[2]
    folder = os.path.join(shared, "corpus", "sr")
    if not os.path.isdir(shared):
        print(f"SKIP: no shared folder at {shared}")
        return 77
    if not os.path.isdir(folder):
        print(f"FAIL: no corpus/sr in {shared}")
        return 1
    warnings.simplefilter("ignore")
    problems = []
    with tempfile.TemporaryDirectory(prefix="tarvex-measurements-oracle-") as out:
        one, two = os.path.join(out, "j1.csv"), os.path.join(out, "j2.csv")
        status, stderr = make_table(convert, folder, one, 1)
        if status != 0:
            problems.append(f"-j 1 exit status {status}: {stderr.strip()}")
        status, stderr = make_table(convert, folder, two, 2)
        if status != 0:
            problems.append(f"-j 2 exit status {status}: {stderr.strip()}")
        with open(one, "rb") as f:
            table = f.read()
        with open(two, "rb") as f:
            if f.read() != table:
                problems.append("the tables of -j 1 and -j 2 differ")
    if not table.endswith(b"\r\n") or b"\n" in table.replace(b"\r\n", b""):
        problems.append("rows do not all end in CRLF (or a bare LF stands outside quotes)")
    rows = list(csv.reader(io.StringIO(table.decode("utf-8"), newline="")))
    header, rows = rows[0], rows[1:]
    for r in rows:
        if len(r) != len(header):
            problems.append(f"row of {len(r)} cells, the header has {len(header)}: {r[:3]}")
        for cell in r:
            if cell[:1] in ("=", "+", "-", "@", "\t", "\r") and not NUMBER.match(cell):
                problems.append(f"cell {cell!r} would be read as a formula")
    col = {name: i for i, name in enumerate(header)}
    ours = {}
    for r in rows:
        ours.setdefault(r[col["file"]], []).append((
            r[col["position"]], r[col["concept_meaning"]], r[col["value"]],
            r[col["unit_code"]], r[col["unit_meaning"]]))
    total = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        try:
            ds = pydicom.dcmread(path, force=True)
            expected = num_items(ds)
        except Exception as e:  # noqa: BLE001
            problems.append(f"{name}: pydicom cannot walk it: {e}")
            continue
        got = ours.get(path, [])
        total += len(expected)
        if len(got) != len(expected):
            problems.append(f"{name}: {len(got)} rows, pydicom finds {len(expected)} NUM items")
        for g, e in zip(got, expected):
            if g != e:
                problems.append(f"{name}: row {g}, pydicom has {e}")
                break
    for p in problems[:50]:
        print(p)
    print(f"{len(rows)} rows, {total} NUM items found by pydicom {pydicom.__version__} "
          f"in {len(os.listdir(folder))} files, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
