/*
 * Reads a file's header and reduces it to a DocumentSummary: the document kind from the SOP Class
 * UID, patient and study fields, title, flags, a count of referenced images, and lists of earlier
 * or identical versions. readDocumentSummary parses at most the first 256 KiB from memory. It
 * rereads the whole file only when the parse was cut short before Content Sequence or an
 * encapsulated PDF or CDA must be checked. Failures become plain-language text in the summary's
 * problem field. readEncapsulatedDocument and encapsulatedDocument return the embedded PDF or CDA
 * bytes, and contentProblem checks that those bytes look like what the class claims.
 */
#include "documents/document_summary.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dcm/dataset_view.h"
#include "data_set_text.h"
#include "instances/folder_scan.h"
#include "instances/list_handle.h"

namespace tarvex::documents {

namespace {

using instances::ListHandle;

constexpr uint32_t kSopClassUid = 0x00080016;
constexpr uint32_t kSopInstanceUid = 0x00080018;
constexpr uint32_t kStudyDate = 0x00080020;
constexpr uint32_t kCodeMeaning = 0x00080104;
constexpr uint32_t kReferencedSeriesSequence = 0x00081115;
constexpr uint32_t kReferencedSopInstanceUid = 0x00081155;
constexpr uint32_t kReferencedSopSequence = 0x00081199;
constexpr uint32_t kPatientName = 0x00100010;
constexpr uint32_t kPatientId = 0x00100020;
constexpr uint32_t kConceptNameCodeSequence = 0x0040A043;
constexpr uint32_t kPredecessorDocumentsSequence = 0x0040A360;
constexpr uint32_t kCurrentRequestedProcedureEvidence = 0x0040A375;
constexpr uint32_t kPertinentOtherEvidence = 0x0040A385;
constexpr uint32_t kCompletionFlag = 0x0040A491;
constexpr uint32_t kVerificationFlag = 0x0040A493;
constexpr uint32_t kIdenticalDocumentsSequence = 0x0040A525;
constexpr uint32_t kContentSequence = 0x0040A730;
constexpr uint32_t kDocumentTitle = 0x00420010;
constexpr uint32_t kEncapsulatedDocument = 0x00420011;
constexpr uint32_t kEncapsulatedDocumentLength = 0x00420015;

// Status the reader returns when the data ends before the data set does; a partial buffer of a
// longer file produces it routinely.
constexpr DCMStatus kFileIncomplete = 1118;
// The header of a report lies well inside this; larger headers make a second, whole read.
constexpr std::size_t kHeadBytes = 256 * 1024;

constexpr std::string_view kSrClassPrefix = "1.2.840.10008.5.1.4.1.1.88.";
// This UID also starts with kSrClassPrefix, so kindOfClass must test it first.
constexpr std::string_view kKeyObjectSelection = "1.2.840.10008.5.1.4.1.1.88.59";
constexpr std::string_view kEncapsulatedPdf = "1.2.840.10008.5.1.4.1.1.104.1";
constexpr std::string_view kEncapsulatedCda = "1.2.840.10008.5.1.4.1.1.104.2";

// The instances a hierarchical reference sequence names (study > series > instance), in order,
// each once.
void collectReferences(const dcm::DataSetView& set, uint32_t sequenceTag,
                       std::vector<std::string>& out, std::set<std::string>& seen) {
    const dcm::ElementView* studies = set.find(sequenceTag);
    if (studies == nullptr) {
        return;
    }
    // Walks study items, then each study's series, then each series' SOP items, and skips
    // unreadable items at any level. UIDs already in seen are skipped, so calls that share one set
    // list each UID once across sequences.
    for (std::size_t s = 0; s < studies->itemCount(); ++s) {
        const auto study = studies->item(s);
        const dcm::ElementView* series = study ? study->find(kReferencedSeriesSequence) : nullptr;
        for (std::size_t r = 0; series != nullptr && r < series->itemCount(); ++r) {
            const auto oneSeries = series->item(r);
            const dcm::ElementView* sops =
                oneSeries ? oneSeries->find(kReferencedSopSequence) : nullptr;
            for (std::size_t i = 0; sops != nullptr && i < sops->itemCount(); ++i) {
                const auto sop = sops->item(i);
                const std::string uid(sop ? sop->text(kReferencedSopInstanceUid) : "");
                if (!uid.empty() && seen.insert(uid).second) {
                    out.push_back(uid);
                }
            }
        }
    }
}

std::string readDetail() {
    DCMReadError error{};
    // Returns empty when no error record is available. strnlen keeps the copy within the buffer
    // even if the text has no terminating zero.
    if (DCM_GetLastReadError(&error) != 0) {
        return {};
    }
    return std::string(error.text, strnlen(error.text, sizeof error.text));
}

// The top-level element the last read stopped in (0 when it does not say).
uint32_t stopTag() {
    DCMReadError error{};
    if (DCM_GetLastReadError(&error) != 0) {
        return 0;
    }
    // With a nested error path, the first step is the top-level element; otherwise the error's own
    // tag is used if it has one.
    if (error.depth > 0) {
        return error.path[0].tag;
    }
    return error.hasTag != 0 ? error.tag : 0;
}

// One parse: the element list, its status and any error detail. It is kept behind a pointer so
// readWhole can replace it in one step.
struct FileRead {
    ListHandle list;
    DCMStatus status = 0;
    std::string detail;
};

std::string failureText(DCMStatus status, const std::string& detail) {
    // Yields, e.g., "the file ends early: <detail>", or the reader's status text in parentheses
    // for any other failure.
    std::string text = status == kFileIncomplete ? std::string("the file ends early")
                                                 : "it is not a readable DICOM file (" +
                                                       instances::statusText(status) + ")";
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}

}  // namespace

DocumentKind kindOfClass(std::string_view uid) {
    if (uid == kKeyObjectSelection) {
        return DocumentKind::KeyObjects;
    }
    // Any class under the SR prefix with at least one more character is a report.
    if (uid.starts_with(kSrClassPrefix) && uid.size() > kSrClassPrefix.size()) {
        return DocumentKind::Report;
    }
    if (uid == kEncapsulatedPdf) {
        return DocumentKind::Pdf;
    }
    if (uid == kEncapsulatedCda) {
        return DocumentKind::Cda;
    }
    return DocumentKind::None;
}

const char* kindName(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Report:
            return "Report";
        case DocumentKind::KeyObjects:
            return "Key objects";
        case DocumentKind::Pdf:
            return "PDF";
        case DocumentKind::Cda:
            return "CDA";
        case DocumentKind::None:
            break;
    }
    return "";
}

