#!/usr/bin/python3
"""Writes a study folder for the report pictures benchmark (Debian's python3-pydicom):

  OUT/report.dcm         a comprehensive SR with a measurement (a POLYLINE) on each of REFERENCED
                         images, in sub-folders like a scanner's export
  OUT/series*/img*.dcm   FILES small CT images (256 x 256, 16 bit, native), of which the report
                         names every (FILES / REFERENCED)-th

  bench/make_image_study.py OUT [FILES] [REFERENCED]
"""
import os
import sys

import numpy
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app",
                                "reportimages", "tests", "data"))
from make_reports import (COMPREHENSIVE_SR, GROUP, IMAGING_REPORT, MEASUREMENTS, MM, code,  # noqa: E402
                          container, image, measurement, scoord)

CT_IMAGE = "1.2.840.10008.5.1.4.1.1.2"
ROOT = "2.25.4242"
SIDE = 256


def meta(sop_class, uid):
    m = FileMetaDataset()
    m.MediaStorageSOPClassUID = sop_class
    m.MediaStorageSOPInstanceUID = uid
    m.TransferSyntaxUID = ExplicitVRLittleEndian
    m.ImplementationClassUID = ROOT + ".99"
    return m


def common(ds, sop_class, uid):
    ds.file_meta = meta(sop_class, uid)
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = uid
    ds.PatientName = "Bench^Pictures"
    ds.PatientID = "BENCH-1"
    ds.StudyInstanceUID = ROOT + ".1"


def write_image(path, number, pixels):
    ds = Dataset()
    uid = "%s.3.%d" % (ROOT, number)
    common(ds, CT_IMAGE, uid)
    ds.Modality = "CT"
    ds.SeriesInstanceUID = "%s.2.%d" % (ROOT, number // 100)
    ds.InstanceNumber = number
    ds.Rows = ds.Columns = SIDE
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = ds.BitsStored = 16
    ds.HighBit = 15
    ds.PixelRepresentation = 0
    ds.PixelData = numpy.roll(pixels, number, axis=1).tobytes()
    ds.save_as(path, write_like_original=False)
    return {"cls": CT_IMAGE, "uid": uid}


def main():
    out = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    referenced = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    y, x = numpy.mgrid[0:SIDE, 0:SIDE]
    pixels = ((x * 7 + y * 3) % 4096).astype("<u2")
    refs = []
    for number in range(files):
        folder = os.path.join(out, "series%02d" % (number // 100))
        os.makedirs(folder, exist_ok=True)
        ref = write_image(os.path.join(folder, "img%04d.dcm" % number), number, pixels)
        if number % max(files // referenced, 1) == 0 and len(refs) < referenced:
            refs.append(ref)
    groups = [measurement((str(9000 + i), "99TARVEX", "Length %d" % (i + 1)), str(i + 1), MM,
                          scoord("POLYLINE", [(20.0 + i % 50, 30.0), (200.0, 180.0 - i % 70)],
                                 image("SELECTED FROM", ref)))
              for i, ref in enumerate(refs)]
    ds = Dataset()
    common(ds, COMPREHENSIVE_SR, ROOT + ".4.1")
    ds.Modality = "SR"
    ds.SeriesInstanceUID = ROOT + ".4"
    ds.ValueType = "CONTAINER"
    ds.ConceptNameCodeSequence = Sequence([code(*IMAGING_REPORT)])
    ds.ContinuityOfContent = "SEPARATE"
    ds.ContentSequence = Sequence([container("CONTAINS", MEASUREMENTS,
                                             [container("CONTAINS", GROUP, groups)])])
    ds.save_as(os.path.join(out, "report.dcm"), write_like_original=False)


if __name__ == "__main__":
    main()
