#!/usr/bin/python3
"""Writes the structured reports the picture tests read (run with Debian's python3-pydicom).

They refer to images of the shared corpus (../shared/corpus/images) by their UIDs; the tests
put each report in a scratch folder beside copies of those images.

  graphics.dcm   every 2D graphic type on CT1_J2KI (each under a measurement), one region whose
                 image is named by reference, a plain IMAGE item in the image library
  multiframe.dcm frames 2 and 5 of fo-dicom multiframe (a region on frame 5), and emri_small_RLE
                 referenced without frame numbers (all 10 frames)
  regions3d.dcm  SCOORD3D: a polygon in the CT's plane, the same 1 mm off it (projected), an
                 ellipse in the oblique MR's plane, and a point 10 mm from every plane
  kos.dcm        key object selection of the CT, the MR and frame 3 of the multi-frame image
  missing.dcm    one image found, one that is nowhere
  frames.dcm     all 10 frames of emri_small_RLE listed one by one (a page shows the first
                 eight and says how many more)
  sections.dcm   three sections, each with pictures of its own (the CT, a region on the MR, the
                 multi-frame image): a report the window can show in pieces
  bad.dcm        regions the viewer must refuse calmly: too few points, no number, huge
                 coordinates, a frame past the end, no SELECTED FROM image
"""
import os

import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian

HERE = os.path.dirname(os.path.abspath(__file__))

COMPREHENSIVE_SR = "1.2.840.10008.5.1.4.1.1.88.33"
COMPREHENSIVE_3D_SR = "1.2.840.10008.5.1.4.1.1.88.34"
KEY_OBJECT_SELECTION = "1.2.840.10008.5.1.4.1.1.88.59"

CT = dict(cls="1.2.840.10008.5.1.4.1.1.2",
          uid="1.3.6.1.4.1.5962.1.1.1.1.3.20040826185059.5457",
          series="1.3.6.1.4.1.5962.1.3.1.1.20040826185059.5457",
          study="1.3.6.1.4.1.5962.1.2.1.20040826185059.5457",
          frame_of_reference="1.3.6.1.4.1.5962.1.4.1.1.20040826185059.5457",
          position=(-158.135803, -179.035797, -75.699997),
          row=(1.0, 0.0, 0.0), column=(0.0, 1.0, 0.0), spacing=0.661468)
MR = dict(cls="1.2.840.10008.5.1.4.1.1.4",
          uid="1.3.6.1.4.1.5962.1.1.5.1.3.20040826185059.5457",
          series="1.3.6.1.4.1.5962.1.3.5.1.20040826185059.5457",
          study="1.3.6.1.4.1.5962.1.2.5.20040826185059.5457",
          frame_of_reference="1.3.6.1.4.1.5962.1.4.5.1.20040826185059.5457",
          position=(-180.058222, -97.147766, 112.827990),
          row=(0.569486, 0.822001, 0.0), column=(0.0, 0.0, -1.0), spacing=0.195313)
MULTIFRAME = dict(cls="1.2.840.10008.5.1.4.1.1.77.1.6",
                  uid="1.2.826.0.1.3680043.10.296.637753540600535678")
EMRI = dict(cls="1.2.840.10008.5.1.4.1.1.4.1",
            uid="1.2.826.0.1.3680043.2.1143.6455556726214900995651753669640998622")
NOWHERE_UID = "2.25.300000000000000000000000000000404"


def code(value, scheme, meaning):
    c = Dataset()
    c.CodeValue = value
    c.CodingSchemeDesignator = scheme
    c.CodeMeaning = meaning
    return c


def item(value_type, relationship, name=None, children=()):
    i = Dataset()
    i.RelationshipType = relationship
    i.ValueType = value_type
    if name is not None:
        i.ConceptNameCodeSequence = Sequence([code(*name)])
    if children:
        i.ContentSequence = Sequence(list(children))
    return i


def container(relationship, name, children):
    c = item("CONTAINER", relationship, name, children)
    c.ContinuityOfContent = "SEPARATE"
    return c


