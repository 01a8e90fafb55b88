#!/usr/bin/python3
"""Writes the small DICOM files the exportconv tests read, with pydicom's writer.

Usage: /usr/bin/python3 make_fixtures.py OUT_DIR   (the tests' data/ folder)

Made once and committed. Values whose form matters (padding, odd numbers,
escapes) are written as raw bytes, exactly as they stand here.
- values_le.dcm: explicit VR little endian, one private element per JSON form.
- values_be.dcm: explicit VR big endian, the binary forms in big-endian order.
- encapsulated.dcm: JPEG baseline syntax, Pixel Data as a Basic Offset Table
  and two fragments.
- measurements.dcm: a small measurement report: a group with tracking ids,
  finding and site, three NUM items (one with a derivation and a SCOORD image,
  one without a value but with a qualifier, one with a by-reference image).
"""
import os
import struct
import sys

import pydicom
from pydicom.dataelem import RawDataElement
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.tag import Tag


def raw(ds, tag, vr, value, little=True):
    ds[tag] = RawDataElement(Tag(tag), vr, len(value), value, 0, False, little)


def new_file(syntax, sop_class="1.2.840.10008.5.1.4.1.1.7"):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = syntax
    ds.file_meta.MediaStorageSOPClassUID = sop_class
    ds.file_meta.MediaStorageSOPInstanceUID = "1.2.826.0.1.3680043.8.498.1"
    ds.file_meta.ImplementationClassUID = "1.2.826.0.1.3680043.8.498.2"
    ds.is_little_endian = syntax != pydicom.uid.ExplicitVRBigEndian
    ds.is_implicit_VR = False
    return ds


def values_le():
    ds = new_file(pydicom.uid.ExplicitVRLittleEndian)
    raw(ds, 0x00080005, "CS", b"ISO_IR 100")
    raw(ds, 0x00080008, "CS", b"ORIGINAL\\\\PRIMARY ")
    raw(ds, 0x00080060, "CS", b" SR ")
    raw(ds, 0x00080090, "PN", b"")
    raw(ds, 0x00081030, "LO", b"Caf\xe9 \\ Bar ")
    raw(ds, 0x00090000, "UL", struct.pack("<I", 999))  # a group length: never written
    raw(ds, 0x00090010, "LO", b"TARVEX")
    raw(ds, 0x00091001, "PN", b"M\xfcller^Hans=Ideo^Gr=Pho^Ne")
    raw(ds, 0x00091002, "PN", b"Doe^John^^\\=Only^Ideo\\ ")
    raw(ds, 0x00091003, "DS", b"+1.50\\.5\\5.\\007\\-2E-3\\abc\\ ")
    raw(ds, 0x00091004, "IS", b"+007\\-0\\1.0 ")
    raw(ds, 0x00091005, "LT", b" a\\b\r\n\"q\"\x01 ")
    raw(ds, 0x00091006, "AT", struct.pack("<4H", 0x0018, 0x1063, 0x0028, 0x0008))
    raw(ds, 0x00091007, "FL", struct.pack("<3f", 234.1, float("nan"), float("-inf")))
    raw(ds, 0x00091008, "FD", struct.pack("<2d", 0.1, 1e300))
    raw(ds, 0x00091009, "SS", struct.pack("<2h", -2, 300))
    raw(ds, 0x0009100A, "US", struct.pack("<H", 65535))
    raw(ds, 0x0009100B, "SL", struct.pack("<i", -2147483648))
    raw(ds, 0x0009100C, "UL", struct.pack("<I", 4294967295))
    raw(ds, 0x0009100D, "OB", b"\x00\x01\xfe\xff")
    raw(ds, 0x0009100E, "OW", struct.pack("<2H", 0x0102, 0x0304))
    raw(ds, 0x0009100F, "OF", struct.pack("<f", 1.0))
    raw(ds, 0x00091010, "UN", b"\x01\x02\x03\x04")
    raw(ds, 0x00091011, "UR", b"http://x/a\\b ")
    raw(ds, 0x00091012, "OB", bytes(range(256)) * 8)  # 2048 bytes: bulk data with a store
    ds.add_new(0x00091013, "SQ", Sequence())
    first = Dataset()
    second = Dataset()
    raw(second, 0x00080005, "CS", b"ISO_IR 192")
    raw(second, 0x00080104, "LO", "Gr\u00f6\u00dfe".encode("utf-8"))
    third = Dataset()
    raw(third, 0x00080104, "LO", b"Gr\xf6\xdfe")
    ds.add_new(0x00091014, "SQ", Sequence([first, second, third]))
    return ds


def values_be():
    ds = new_file(pydicom.uid.ExplicitVRBigEndian)
    raw(ds, 0x00090010, "LO", b"TARVEX", little=False)
    raw(ds, 0x00091006, "AT", struct.pack(">2H", 0x0018, 0x1063), little=False)
    raw(ds, 0x00091007, "FL", struct.pack(">f", 234.1), little=False)
    raw(ds, 0x00091008, "FD", struct.pack(">d", 0.1), little=False)
    raw(ds, 0x00091009, "SS", struct.pack(">h", -2), little=False)
    raw(ds, 0x0009100A, "US", struct.pack(">H", 0x0102), little=False)
    raw(ds, 0x0009100D, "OB", b"\x00\x01\xfe\xff", little=False)
    raw(ds, 0x0009100E, "OW", struct.pack(">2H", 0x0102, 0x0304), little=False)
    raw(ds, 0x0009100F, "OF", struct.pack(">f", 1.0), little=False)
    raw(ds, 0x00091010, "UN", b"\x01\x02\x03\x04", little=False)
    return ds