DocumentSummary summarize(const dcm::DataSetView& set) {
    using dicomtext::TextKind;
    DocumentSummary doc;
    doc.sopClassUid = std::string(set.text(kSopClassUid));
    doc.sopInstanceUid = std::string(set.text(kSopInstanceUid));
    doc.kind = kindOfClass(doc.sopClassUid);
    // Non-document classes return only their UIDs and kind, with no text decoding.
    if (doc.kind == DocumentKind::None) {
        return doc;
    }
    DataSetText text(set);
    doc.patientName = text(set.text(kPatientName), TextKind::PersonName);
    doc.patientId = text(set.text(kPatientId), TextKind::MultiValued);
    doc.studyDate = std::string(set.text(kStudyDate));
    if (const dcm::ElementView* conceptName = set.find(kConceptNameCodeSequence)) {
        if (const auto code = conceptName->item(0)) {
            doc.title = text(code->text(kCodeMeaning), TextKind::MultiValued);
        }
    }
    const std::string documentTitle = text(set.text(kDocumentTitle), TextKind::Unsplit);
    // Document Title, when non-empty, replaces the concept name's meaning as the title.
    if (!documentTitle.empty()) {
        doc.title = documentTitle;
    }
    doc.completion = std::string(set.text(kCompletionFlag));
    doc.verification = std::string(set.text(kVerificationFlag));

    std::vector<std::string> images;
    std::set<std::string> seen;
    // Both evidence sequences share seen, so an image referenced in both counts once.
    collectReferences(set, kCurrentRequestedProcedureEvidence, images, seen);
    collectReferences(set, kPertinentOtherEvidence, images, seen);
    doc.referencedImages = images.size();
    // Predecessors and identical documents share one set, so a UID in both lists appears only
    // among the predecessors.
    std::set<std::string> seenVersions;
    collectReferences(set, kPredecessorDocumentsSequence, doc.predecessors, seenVersions);
    collectReferences(set, kIdenticalDocumentsSequence, doc.identical, seenVersions);
    return doc;
}

