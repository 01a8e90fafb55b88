#!/usr/bin/python3
"""Writes the small DICOM files the document tests read (run with Debian's python3-pydicom).

  report.dcm          Comprehensive SR, ISO_IR 100 (a Latin-1 patient name), complete and
                      verified, 3 distinct evidence images (one listed twice), one predecessor;
                      content: a finding container with a NUM, a TEXT, a CODE and a nested
                      container with an IMAGE reference
  report_changed.dcm  the next version of the report: its NUM changed (12.3 -> 12.8 mm), its
                      predecessor report.dcm
  pdf.dcm             encapsulated PDF of odd length (the value carries a pad byte, the
                      Encapsulated Document Length says the true length)
  not_pdf.dcm         encapsulated PDF class whose bytes are plain text
  cda.dcm             encapsulated CDA
  kos.dcm             key object selection, implicit VR
  DICOMDIR            records of a report (REPORTS/R1), the PDF (REPORTS/P1), a report whose
                      file is missing (REPORTS/GONE), one whose path climbs out (../OUTSIDE)
                      and an image whose file is missing (IMAGES/CT1: not a document, not listed)

The UIDs are fixed, so the tests can name them.
"""
import os

from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.sequence import Sequence
from pydicom.uid import ExplicitVRLittleEndian, ImplicitVRLittleEndian

HERE = os.path.dirname(os.path.abspath(__file__))

REPORT_UID = "2.25.300000000000000000000000000000001"
CHANGED_UID = "2.25.300000000000000000000000000000002"
PDF_UID = "2.25.300000000000000000000000000000003"
NOT_PDF_UID = "2.25.300000000000000000000000000000004"
CDA_UID = "2.25.300000000000000000000000000000005"
KOS_UID = "2.25.300000000000000000000000000000006"
PREDECESSOR_UID = "2.25.300000000000000000000000000000009"
STUDY_UID = "2.25.300000000000000000000000000000010"
COMPREHENSIVE = "1.2.840.10008.5.1.4.1.1.88.33"
PDF_CLASS = "1.2.840.10008.5.1.4.1.1.104.1"
CDA_CLASS = "1.2.840.10008.5.1.4.1.1.104.2"
KOS_CLASS = "1.2.840.10008.5.1.4.1.1.88.59"
CT = "1.2.840.10008.5.1.4.1.1.2"


def image_uid(n):
    return "2.25.30000000000000000000000000000010%d" % n


def meta(sop_class, sop_instance, syntax=ExplicitVRLittleEndian):
    m = FileMetaDataset()
    m.MediaStorageSOPClassUID = sop_class
    m.MediaStorageSOPInstanceUID = sop_instance
    m.TransferSyntaxUID = syntax
    m.ImplementationClassUID = "2.25.300000000000000000000000000000099"
    return m


def code(value, scheme, meaning):
    c = Dataset()
    c.CodeValue = value
    c.CodingSchemeDesignator = scheme
    c.CodeMeaning = meaning
    return c


def hierarchy(uids):
    study = Dataset()
    study.StudyInstanceUID = STUDY_UID
    series = Dataset()
    series.SeriesInstanceUID = STUDY_UID + ".1"
    sops = []
    for uid, cls in uids:
        s = Dataset()
        s.ReferencedSOPClassUID = cls
        s.ReferencedSOPInstanceUID = uid
        sops.append(s)
    series.ReferencedSOPSequence = Sequence(sops)
    study.ReferencedSeriesSequence = Sequence([series])
    return Sequence([study])


def patient(ds, charset=None):
    if charset:
        ds.SpecificCharacterSet = charset
    ds.PatientName = "M\u00fcller^J\u00fcrgen"
    ds.PatientID = "P123"
    ds.StudyDate = "20240102"
    ds.StudyInstanceUID = STUDY_UID
    ds.SeriesInstanceUID = STUDY_UID + ".2"


def item(relationship, value_type, name, **values):
    i = Dataset()
    i.RelationshipType = relationship
    i.ValueType = value_type
    i.ConceptNameCodeSequence = Sequence([name])
    for key, value in values.items():
        setattr(i, key, value)
    return i


def report(uid, length, predecessor):
    ds = Dataset()
    ds.file_meta = meta(COMPREHENSIVE, uid)
    patient(ds, "ISO_IR 100")
    ds.SOPClassUID = COMPREHENSIVE
    ds.SOPInstanceUID = uid
    ds.Modality = "SR"
    ds.ContentDate = "20240103"
    ds.ContentTime = "101500"
    ds.ValueType = "CONTAINER"
    ds.ConceptNameCodeSequence = Sequence([code("18748-4", "LN", "Imaging Report")])
    ds.ContinuityOfContent = "SEPARATE"
    ds.CompletionFlag = "COMPLETE"
    ds.VerificationFlag = "VERIFIED"
    ds.PredecessorDocumentsSequence = hierarchy([(predecessor, COMPREHENSIVE)])
    ds.CurrentRequestedProcedureEvidenceSequence = hierarchy(
        [(image_uid(1), CT), (image_uid(2), CT)])
    ds.PertinentOtherEvidenceSequence = hierarchy([(image_uid(2), CT), (image_uid(3), CT)])

    measured = Dataset()
    measured.NumericValue = length
    measured.MeasurementUnitsCodeSequence = Sequence([code("mm", "UCUM", "mm")])
    num = item("CONTAINS", "NUM", code("410668003", "SCT", "Length"),
               MeasuredValueSequence=Sequence([measured]))
    text = item("CONTAINS", "TEXT", code("121071", "DCM", "Finding"),
                TextValue="No change since the last study.")
    site = item("HAS CONCEPT MOD", "CODE", code("363698007", "SCT", "Finding Site"),
                ConceptCodeSequence=Sequence([code("39607008", "SCT", "Lung")]))
    ref = Dataset()
    ref.ReferencedSOPClassUID = CT
    ref.ReferencedSOPInstanceUID = image_uid(1)
    image = item("CONTAINS", "IMAGE", code("121233", "DCM", "Source image"),
                 ReferencedSOPSequence=Sequence([ref]))
    images = item("CONTAINS", "CONTAINER", code("121180", "DCM", "Key Images"),
                  ContinuityOfContent="SEPARATE", ContentSequence=Sequence([image]))
    findings = item("CONTAINS", "CONTAINER", code("121070", "DCM", "Findings"),
                    ContinuityOfContent="SEPARATE", ContentSequence=Sequence([num, text, site]))
    ds.ContentSequence = Sequence([findings, images])
    return ds


