#!/usr/bin/python3
"""A second reader for the file-writer test: pydicom reads every written file,
touching every value, and compares the values with its reading of the file the
list came from.

Input (argument 1): lines "ORIGINAL<TAB>WRITTEN". Output: one line per problem,
"WRITTEN: what"; nothing when all is well. Exit status 0 either way, 2 when
pydicom is missing.

Values are compared where both files give an element the same VR (a file in
implicit VR leaves private and ambiguous VRs to pydicom's own choice; the
C++ side compares those bytes). Binary values of words are compared in
little-endian order, so that files of either byte order compare.
"""
import sys
import warnings

try:
    import pydicom
except ImportError:
    sys.exit(2)

# A UN value keeps its bytes: pydicom would otherwise read a UN value of a
# tag it knows in the file's byte order, where UN bytes are always little
# endian.
pydicom.config.replace_un_with_known_vr = False

DIRECTORY_OFFSETS = {0x00041200, 0x00041202, 0x00041400, 0x00041420}
WORD_UNITS = {"OW": 2, "OF": 4, "OL": 4, "OD": 8, "OV": 8}


def little_endian(value, vr, little):
    if little or vr not in WORD_UNITS or not isinstance(value, bytes):
        return value
    unit = WORD_UNITS[vr]
    if len(value) % unit:
        return value
    return b"".join(value[i:i + unit][::-1] for i in range(0, len(value), unit))


def values(ds, little, path=""):
    """(path, tag) -> (VR, value) for every element, items included."""
    out = {}
    for elem in ds:
        if elem.tag.group == 0x0002 or elem.tag.element == 0x0000 or elem.tag in DIRECTORY_OFFSETS:
            # The meta group and group lengths are the writer's own; directory
            # offsets name records wherever the file puts them (pydicom follows
            # them when it reads a DICOMDIR).
            continue
        key = "%s(%04X,%04X)" % (path, elem.tag.group, elem.tag.element)
        if elem.VR == "SQ":
            out[key] = ("SQ", len(elem.value))
            for index, item in enumerate(elem.value):
                out.update(values(item, little, "%s[%d]/" % (key, index)))
            continue
        value = elem.value  # converts the raw value: this is where a reader fails
        if isinstance(value, pydicom.multival.MultiValue):
            value = list(value)
        out[key] = (elem.VR, little_endian(value, elem.VR, little))
    return out


def same(before, after):
    """Equal values; a byte value may have gained its pad byte."""
    if isinstance(before, bytes) and isinstance(after, bytes) and len(after) == len(before) + 1:
        return after[:-1] == before and after[-1:] in (b"\0", b" ")
    return before == after


def read(path):
    """The values of a file and the warnings pydicom gave while reading them."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        ds = pydicom.dcmread(path, force=True)
        found = values(ds, ds.is_little_endian)
    return found, {str(warning.message) for warning in caught}


# Warnings that are no fault of the writer: in implicit VR a private tag has
# no VR, and pydicom says so; values that break their VR's rules came so in
# the original (pydicom may not have read that far into it).
ACCEPTED = ("Unknown DICOM tag", "Invalid value for VR", "The value length")


def main():
    for line in open(sys.argv[1], encoding="utf-8"):
        original, written = line.rstrip("\n").split("\t")
        label = "%s written as %s" % (original, written)
        try:
            after, complaints = read(written)
        except Exception as error:  # any failure to read our file is a problem
            print("%s: pydicom cannot read it: %s %s" % (label, type(error).__name__, error))
            continue
        try:
            before, known = read(original)
        except Exception:
            before, known = {}, set()  # the original is beyond pydicom: nothing to compare
        # Warnings about the values themselves come with the original.
        problems = ["pydicom warns: " + c for c in sorted(complaints - known)
                    if not c.startswith(ACCEPTED)]
        for key, (vr, value) in before.items():
            if key in after and after[key][0] == vr and not same(value, after[key][1]):
                problems.append("%s %s was %.60r, now %.60r" % (key, vr, value, after[key][1]))
        for problem in problems[:5]:
            print("%s: %s" % (label, problem))


main()