def image(relationship, ref, frames=None, name=None):
    i = item("IMAGE", relationship, name)
    r = Dataset()
    r.ReferencedSOPClassUID = ref["cls"]
    r.ReferencedSOPInstanceUID = ref["uid"]
    if frames:
        r.ReferencedFrameNumber = frames if len(frames) > 1 else frames[0]
    i.ReferencedSOPSequence = Sequence([r])
    return i


def by_reference(relationship, path):
    i = Dataset()
    i.RelationshipType = relationship
    i.ReferencedContentItemIdentifier = list(path)
    return i


def scoord(graphic_type, points, source):
    s = item("SCOORD", "INFERRED FROM")
    s.GraphicType = graphic_type
    s.GraphicData = [float(v) for p in points for v in p]
    s.ContentSequence = Sequence([source])
    return s


def scoord3d(graphic_type, points, frame_of_reference):
    s = item("SCOORD3D", "INFERRED FROM")
    s.GraphicType = graphic_type
    s.GraphicData = [float(v) for p in points for v in p]
    s.ReferencedFrameOfReferenceUID = frame_of_reference
    return s


def measurement(name, value, unit, region):
    n = item("NUM", "CONTAINS", name, [region])
    mv = Dataset()
    mv.NumericValue = value
    mv.MeasurementUnitsCodeSequence = Sequence([code(*unit)])
    n.MeasuredValueSequence = Sequence([mv])
    return n


def evidence(*refs):
    studies = {}
    for ref in refs:
        studies.setdefault(ref["study"], {}).setdefault(ref["series"], []).append(ref)
    out = []
    for study, series in studies.items():
        s = Dataset()
        s.StudyInstanceUID = study
        series_items = []
        for series_uid, members in series.items():
            r = Dataset()
            r.SeriesInstanceUID = series_uid
            sops = []
            for m in members:
                sop = Dataset()
                sop.ReferencedSOPClassUID = m["cls"]
                sop.ReferencedSOPInstanceUID = m["uid"]
                sops.append(sop)
            r.ReferencedSOPSequence = Sequence(sops)
            series_items.append(r)
        s.ReferencedSeriesSequence = Sequence(series_items)
        out.append(s)
    return Sequence(out)


REPORT_NUMBERS = {"graphics.dcm": 11, "multiframe.dcm": 12, "regions3d.dcm": 13, "kos.dcm": 14,
                  "missing.dcm": 15, "bad.dcm": 16, "frames.dcm": 17,
                  "sections.dcm": 18}


def report(name, sop_class, title, content, extra=None):
    uid = "2.25.3000000000000000000000000000000%02d" % REPORT_NUMBERS[name]
    ds = Dataset()
    m = FileMetaDataset()
    m.MediaStorageSOPClassUID = sop_class
    m.MediaStorageSOPInstanceUID = uid
    m.TransferSyntaxUID = ExplicitVRLittleEndian
    m.ImplementationClassUID = "2.25.100000000000000000000000000000099"
    ds.file_meta = m
    ds.SpecificCharacterSet = "ISO_IR 192"
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = uid
    ds.Modality = "KO" if sop_class == KEY_OBJECT_SELECTION else "SR"
    ds.PatientName = "Fixture^Pictures"
    ds.PatientID = "PICTURES-1"
    ds.StudyInstanceUID = "2.25.300000000000000000000000000000001"
    ds.SeriesInstanceUID = "2.25.300000000000000000000000000000002"
    ds.SeriesNumber = 1
    ds.InstanceNumber = 1
    ds.ContentDate = "20240102"
    ds.ContentTime = "101500"
    ds.ValueType = "CONTAINER"
    ds.ConceptNameCodeSequence = Sequence([code(*title)])
    ds.ContinuityOfContent = "SEPARATE"
    ds.CompletionFlag = "COMPLETE"
    ds.VerificationFlag = "UNVERIFIED"
    ds.ContentSequence = Sequence(content)
    for key, value in (extra or {}).items():
        setattr(ds, key, value)
    ds.save_as(os.path.join(HERE, name), write_like_original=False)