def encapsulated():
    ds = new_file(pydicom.uid.JPEGBaseline8Bit)
    ds.Rows, ds.Columns, ds.BitsAllocated = 1, 1, 8
    ds.PixelData = pydicom.encaps.encapsulate([b"\xff\xd8\xff\xd9", b"\x01\x02"], has_bot=True)
    ds["PixelData"].VR = "OB"
    ds["PixelData"].is_undefined_length = True
    return ds


def code(value, scheme, meaning):
    c = Dataset()
    c.CodeValue, c.CodingSchemeDesignator, c.CodeMeaning = value, scheme, meaning
    return c


def item(relationship, value_type, name=None, **values):
    it = Dataset()
    it.RelationshipType = relationship
    if value_type:
        it.ValueType = value_type
    if name:
        it.ConceptNameCodeSequence = [code(*name)]
    for k, v in values.items():
        setattr(it, k, v)
    return it


def image(uid, frames=None):
    ref = Dataset()
    ref.ReferencedSOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
    ref.ReferencedSOPInstanceUID = uid
    if frames:
        ref.ReferencedFrameNumber = frames
    return [ref]


def measured(value, unit):
    m = Dataset()
    m.NumericValue = value
    m.MeasurementUnitsCodeSequence = [code(*unit)]
    return [m]


def measurements():
    ds = new_file(pydicom.uid.ExplicitVRLittleEndian, "1.2.840.10008.5.1.4.1.1.88.33")
    ds.SpecificCharacterSet = "ISO_IR 100"
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.88.33"
    ds.SOPInstanceUID = "1.2.826.0.1.3680043.8.498.10"
    ds.Modality = "SR"
    ds.ValueType = "CONTAINER"
    ds.ConceptNameCodeSequence = [code("126000", "DCM", "Imaging Measurement Report")]
    ds.ContinuityOfContent = "SEPARATE"

    scoord = item("INFERRED FROM", "SCOORD", GraphicType="POINT", GraphicData=[1.0, 2.0])
    scoord.ContentSequence = [item("SELECTED FROM", "IMAGE",
                                   ReferencedSOPSequence=image("1.2.3.100", [2, 3]))]
    diameter = item("CONTAINS", "NUM", ("81827009", "SCT", "Diameter"),
                    MeasuredValueSequence=measured("-2.5", ("mm", "UCUM", "millimeter")),
                    ObservationDateTime="20240101120000")
    diameter.ContentSequence = [
        item("HAS CONCEPT MOD", "CODE", ("121401", "DCM", "Derivation"),
             ConceptCodeSequence=[code("255619001", "SCT", "Maximum")]),
        scoord,
    ]
    failed = item("CONTAINS", "NUM", ("1234", "99TEST", "=Gr\u00f6\u00dfe"),
                  NumericValueQualifierCodeSequence=[code("114006", "DCM",
                                                          "Measurement failure")])
    failed.MeasuredValueSequence = []
    failed.ContentSequence = [
        item("HAS CONCEPT MOD", "CODE", ("370129005", "SCT", "Measurement Method"),
             ConceptCodeSequence=[code("1", "99TEST", "Manual")]),
    ]
    by_reference = Dataset()
    by_reference.RelationshipType = "INFERRED FROM"
    by_reference.ReferencedContentItemIdentifier = [1, 2, 1]
    volume = item("CONTAINS", "NUM", ("118565006", "SCT", "Volume"),
                  MeasuredValueSequence=measured("12", ("mm3", "UCUM", "cubic millimeter")))
    volume.ContentSequence = [by_reference]
    group = item("CONTAINS", "CONTAINER", ("125007", "DCM", "Measurement Group"),
                 ContinuityOfContent="SEPARATE")
    group.ContentSequence = [
        item("HAS OBS CONTEXT", "TEXT", ("112039", "DCM", "Tracking Identifier"),
             TextValue='Lesion, "A"'),
        item("HAS OBS CONTEXT", "UIDREF", ("112040", "DCM", "Tracking Unique Identifier"),
             UID="1.2.3.9"),
        item("CONTAINS", "CODE", ("121071", "DCM", "Finding"),
             ConceptCodeSequence=[code("27925004", "SCT", "Nodule")]),
        item("HAS CONCEPT MOD", "CODE", ("G-C0E3", "SRT", "Finding Site"),
             ConceptCodeSequence=[code("39607008", "SCT", "Lung")]),
        diameter,
        failed,
        item("CONTAINS", "IMAGE", ("260753009", "SCT", "Source"),
             ReferencedSOPSequence=image("1.2.3.200")),
        volume,
    ]
    measurements_container = item("CONTAINS", "CONTAINER", ("126010", "DCM",
                                                             "Imaging Measurements"),
                                  ContinuityOfContent="SEPARATE")
    measurements_container.ContentSequence = [group]
    library = item("CONTAINS", "CONTAINER", ("111028", "DCM", "Image Library"),
                   ContinuityOfContent="SEPARATE")
    library.ContentSequence = [item("CONTAINS", "IMAGE",
                                    ReferencedSOPSequence=image("1.2.3.300", [1]))]
    ds.ContentSequence = [measurements_container, library]
    return ds


def main():
    out = sys.argv[1]
    for name, make in [("values_le", values_le), ("values_be", values_be),
                       ("encapsulated", encapsulated), ("measurements", measurements)]:
        pydicom.dcmwrite(os.path.join(out, name + ".dcm"), make(), write_like_original=False)


if __name__ == "__main__":
    main()
