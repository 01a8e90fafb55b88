#!/usr/bin/python3
"""The round-trip table: every corpus file read, written with DCM_WriteFile in
each native kind (implicit VR LE, explicit VR LE, explicit VR BE), read again;
then DCMTK's dcmdump and pydicom read every written file. Files whose Pixel
Data are fragments have no native form (the writer refuses with 1101): they
are written in their own syntax instead, the row "own-syntax".

    bench/roundtrip_table.py BUILD_DIR [SHARED_DIR]

BUILD_DIR holds bin/roundtrip_files (a Release build with TARVEX_BUILD_BENCH);
SHARED_DIR defaults to the shared folder beside the source tree. Prints, per
kind: files written, files that read back exact (element by element, values
after byte-order normalisation), the E: and W: lines dcmdump prints for the
written files (and for the originals, the baseline), and the files pydicom
cannot read or reads with other values than the original. With -v it also
lists every file that is not exact or has a complaint.
"""
import collections
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
KINDS = ("implicit-le", "explicit-le", "explicit-be", "own-syntax")


def corpus_files(shared):
    files = []
    for folder in ("sr", "other", "images"):
        root = os.path.join(shared, "corpus", folder)
        for name in sorted(os.listdir(root)):
            path = os.path.join(root, name)
            if os.path.isfile(path) and not name.startswith(("MANIFEST", "README")):
                files.append(path)
    return files


def dcmdump_complaints(path):
    """(E: lines, W: lines) dcmdump prints for a file."""
    run = subprocess.run(["dcmdump", path], capture_output=True, text=True, errors="replace")
    lines = (run.stdout + run.stderr).splitlines()
    return (sum(line.startswith("E: ") for line in lines),
            sum(line.startswith("W: ") for line in lines))


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    verbose = "-v" in sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    build = args[0]
    shared = args[1] if len(args) > 1 else os.path.join(os.path.dirname(SOURCE), "shared")
    tool = os.path.join(build, "bin", "roundtrip_files")
    dictionary = os.path.join(SOURCE, "data", "dicom-dictionary.txt")
    files = corpus_files(shared)

    with tempfile.TemporaryDirectory(prefix="roundtrip-") as work:
        run = subprocess.run([tool, dictionary, work] + files, capture_output=True, text=True,
                             check=True)
        rows = [line.split("\t") for line in run.stdout.splitlines()]
        baseline = {f: dcmdump_complaints(f) for f in files}

        written = collections.Counter()
        exact = collections.Counter()
        errors = collections.Counter()
        warnings = collections.Counter()
        base_errors = collections.Counter()
        base_warnings = collections.Counter()
        complained = collections.Counter()
        read_status = collections.Counter()
        notes = []
        incomplete = []
        refused = collections.Counter()
        pairs = os.path.join(work, "pairs.tsv")
        kind_of = {}
        with open(pairs, "w", encoding="utf-8") as out:
            for original, kind, path, status, wrote, result in rows:
                if kind == KINDS[0]:
                    read_status[status] += 1
                    if status != "0":
                        incomplete.append("%s (read status %s)" % (original, status))
                if wrote != "0":
                    if wrote == "1101" and kind != "own-syntax":
                        refused[kind] += 1
                    if verbose or wrote != "1101":
                        notes.append("%s %s: read %s, write %s" % (original, kind, status, wrote))
                    continue
                written[kind] += 1
                exact[kind] += result == "exact"
                if result != "exact":
                    notes.append("%s %s: %s" % (original, kind, result))
                e, w = dcmdump_complaints(path)
                errors[kind] += e
                warnings[kind] += w
                base_errors[kind] += baseline[original][0]
                base_warnings[kind] += baseline[original][1]
                if e or w:
                    complained[kind] += 1
                    notes.append("%s %s: dcmdump %d E:, %d W: (original %d E:, %d W:)"
                                 % (original, kind, e, w, *baseline[original]))
                out.write("%s\t%s\n" % (original, path))
                kind_of[path] = kind

        compare = subprocess.run(
            ["/usr/bin/python3", os.path.join(SOURCE, "toolkit/codec/tests/pydicom_compare.py"),
             pairs], capture_output=True, text=True)
        if compare.returncode == 2:
            sys.exit("pydicom is not installed (apt-get install python3-pydicom)")
        pydicom_failed = collections.defaultdict(set)
        for line in compare.stdout.splitlines():
            as_at = line.find(" written as ")
            colon = line.find(": ", as_at)
            path = line[as_at + 12:colon]
            if path in kind_of:
                pydicom_failed[kind_of[path]].add(path)
                notes.append(line)

    print("%d corpus files; read statuses: %s" % (
        len(files), ", ".join("%s x%d" % kv for kv in sorted(read_status.items()))))
    for name in incomplete:
        print("  read as incomplete, written as read: " + name)
    print()
    print("| kind | written (refused 1101) | exact on re-read | dcmdump E: lines | dcmdump W: lines "
          "| files with E:/W: | originals' E:/W: lines | pydicom failures |")
    print("|---|---|---|---|---|---|---|---|")
    for kind in KINDS:
        print("| %s | %d (%d) | %d | %d | %d | %d | %d / %d | %d |" % (
            kind, written[kind], refused[kind], exact[kind], errors[kind], warnings[kind], complained[kind],
            base_errors[kind], base_warnings[kind], len(pydicom_failed[kind])))
    if verbose and notes:
        print()
        for note in notes:
            print(note)


main()