def patient(ref, column, row, offset=0.0):
    """Patient coordinates of pixel coordinates (column, row) of ref's plane, moved offset mm
    along the plane's normal."""
    p, r, c, s = ref["position"], ref["row"], ref["column"], ref["spacing"]
    n = (r[1] * c[2] - r[2] * c[1], r[2] * c[0] - r[0] * c[2], r[0] * c[1] - r[1] * c[0])
    return tuple(p[k] + (column - 0.5) * s * r[k] + (row - 0.5) * s * c[k] + offset * n[k]
                 for k in range(3))


MM = ("mm", "UCUM", "millimeter")
IMAGING_REPORT = ("126000", "DCM", "Imaging Measurement Report")
IMAGE_LIBRARY = ("111028", "DCM", "Image Library")
MEASUREMENTS = ("126010", "DCM", "Imaging Measurements")
GROUP = ("125007", "DCM", "Measurement Group")

# The 2D graphics of graphics.dcm, in pixel coordinates of CT1_J2KI (512 x 512); the tests
# read the same table from this script's output (graphics.tsv).
GRAPHICS = [
    ("Target point", "POINT", [(50.5, 60.5)]),
    ("Calcifications", "MULTIPOINT", [(100.25, 80.75), (120.0, 90.0), (140.5, 70.5)]),
    ("Length", "POLYLINE", [(200.0, 100.0), (300.5, 150.25)]),
    ("Area outline", "POLYLINE", [(60.0, 200.0), (160.0, 200.0), (110.0, 280.0), (60.0, 200.0)]),
    ("Lesion circle", "CIRCLE", [(380.0, 380.0), (420.0, 380.0)]),
    ("Lesion ellipse", "ELLIPSE", [(200.0, 400.0), (300.0, 400.0), (250.0, 380.0), (250.0, 420.0)]),
]
BY_REFERENCE = ("Referenced length", "POLYLINE", [(400.0, 100.0), (480.0, 160.0)])


def graphics():
    groups = []
    for i, (label, graphic_type, points) in enumerate(GRAPHICS):
        region = scoord(graphic_type, points, image("SELECTED FROM", CT))
        groups.append(measurement((str(9000 + i), "99TARVEX", label), str(10 + i), MM, region))
    label, graphic_type, points = BY_REFERENCE
    # 1.1.1 is the image library's IMAGE item.
    region = scoord(graphic_type, points, by_reference("SELECTED FROM", (1, 1, 1)))
    groups.append(measurement(("9100", "99TARVEX", label), "99", MM, region))
    report("graphics.dcm", COMPREHENSIVE_SR, IMAGING_REPORT, [
        container("CONTAINS", IMAGE_LIBRARY, [image("CONTAINS", CT, name=("121200", "DCM", "Illustration"))]),
        container("CONTAINS", MEASUREMENTS, [container("CONTAINS", GROUP, groups)]),
    ], {"CurrentRequestedProcedureEvidenceSequence": evidence(CT)})
    with open(os.path.join(HERE, "graphics.tsv"), "w") as table:
        table.write("# label\tgraphic type\tpoints (x,y ...)\n")
        for label, graphic_type, points in GRAPHICS + [BY_REFERENCE]:
            table.write("%s\t%s\t%s\n" % (label, graphic_type,
                                          " ".join("%r,%r" % p for p in points)))


def multiframe():
    region = scoord("POLYLINE", [(20.0, 20.0), (200.0, 180.0)],
                    image("SELECTED FROM", MULTIFRAME, frames=[5]))
    report("multiframe.dcm", COMPREHENSIVE_SR, IMAGING_REPORT, [
        container("CONTAINS", IMAGE_LIBRARY, [
            image("CONTAINS", MULTIFRAME, frames=[2, 5]),
            image("CONTAINS", EMRI),
        ]),
        container("CONTAINS", MEASUREMENTS, [
            measurement(("9200", "99TARVEX", "Frame five length"), "5", MM, region)]),
    ])


