// The association object: at once a byte stream (reading and writing through its socket), the
// holder of the upper-layer PDU parts, the data-set decoder and encoder, the file reader, the
// presentation-context bookkeeping and the socket.
//
// Every codec step is a virtual operation, and every call from one step to another goes through
// the virtual table, so that a derived class can replace a single step (for example only the
// nested explicit decoder). The 36 slots are declared below in their fixed order; operations
// return true for success and false for failure.
//
// Ownership: the association owns its PDU parts, both item lists, and its socket; it owns the
// dictionary only when it was set with the owned flag. Element lists passed to codec operations
// belong to the caller. Reading files and in-memory data uses only the stream base, the
// dictionary pointer and the virtual operations.
//
// Sources: association.cpp (construction, destruction, SetDictionary), decoder.cpp (the decoder
// family, which runs a DecodeSession made of the readers in decode_*.cpp), file_reader.cpp
// (ReadFile); the encoder, file meta information, presentation contexts, PDUs and the socket
// forwarding live in their own files.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "dcm/codec/decode_error.h"
#include "dcm/codec/pdu.h"
#include "dcm/codec/socket.h"
#include "dcm/codec/transfer_syntax.h"
#include "dcm/core/dictionary.h"
#include "dcm/core/elem.h"
#include "dcm/core/elem_list.h"
#include "dcm/core/status.h"
#include "dcm/core/stream.h"

namespace dcm {

class DecodeSession;
class DecodeScope;
class FileReader;

// Transfer-syntax codes of files to be written (2 to 12).
using TransferSyntaxCode = int32_t;

// Context IDs are bytes; 0 means none.
using ContextID = uint8_t;

class DCMAssociationBase : public DCMStream {
public:
    // Sequence nesting the decoder follows; deeper data fails cleanly.
    static constexpr int kMaxNestingDepth = 512;
    // Bytes a deflated data set may inflate to; more is refused.
    static constexpr uint64_t kDefaultMaxInflatedSize = uint64_t{1} << 30;

    DCMAssociationBase();
    // Releases a connected association, then frees the lists, the owned dictionary and the parts.
    ~DCMAssociationBase() override;

    // ---- Slots 1-2: the stream's raw I/O goes through the socket ----
    int ReadRaw(uint8_t* buffer, uint32_t size) override;
    int WriteRaw(const uint8_t* data, uint32_t size) override;

    // ---- Slots 3-15: policy hooks, request set-up, coding through presentation contexts ----
    virtual bool CheckOutcome(void* object, int32_t* first, int32_t* second);
    virtual bool AcceptTransferSyntax(TransferSyntaxItem& item);
    virtual bool CheckHookA(void* argument);
    virtual bool CheckHookB(void* argument);
    virtual bool CheckHookC(void* argument);
    virtual bool CheckHookPair(void* first, void* second);
    virtual bool CheckHookD(void* argument);
    virtual bool AddDefaultTransferSyntax(PresentationContextRQItem& context);
    virtual bool FillImplementationClassUID(ImplementationClassUIDItem& item);
    virtual bool FillImplementationVersionName(ImplementationVersionNameItem& item);
    [[nodiscard]] virtual bool DecodeByContext(ContextID id, DCMStream& stream, DCMElemList* list);
    [[nodiscard]] virtual ContextID EncodeForAbstractSyntax(DCMElemList* list, DCMStream& stream,
                                                            const UIDString& abstractSyntax);
    [[nodiscard]] virtual ContextID EncodeForAnyContext(DCMElemList* list, DCMStream& stream);

    // ---- Slots 16-29: the decoder and encoder family ----
    [[nodiscard]] virtual bool DecodeImplicitContent(DCMStream& stream, DCMElemList* list);
    virtual bool EncodeImplicitContent(DCMElemList* list, DCMStream& stream);
    [[nodiscard]] virtual bool DecodeImplicitLE(DCMStream& stream, DCMElemList* list);
    virtual bool EncodeImplicitLE(DCMElemList* list, DCMStream& stream);
    [[nodiscard]] virtual bool DecodeExplicitContent(DCMStream& stream, DCMElemList* list);
    virtual bool EncodeExplicitContent(DCMElemList* list, DCMStream& stream);
    [[nodiscard]] virtual bool DecodeExplicitLE(DCMStream& stream, DCMElemList* list);
    virtual bool EncodeExplicitLE(DCMElemList* list, DCMStream& stream);
    [[nodiscard]] virtual bool DecodeExplicitBE(DCMStream& stream, DCMElemList* list);
    virtual bool EncodeExplicitBE(DCMElemList* list, DCMStream& stream);
    [[nodiscard]] virtual bool DecodeDataSet(DCMStream& stream, DCMElemList* list,
                                             TransferSyntaxKind kind);
    [[nodiscard]] virtual bool EncodeDataSet(DCMElemList* list, DCMStream& stream,
                                             TransferSyntaxKind kind);
    virtual bool EncodePixelFragments(ItemList& fragments, DCMStream& stream);
    [[nodiscard]] virtual bool DecodePixelFragments(DCMStream& stream, DCMElemList* list);

    // ---- Slots 30-35: file meta information and request set-up ----
    virtual bool BuildFileMetaInformation(DCMElemList& dataSet, DCMElemList& meta,
                                          TransferSyntaxCode code);
    virtual bool AddAbstractSyntax(const UIDString& uid);
    virtual bool ProposeLikeContext(const UIDString& model, const UIDString& proposed);
    virtual bool SetApplicationContextName(const UIDString& uid);
    virtual bool SetCallingAETitle(const char* title);
    virtual bool SetCalledAETitle(const char* title);

