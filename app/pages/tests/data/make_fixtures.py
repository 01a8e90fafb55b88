#!/usr/bin/python3
"""Writes the small SR fixtures of the page tests (run with Debian's python3-pydicom):

  by_reference.dcm  four root sections; items in the third and second sections point by
                    reference at items of the first and fourth, so a run that cut between
                    them could not name the targets.
  running_root.dcm  a root container whose continuity is CONTINUOUS: its items are running
                    text, which the frame cannot leave a place for.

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


if __name__ == "__main__":
    main(sys.argv[1])