DocumentSummary readDocumentSummary(const std::string& path) {
    DocumentSummary doc;
    doc.path = path;
    // O_NONBLOCK keeps open from waiting on a FIFO or device; non-regular files are then refused
    // below without being read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        doc.problem = std::string("it cannot be opened: ") + std::strerror(errno);
        return doc;
    }
    struct stat st {};
    std::vector<unsigned char> head;
    ssize_t got = -1;
    // If fstat fails or the file is not regular, got stays -1. A failed fstat leaves st zeroed,
    // which reports "not a regular file".
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        head.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kHeadBytes));
        got = ::pread(fd, head.data(), head.size(), 0);
    }
    // errno is saved before close, which may change it.
    const int readErrno = errno;
    (void)::close(fd);
    if (got < 0) {
        doc.problem = std::string("it cannot be read: ") +
                      (S_ISREG(st.st_mode) ? std::strerror(readErrno) : "not a regular file");
        return doc;
    }
    head.resize(static_cast<std::size_t>(got));
    // Files that do not look like DICOM get no problem, so readAll leaves them out.
    if (!instances::mayBeDicomBytes(head)) {
        return doc;  // not DICOM: nothing to list
    }
    // True when the buffer holds less than the whole file, e.g. a 1 MiB file read to 256 KiB.
    const bool partial = head.size() < static_cast<std::size_t>(st.st_size);

    auto read = std::make_unique<FileRead>();
    read->status = DCM_ReadMemory(head.data(), static_cast<uint32_t>(head.size()), read->list.get());
    bool whole = !partial;
    auto readWhole = [&] {
        read = std::make_unique<FileRead>();
        read->status = DCM_ReadFile(path.c_str(), read->list.get());
        read->detail = read->status != 0 ? readDetail() : std::string();
        whole = true;
    };
    // An incomplete parse of a partial buffer is expected. The whole file is read only if the
    // parse stopped before Content Sequence or at an unreported spot; data sets are ordered by
    // tag, so a stop at or past Content Sequence keeps the partial parse and the fields read so
    // far.
    if (partial && read->status == kFileIncomplete) {
        // Cut inside the header (a long evidence list, say): read all of it.
        const uint32_t tag = stopTag();
        if (tag == 0 || tag < kContentSequence) {
            readWhole();
        }
    } else if (read->status != 0) {
        read->detail = readDetail();
    }

    // The view points into the current read's list, so after readWhole replaces that list, summary
    // and view must both be taken again. An incomplete status counts as a problem only when the
    // whole file was read.
    auto summarizeRead = [&] {
        const std::optional<dcm::DataSetView> set =
            read->list.get()->object != nullptr ? dcm::DataSetView::FromHandle(read->list.get())
                                                : std::nullopt;
        DocumentSummary summary = set ? summarize(*set) : DocumentSummary{};
        summary.path = path;
        if (read->status != 0 && (whole || read->status != kFileIncomplete)) {
            summary.problem = failureText(read->status, read->detail);
        }
        return std::pair{std::move(summary), set};
    };
    auto [summary, set] = summarizeRead();
    // PDF and CDA summaries from a partial read are redone from the whole file so that all of the
    // encapsulated bytes can be checked.
    if ((summary.kind == DocumentKind::Pdf || summary.kind == DocumentKind::Cda) && !whole) {
        readWhole();  // the encapsulated bytes are checked
        std::tie(summary, set) = summarizeRead();
    }
    // Content is checked only when the read raised no problem. A missing element and a malformed
    // payload each produce their own text.
    if (summary.problem.empty() && set &&
        (summary.kind == DocumentKind::Pdf || summary.kind == DocumentKind::Cda)) {
        const auto bytes = encapsulatedDocument(*set);
        summary.problem = bytes ? contentProblem(summary.kind, *bytes)
                                : std::string("it holds no encapsulated document");
    }
    // A readable file with no SOP Class UID is kept as a problem rather than dropped.
    if (summary.kind == DocumentKind::None && summary.problem.empty() && summary.sopClassUid.empty() &&
        read->status == 0) {
        summary.problem = "it holds no SOP Class UID";
    }
    return summary;
}