    // ---- Non-virtual operations ----
    // Pushes a file meta information into meta (which must be filling; false
    // otherwise): version, media storage SOP class and instance (each when
    // given), the transfer syntax, our implementation class UID and version
    // name, and the source AE title when the association has a calling AE title
    // (blank titles are not written).
    bool MakeFileMeta(const DCMElem* sopClass, const DCMElem* sopInstance,
                      std::string_view transferSyntax, DCMElemList& meta);
    // Destroys a held dictionary that was set as owned, then keeps the new one. Returns true.
    bool SetDictionary(DCMDict* dictionary, bool owned) noexcept;
    [[nodiscard]] DCMDict* Dictionary() const noexcept { return dictionary_; }

    // Writes a list as a DICOM file in the transfer syntax named: preamble,
    // "DICM", the file meta information, the data set. The list keeps every
    // element. Statuses as for DCM_WriteFile (dcm_api.h).
    [[nodiscard]] Status WriteFile(const char* path, DCMElemList& list,
                                   std::string_view transferSyntaxUid);
    // The same file's bytes, in memory (no file statuses).
    [[nodiscard]] Status WriteMemory(DCMElemList& list, std::string_view transferSyntaxUid,
                                     std::vector<uint8_t>& bytes);
    // Reads a DICOM file: a new list owned by the caller, or null when nothing usable was read.
    // A file that ends early gives the list of what was read, and LastDecodeError() then has the
    // status FileIncomplete; a null result comes with the reason there too.
    [[nodiscard]] std::unique_ptr<DCMElemList> ReadFile(const char* path);
    // The same over bytes in memory (a file's whole content); they are not kept.
    [[nodiscard]] std::unique_ptr<DCMElemList> ReadMemory(std::span<const uint8_t> bytes);

    // What stopped the last decode or read (status Success when nothing did). Set when the
    // outermost decoder operation or ReadFile/ReadMemory returns.
    [[nodiscard]] const DecodeError& LastDecodeError() const noexcept { return lastError_; }

    [[nodiscard]] ContextID FindProposedContext(const UIDString& abstractSyntax) const;
    [[nodiscard]] ContextID FindAcceptedContextByTransferSyntax(
        const UIDString& transferSyntax) const;
    [[nodiscard]] bool GetAcceptedTransferSyntax(ContextID id, UIDString& out) const;
    [[nodiscard]] ContextID FindContextForSyntaxes(const UIDString& abstractSyntax,
                                                   const UIDString& transferSyntax) const;

    // Limit for inflating deflated data sets (the default suits any real file).
    void SetMaxInflatedSize(uint64_t bytes) noexcept { maxInflatedSize_ = bytes; }
    [[nodiscard]] uint64_t MaxInflatedSize() const noexcept { return maxInflatedSize_; }

    // ---- The parts ----
    [[nodiscard]] AAssociationRQ& associationRQ() noexcept { return associationRQ_; }
    [[nodiscard]] AAssociationAC& associationAC() noexcept { return associationAC_; }
    [[nodiscard]] AAssociationRJ& associationRJ() noexcept { return associationRJ_; }
    [[nodiscard]] AReleaseRQ& releaseRQ() noexcept { return releaseRQ_; }
    [[nodiscard]] AReleaseRP& releaseRP() noexcept { return releaseRP_; }
    [[nodiscard]] AAbortRQ& abortRQ() noexcept { return abortRQ_; }
    [[nodiscard]] PDataTF& pDataTF() noexcept { return pDataTF_; }
    [[nodiscard]] std::vector<AbstractSyntaxItem>& abstractSyntaxes() noexcept {
        return abstractSyntaxes_;
    }
    [[nodiscard]] std::vector<PresentationContextACItem>& acceptedContexts() noexcept {
        return acceptedContexts_;
    }
    [[nodiscard]] DCMSocket& socket() noexcept { return socket_; }

protected:
    // The A-RELEASE exchange over the association's own stream, run by the destructor when the
    // socket is connected; it closes the socket.
    void ReleaseOnDestroy();

private:
    friend class DecodeSession;
    friend class DecodeScope;
    friend class FileReader;

    void LookupVR(DCMElem& elem) const;

    // Parts, in construction order.
    AAssociationRQ associationRQ_;
    AAssociationAC associationAC_;
    AAssociationRJ associationRJ_;
    AReleaseRQ releaseRQ_;
    AReleaseRP releaseRP_;
    AAbortRQ abortRQ_;
    PDataTF pDataTF_;
    std::vector<AbstractSyntaxItem> abstractSyntaxes_;
    std::vector<PresentationContextACItem> acceptedContexts_;
    DCMDict* dictionary_ = nullptr;
    std::unique_ptr<DCMDict> ownedDictionary_;  // set when the dictionary was given as owned
    DCMSocket socket_;

    // Decoder state: the decode in progress (null between calls), where the next data set
    // starts in its file, and the outcome of the last one.
    DecodeSession* session_ = nullptr;
    uint64_t decodeBaseOffset_ = 0;
    DecodeError lastError_;
    uint64_t lastDataSetElements_ = 0;  // top-level elements outside group 0002
    uint64_t maxInflatedSize_ = kDefaultMaxInflatedSize;
};

// The class the toolkit instantiates; it adds nothing but its own destructor.
class DCMAssociation : public DCMAssociationBase {
public:
    DCMAssociation();
    ~DCMAssociation() override;
};

}  // namespace dcm
