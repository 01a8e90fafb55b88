#!/usr/bin/python3
"""Writes the small SR fixtures of the page tests (run with Debian's python3-pydicom):

  by_reference.dcm  four root sections; items in the third and second sections point by
                    reference at items of the first and fourth, so a run that cut between
                    them could not name the targets.
  running_root.dcm  a root container whose continuity is CONTINUOUS: its items are running
                    text, which the frame cannot leave a place for.
  late_group.dcm    six root sections; the only measurement group sits in the last one, and
                    one deeper than the table looks (level 4) in the first.
  deep_group.dcm    six root sections; a measurement group only at level 4: no table.
  padded_group.dcm  a measurement group whose code value carries trailing spaces.

Usage: /usr/bin/python3 make_fixtures.py OUTDIR
"""
import sys

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRLittleEndian

COMPREHENSIVE_SR = "1.2.840.10008.5.1.4.1.1.88.33"


def code(value, meaning):
    c = Dataset()
    c.CodeValue = value
    c.CodingSchemeDesignator = "99TEST"
    c.CodeMeaning = meaning
    return c


def item(rel, vt, name, **values):
    d = Dataset()
    d.RelationshipType = rel
    d.ValueType = vt
    d.ConceptNameCodeSequence = [code(name.upper()[:8], name)]
    for k, v in values.items():
        setattr(d, k, v)
    return d


def text(name, value, rel="CONTAINS"):
    return item(rel, "TEXT", name, TextValue=value)


def byref(path, rel="INFERRED FROM"):
    d = Dataset()
    d.RelationshipType = rel
    d.ReferencedContentItemIdentifier = path
    return d


def container(name, children, continuity="SEPARATE"):
    c = item("CONTAINS", "CONTAINER", name, ContinuityOfContent=continuity)
    c.ContentSequence = children
    return c


def group(children, value="125007"):
    g = container("Measurement Group", children)
    g.ConceptNameCodeSequence[0].CodeValue = value
    return g


def six_sections(last):
    """An observer and six sections, the first with a group at level 4, the last given."""
    deep = container("Sub", [container("Subsub", [group([text("Finding", "deep")])])])
    return ([item("HAS OBS CONTEXT", "PNAME", "Observer", PersonName="Doe^Jane"),
             container("First", [text("Alpha", "a"), deep])] +
            [container("Section %d" % n, [text("Note", "n%d" % n)]) for n in range(2, 6)] +
            [last])


def document(uid, children, continuity="SEPARATE"):
    ds = Dataset()
    ds.SpecificCharacterSet = "ISO_IR 100"
    ds.SOPClassUID = COMPREHENSIVE_SR
    ds.SOPInstanceUID = uid
    ds.Modality = "SR"
    ds.PatientName = "Fixture^Pages"
    ds.PatientID = "PAGES1"
    ds.ValueType = "CONTAINER"
    ds.ConceptNameCodeSequence = [code("REPORT", "Fixture Report")]
    ds.ContinuityOfContent = continuity
    ds.CompletionFlag = "COMPLETE"
    ds.VerificationFlag = "UNVERIFIED"
    ds.ContentSequence = children
    meta = FileMetaDataset()
    meta.MediaStorageSOPClassUID = COMPREHENSIVE_SR
    meta.MediaStorageSOPInstanceUID = uid
    meta.TransferSyntaxUID = ExplicitVRLittleEndian
    ds.file_meta = meta
    ds.is_little_endian = True
    ds.is_implicit_VR = False
    return ds


def main(out):
    observer = item("HAS OBS CONTEXT", "PNAME", "Observer", PersonName="Doe^Jane")
    sections = [
        container("First", [text("Alpha", "a"), text("Beta", "b")]),
        container("Second", [text("Gamma", "c"), byref([1, 5, 1])]),
        container("Third", [byref([1, 2, 2]), text("Delta", "d")]),
        container("Fourth", [text("Epsilon", "e")]),
        container("Fifth", [text("Zeta", "f"), byref([1, 6, 1])]),
    ]
    document("2.25.1001", [observer] + sections).save_as(out + "/by_reference.dcm",
                                                         write_like_original=False)
    running = [text("Part", "The report reads on"), text("Part", "as one paragraph."),
               container("Aside", [text("Note", "kept apart")])]
    document("2.25.1002", running, "CONTINUOUS").save_as(out + "/running_root.dcm",
                                                         write_like_original=False)
    last = container("Last", [group([text("Finding", "late")])])
    document("2.25.1003", six_sections(last)).save_as(out + "/late_group.dcm",
                                                  write_like_original=False)
    document("2.25.1004", six_sections(container("Last", [text("Note", "end")]))).save_as(
        out + "/deep_group.dcm", write_like_original=False)
    padded = container("Last", [group([text("Finding", "padded")], "125007  ")])
    document("2.25.1005", six_sections(padded)).save_as(out + "/padded_group.dcm",
                                                    write_like_original=False)


if __name__ == "__main__":
    main(sys.argv[1])