EncapsulatedRead readEncapsulatedDocument(const std::string& path) {
    EncapsulatedRead out;
    ListHandle list;
    // Always reads the whole file and, unlike readDocumentSummary, treats any nonzero status as a
    // failure, an incomplete file included.
    const DCMStatus status = DCM_ReadFile(path.c_str(), list.get());
    if (status != 0) {
        out.problem = failureText(status, readDetail());
        return out;
    }
    const std::optional<dcm::DataSetView> set = dcm::DataSetView::FromHandle(list.get());
    if (!set) {
        out.problem = "it holds no data set";
        return out;
    }
    const DocumentSummary summary = summarize(*set);
    out.title = summary.title;
    if (summary.kind != DocumentKind::Pdf && summary.kind != DocumentKind::Cda) {
        out.problem = "it holds no encapsulated PDF or CDA document";
        return out;
    }
    out.kind = summary.kind;
    const auto bytes = encapsulatedDocument(*set);
    if (!bytes) {
        out.problem = "it holds no encapsulated document";
        return out;
    }
    out.problem = contentProblem(out.kind, *bytes);
    // The bytes are returned even when contentProblem objects, with its text left in problem.
    out.bytes.assign(bytes->begin(), bytes->end());
    return out;
}

std::optional<std::span<const uint8_t>> encapsulatedDocument(const dcm::DataSetView& set) {
    const dcm::ElementView* element = set.find(kEncapsulatedDocument);
    if (element == nullptr) {
        return std::nullopt;
    }
    std::span<const uint8_t> bytes = element->bytes();
    const std::optional<int64_t> length = set.integer(kEncapsulatedDocumentLength);
    // Encapsulated Document Length trims the element only when it lies between 0 and the element's
    // size. For example, 1001 for a 1002-byte element drops one trailing byte; any other length
    // keeps all bytes.
    if (length && *length >= 0 && static_cast<uint64_t>(*length) <= bytes.size()) {
        bytes = bytes.first(static_cast<std::size_t>(*length));
    }
    return bytes;
}

std::string contentProblem(DocumentKind kind, std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return "its encapsulated document is empty";
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (kind == DocumentKind::Pdf) {
        // Readers accept a few bytes of junk before the header; so do we.
        return text.substr(0, 1024).find("%PDF-") != std::string_view::npos
                   ? std::string()
                   : "it holds no PDF (the encapsulated document does not begin with %PDF-)";
    }
    if (kind == DocumentKind::Cda) {
        std::string_view rest = text;
        // A UTF-8 byte order mark and leading whitespace are skipped, and the first remaining
        // character must be '<'. Content that is only whitespace fails.
        if (rest.starts_with("\xEF\xBB\xBF")) {
            rest.remove_prefix(3);
        }
        const std::size_t first = rest.find_first_not_of(" \t\r\n");
        return first != std::string_view::npos && rest[first] == '<'
                   ? std::string()
                   : "its encapsulated CDA document is not XML";
    }
    // Other kinds have no content rule.
    return {};
}

}  // namespace tarvex::documents