def regions3d():
    square = [(100, 100), (200, 100), (200, 200), (100, 200)]
    in_plane = [patient(CT, x, y) for x, y in square]
    off_plane = [patient(CT, x, y, offset=1.0) for x, y in square]
    ellipse = [patient(MR, 412, 512), patient(MR, 612, 512), patient(MR, 512, 462), patient(MR, 512, 562)]
    far = [patient(CT, 256, 256, offset=10.0)]
    groups = [
        measurement(("9300", "99TARVEX", "Planar area"), "100", MM,
                    scoord3d("POLYGON", in_plane, CT["frame_of_reference"])),
        measurement(("9301", "99TARVEX", "Near plane area"), "100", MM,
                    scoord3d("POLYGON", off_plane, CT["frame_of_reference"])),
        measurement(("9302", "99TARVEX", "Oblique ellipse"), "20", MM,
                    scoord3d("ELLIPSE", ellipse, MR["frame_of_reference"])),
        measurement(("9303", "99TARVEX", "Between slices"), "0", MM,
                    scoord3d("POINT", far, CT["frame_of_reference"])),
    ]
    report("regions3d.dcm", COMPREHENSIVE_3D_SR, IMAGING_REPORT,
           [container("CONTAINS", MEASUREMENTS, [container("CONTAINS", GROUP, groups)])],
           {"CurrentRequestedProcedureEvidenceSequence": evidence(CT, MR)})


def kos():
    report("kos.dcm", KEY_OBJECT_SELECTION, ("113000", "DCM", "Of Interest"), [
        image("CONTAINS", CT),
        image("CONTAINS", MR),
        image("CONTAINS", MULTIFRAME, frames=[3]),
    ])


def missing():
    nowhere = dict(cls=CT["cls"], uid=NOWHERE_UID)
    report("missing.dcm", COMPREHENSIVE_SR, IMAGING_REPORT, [
        container("CONTAINS", IMAGE_LIBRARY, [image("CONTAINS", CT), image("CONTAINS", nowhere)]),
    ])


def frames():
    report("frames.dcm", COMPREHENSIVE_SR, IMAGING_REPORT, [
        container("CONTAINS", IMAGE_LIBRARY, [image("CONTAINS", EMRI, frames=list(range(1, 11)))]),
    ])


def sections():
    region = scoord("POLYLINE", [(300.0, 300.0), (700.0, 600.0)], image("SELECTED FROM", MR))
    report("sections.dcm", COMPREHENSIVE_SR, IMAGING_REPORT, [
        container("CONTAINS", ("121070", "DCM", "Findings"), [image("CONTAINS", CT)]),
        container("CONTAINS", MEASUREMENTS, [container("CONTAINS", GROUP, [
            measurement(("9500", "99TARVEX", "MR length"), "40", MM, region)])]),
        container("CONTAINS", ("121072", "DCM", "Impression"),
                  [image("CONTAINS", MULTIFRAME, frames=[1])]),
    ], {"CurrentRequestedProcedureEvidenceSequence": evidence(CT, MR)})


def bad():
    groups = [
        measurement(("9400", "99TARVEX", "Short ellipse"), "1", MM,
                    scoord("ELLIPSE", [(10, 10), (20, 20), (30, 30)], image("SELECTED FROM", CT))),
        measurement(("9401", "99TARVEX", "Not a number"), "1", MM,
                    scoord("CIRCLE", [(100, 100), (float("nan"), 100)], image("SELECTED FROM", CT))),
        measurement(("9402", "99TARVEX", "Far away"), "1", MM,
                    scoord("POLYLINE", [(-1e30, -1e30), (1e30, 1e30)], image("SELECTED FROM", CT))),
        measurement(("9403", "99TARVEX", "Past the last frame"), "1", MM,
                    scoord("POINT", [(10, 10)], image("SELECTED FROM", CT, frames=[7]))),
        measurement(("9404", "99TARVEX", "No image"), "1", MM,
                    item("SCOORD", "INFERRED FROM")),
    ]
    region = groups[-1].ContentSequence[0]
    region.GraphicType = "POINT"
    region.GraphicData = [5.0, 5.0]
    report("bad.dcm", COMPREHENSIVE_SR, IMAGING_REPORT,
           [container("CONTAINS", MEASUREMENTS, [container("CONTAINS", GROUP, groups)])])


if __name__ == "__main__":
    graphics()
    multiframe()
    regions3d()
    kos()
    missing()
    frames()
    sections()
    bad()