def encapsulated(uid, sop_class, mime, title, payload):
    ds = Dataset()
    ds.file_meta = meta(sop_class, uid)
    patient(ds)
    ds.SOPClassUID = sop_class
    ds.SOPInstanceUID = uid
    ds.Modality = "DOC"
    ds.DocumentTitle = title
    ds.ConceptNameCodeSequence = Sequence([code("18748-4", "LN", "Imaging Report")])
    ds.BurnedInAnnotation = "NO"
    ds.MIMETypeOfEncapsulatedDocument = mime
    ds.EncapsulatedDocument = payload + (b"\0" if len(payload) % 2 else b"")
    ds.EncapsulatedDocumentLength = len(payload)
    return ds


PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
       b"2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
       b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R"
       b"/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
       b"4 0 obj<</Length 44>>stream\nBT /F1 12 Tf 20 50 Td (Dose sheet 42) Tj ET\nendstream endobj\n"
       b"5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
       b"trailer<</Root 1 0 R>>\n%%EOF")

CDA = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
       b'<ClinicalDocument xmlns="urn:hl7-org:v3"><title>Discharge summary</title>'
       b'<component><section><text>Patient stable.</text></section></component>'
       b'</ClinicalDocument>\n')


def kos():
    ds = Dataset()
    ds.file_meta = meta(KOS_CLASS, KOS_UID, ImplicitVRLittleEndian)
    patient(ds)
    ds.SOPClassUID = KOS_CLASS
    ds.SOPInstanceUID = KOS_UID
    ds.Modality = "KO"
    ds.ValueType = "CONTAINER"
    ds.ConceptNameCodeSequence = Sequence([code("113000", "DCM", "Of Interest")])
    ds.CurrentRequestedProcedureEvidenceSequence = hierarchy(
        [(image_uid(1), CT), (image_uid(2), CT)])
    ds.ContentSequence = Sequence([])
    return ds


def record(kind, file_id=None, uid=None, sop_class=None):
    r = Dataset()
    r.OffsetOfTheNextDirectoryRecord = 0
    r.RecordInUseFlag = 0xFFFF
    r.OffsetOfReferencedLowerLevelDirectoryEntity = 0
    r.DirectoryRecordType = kind
    if file_id is not None:
        r.ReferencedFileID = file_id
        r.ReferencedSOPClassUIDInFile = sop_class
        r.ReferencedSOPInstanceUIDInFile = uid
        r.ReferencedTransferSyntaxUIDInFile = ExplicitVRLittleEndian
    return r


def dicomdir():
    ds = Dataset()
    ds.file_meta = meta("1.2.840.10008.1.3.10", "2.25.300000000000000000000000000000098")
    ds.FileSetID = "TARVEXDOCS"
    ds.FileSetConsistencyFlag = 0
    ds.OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity = 0
    ds.OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity = 0
    ds.DirectoryRecordSequence = Sequence([
        record("PATIENT"),
        record("STUDY"),
        record("SERIES"),
        record("SR DOCUMENT", ["REPORTS", "R1"], REPORT_UID, COMPREHENSIVE),
        record("ENCAP DOC", ["REPORTS", "P1"], PDF_UID, PDF_CLASS),
        record("SR DOCUMENT", ["REPORTS", "GONE"], CHANGED_UID, COMPREHENSIVE),
        record("SR DOCUMENT", ["..", "OUTSIDE"], KOS_UID, KOS_CLASS),
        record("IMAGE", ["IMAGES", "CT1"], image_uid(1), CT),
    ])
    return ds


def save(ds, name, implicit=False):
    ds.is_little_endian = True
    ds.is_implicit_VR = implicit
    ds.save_as(os.path.join(HERE, name), write_like_original=False)


def main():
    if len(PDF) % 2 == 0:
        raise SystemExit("the PDF fixture must be of odd length")
    save(report(REPORT_UID, "12.3", PREDECESSOR_UID), "report.dcm")
    save(report(CHANGED_UID, "12.8", REPORT_UID), "report_changed.dcm")
    save(encapsulated(PDF_UID, PDF_CLASS, "application/pdf", "Dose sheet", PDF), "pdf.dcm")
    with open(os.path.join(HERE, "embedded.pdf"), "wb") as f:
        f.write(PDF)
    save(encapsulated(NOT_PDF_UID, PDF_CLASS, "application/pdf", "Broken", b"Hello, not a PDF"),
         "not_pdf.dcm")
    save(encapsulated(CDA_UID, CDA_CLASS, "text/xml", "Discharge summary", CDA), "cda.dcm")
    save(kos(), "kos.dcm", implicit=True)
    save(dicomdir(), "DICOMDIR")


if __name__ == "__main__":
    main()
