// What the folder browser shows of one document: who it is about, what it is, how far it got,
// and why it could not be read when it could not.
//
// Only the header is read: the first part of the file, up to the content tree or the
// encapsulated document (the whole file only when the header runs past that part, or to check
// an encapsulated document's bytes). No Qt here; the window and the tests share it. The toolkit's
// lookup callback must be registered (implicit VR files take their VRs from it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dcm {
class DataSetView;
}

namespace tarvex::documents {

enum class DocumentKind {
    None,        // not a document (an image, a DICOMDIR, ...)
    Report,      // a structured report of any class
    KeyObjects,  // a key object selection
    Pdf,         // an encapsulated PDF
    Cda,         // an encapsulated CDA document
};

// The kind of document a SOP class holds.
[[nodiscard]] DocumentKind kindOfClass(std::string_view sopClassUid);
// "Report", "Key objects", "PDF", "CDA" ("" for None).
[[nodiscard]] const char* kindName(DocumentKind kind);

struct DocumentSummary {
    std::string path;
    DocumentKind kind = DocumentKind::None;
    std::string sopClassUid;
    std::string sopInstanceUid;
    // Text in UTF-8, decoded by the data set's character set.
    std::string patientName;   // "Doe^Jane" as stored
    std::string patientId;
    std::string studyDate;     // YYYYMMDD as stored
    std::string title;         // the document's concept name, or its Document Title
    std::string completion;    // "COMPLETE", "PARTIAL" (reports only)
    std::string verification;  // "VERIFIED", "UNVERIFIED" (reports only)
    std::size_t referencedImages = 0;  // distinct instances the evidence sequences list
    // Earlier versions: the Predecessor Documents Sequence's instances, then the Identical
    // Documents Sequence's.
    std::vector<std::string> predecessors;
    std::vector<std::string> identical;
    // Why the document cannot be shown as it stands (the file is unreadable, ends early, is
    // missing, holds no PDF, ...); empty when it reads well. Fields read before the fault stay.
    std::string problem;
};

// The summary of a data set (its path and problem left empty); kind None for a non-document.
[[nodiscard]] DocumentSummary summarize(const dcm::DataSetView& dataSet);

// Reads the header of the file at path. kind stays None (with an empty problem) for a file
// that is not DICOM or holds something other than a document; problem says why a file that
// could be a document could not be read.
[[nodiscard]] DocumentSummary readDocumentSummary(const std::string& path);

// The bytes of an encapsulated document (0042,0011), cut to its Encapsulated Document Length
// (0042,0015) when that is given and fits; nullopt when the data set holds none.
[[nodiscard]] std::optional<std::span<const uint8_t>> encapsulatedDocument(
    const dcm::DataSetView& dataSet);

struct EncapsulatedRead {
    DocumentKind kind = DocumentKind::None;  // Pdf or Cda when the file holds one
    std::vector<uint8_t> bytes;              // the document, byte for byte
    std::string title;                       // its Document Title or concept name
    std::string problem;                     // why the bytes are not there or not usable
};

// Reads the encapsulated PDF or CDA document the file at path holds. kind None (and a problem)
// for a file that holds no such document.
[[nodiscard]] EncapsulatedRead readEncapsulatedDocument(const std::string& path);

// Why bytes are not what a document of kind must hold ("it holds no PDF"), or empty when they
// are (a PDF begins "%PDF-", a CDA document is XML).
[[nodiscard]] std::string contentProblem(DocumentKind kind, std::span<const uint8_t> bytes);

}  // namespace tarvex::documents
