#!/usr/bin/python3
"""Writes the small DICOM files the instance index tests read (run with Debian's python3-pydicom).

  tiny_ct.dcm            8 x 8 CT image, explicit VR little endian, with a plane
  tiny_enhanced.dcm      enhanced CT of 3 frames, per-frame positions, shared orientation
  tiny_implicit.dcm      8 x 8 secondary capture in implicit VR, no preamble, no meta group
  DICOMDIR               records of every kind the reader must take or refuse (see below)

The UIDs are fixed, so the tests can name them.
"""
import os

import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, ImplicitVRLittleEndian

HERE = os.path.dirname(os.path.abspath(__file__))

CT_UID = "2.25.100000000000000000000000000000001"
ENHANCED_UID = "2.25.100000000000000000000000000000002"
IMPLICIT_UID = "2.25.100000000000000000000000000000003"
FRAME_OF_REFERENCE = "2.25.100000000000000000000000000000010"


def meta(sop_class, sop_instance, syntax=ExplicitVRLittleEndian):
    m = FileMetaDataset()
    m.MediaStorageSOPClassUID = sop_class
    m.MediaStorageSOPInstanceUID = sop_instance
    m.TransferSyntaxUID = syntax
    m.ImplementationClassUID = "2.25.100000000000000000000000000000099"
    return m


def pixels(ds, rows, columns, frames=1):
    ds.Rows = rows
    ds.Columns = columns
    ds.SamplesPerPixel = 1
    ds.PhotometricInterpretation = "MONOCHROME2"
    ds.BitsAllocated = 16
    ds.BitsStored = 12
    ds.HighBit = 11
    ds.PixelRepresentation = 0
    if frames > 1:
        ds.NumberOfFrames = frames
    ds.PixelData = bytes((i * 7) % 256 for i in range(rows * columns * frames * 2))


def save(ds, name, **kwargs):
    ds.save_as(os.path.join(HERE, name), **kwargs)


def tiny_ct():
    ds = Dataset()
    ds.file_meta = meta("1.2.840.10008.5.1.4.1.1.2", CT_UID)
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.2"
    ds.SOPInstanceUID = CT_UID
    ds.Modality = "CT"
    ds.FrameOfReferenceUID = FRAME_OF_REFERENCE
    ds.ImagePositionPatient = [-10.0, -20.0, 30.0]
    ds.ImageOrientationPatient = [1, 0, 0, 0, 1, 0]
    ds.PixelSpacing = [0.5, 0.25]
    ds.SliceThickness = 2.0
    pixels(ds, 8, 8)
    save(ds, "tiny_ct.dcm", write_like_original=False)


def tiny_enhanced():
    ds = Dataset()
    ds.file_meta = meta("1.2.840.10008.5.1.4.1.1.2.1", ENHANCED_UID)
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.2.1"
    ds.SOPInstanceUID = ENHANCED_UID
    ds.Modality = "CT"
    ds.FrameOfReferenceUID = FRAME_OF_REFERENCE
    shared = Dataset()
    orientation = Dataset()
    orientation.ImageOrientationPatient = [0, 1, 0, 0, 0, -1]  # sagittal
    shared.PlaneOrientationSequence = Sequence([orientation])
    measures = Dataset()
    measures.PixelSpacing = [1.0, 1.0]
    measures.SliceThickness = 3.0
    shared.PixelMeasuresSequence = Sequence([measures])
    ds.SharedFunctionalGroupsSequence = Sequence([shared])
    frames = []
    for i in range(3):
        frame = Dataset()
        position = Dataset()
        position.ImagePositionPatient = [4.0 * i, 0.0, 0.0]
        frame.PlanePositionSequence = Sequence([position])
        frames.append(frame)
    ds.PerFrameFunctionalGroupsSequence = Sequence(frames)
    pixels(ds, 4, 4, frames=3)
    save(ds, "tiny_enhanced.dcm", write_like_original=False)


def tiny_implicit():
    ds = Dataset()
    ds.SpecificCharacterSet = "ISO_IR 100"
    ds.SOPClassUID = "1.2.840.10008.5.1.4.1.1.7"
    ds.SOPInstanceUID = IMPLICIT_UID
    ds.Modality = "OT"
    pixels(ds, 8, 8)
    ds.is_little_endian = True
    ds.is_implicit_VR = True
    # No preamble and no meta group: the data set from byte 0.
    ds.preamble = None
    pydicom.dcmwrite(os.path.join(HERE, "tiny_implicit.dcm"), ds, write_like_original=True)


def record(kind, file_id=None, uid=None):
    r = Dataset()
    r.OffsetOfTheNextDirectoryRecord = 0
    r.RecordInUseFlag = 0xFFFF
    r.OffsetOfReferencedLowerLevelDirectoryEntity = 0
    r.DirectoryRecordType = kind
    if file_id is not None:
        r.ReferencedFileID = file_id
        r.ReferencedSOPClassUIDInFile = "1.2.840.10008.5.1.4.1.1.2"
        r.ReferencedSOPInstanceUIDInFile = uid
        r.ReferencedTransferSyntaxUIDInFile = ExplicitVRLittleEndian
    return r


def dicomdir():
    """Records, by the UID each names (2.25.2000...0N unless said):
        CT_UID       IMAGES/CT       taken
        02           IMAGES/MISSING  listed, file absent
        03           ../OUTSIDE      refused: climbs out
        04           IMAGES/A/B      refused: a component holds "/"
        IMPLICIT_UID images/lower    matched without regard to case (the test names it IMAGES/LOWER)
        06           IMAGES/LINK     refused when the test makes it a symlink out of the folder
        07           IMAGES/.        refused: "." component
        08           IMAGES/OTHER    listed, but the file the test puts there holds another UID
    """
    ds = Dataset()
    ds.file_meta = meta("1.2.840.10008.1.3.10", "2.25.200000000000000000000000000000000")
    ds.FileSetID = "TARVEXTEST"
    ds.FileSetConsistencyFlag = 0
    ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity = 0
    ds.OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity = 0
    uid = "2.25.20000000000000000000000000000000{}".format
    ds.DirectoryRecordSequence = Sequence([
        record("PATIENT"),
        record("STUDY"),
        record("SERIES"),
        record("IMAGE", ["IMAGES", "CT"], CT_UID),
        record("IMAGE", ["IMAGES", "MISSING"], uid(2)),
        record("IMAGE", ["..", "OUTSIDE"], uid(3)),
        record("IMAGE", ["IMAGES", "A/B"], uid(4)),
        record("IMAGE", ["images", "lower"], IMPLICIT_UID),
        record("IMAGE", ["IMAGES", "LINK"], uid(6)),
        record("IMAGE", ["IMAGES", "."], uid(7)),
        record("IMAGE", ["IMAGES", "OTHER"], uid(8)),
    ])
    save(ds, "DICOMDIR", write_like_original=False)


if __name__ == "__main__":
    tiny_ct()
    tiny_enhanced()
    tiny_implicit()
    dicomdir()
