// Upper-layer association state: the seven PDU parts and the items that an
// association request and acceptance carry, with their values at creation.
//
// The objects hold the PDU and item fields in wire order; item lengths follow
// the text an item carries, and the request's PDU length follows its items
// (see the Recompute* members). Nothing here reads or writes the wire except
// the release exchange of the association.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dcm/core/stream.h"

namespace dcm {

// A fixed text record for UIDs, AE titles and names: a length and 64
// characters plus a terminating zero. Text longer than 64 characters is cut
// to 64 (it never writes past the record).
struct UIDString {
    static constexpr uint32_t kCapacity = 64;

    uint32_t length = 0;
    std::array<char, kCapacity + 1> text{};

    UIDString() = default;
    explicit UIDString(std::string_view value) { Set(value); }
    UIDString(const UIDString& other) noexcept { *this = other; }
    UIDString& operator=(const UIDString& other) noexcept;

    void Set(std::string_view value) noexcept;
    [[nodiscard]] const char* c_str() const noexcept { return text.data(); }
    [[nodiscard]] std::string_view view() const noexcept { return text.data(); }
    [[nodiscard]] bool empty() const noexcept { return text[0] == '\0'; }
    // Exact string equality of the texts.
    [[nodiscard]] bool Equals(std::string_view other) const noexcept { return view() == other; }
    friend bool operator==(const UIDString& a, const UIDString& b) noexcept {
        return a.view() == b.view();
    }
};

// ---- Items ----

struct ApplicationContextItem {
    uint8_t itemType = 0x10;
    uint8_t reserved = 0;
    uint16_t itemLength = 0;
    UIDString uid;
    uint32_t present = 0;

    void SetUID(const UIDString& value) noexcept;
};

struct AbstractSyntaxItem {
    uint8_t itemType = 0x30;
    uint8_t reserved = 0;
    uint16_t itemLength = 0;
    UIDString uid;

    void SetUID(const UIDString& value) noexcept;
};

struct TransferSyntaxItem {
    uint8_t itemType = 0x40;
    uint8_t reserved = 0;
    uint16_t itemLength = 0;
    uint32_t present = 0;
    UIDString uid;
    uint32_t accepted = 0;  // set by the association's AcceptTransferSyntax

    void SetUID(const UIDString& value) noexcept;
};

struct PresentationContextRQItem {
    uint8_t itemType = 0x20;
    uint8_t reserved = 0;
    uint16_t itemLength = 4;
    uint8_t id = 1;
    std::array<uint8_t, 3> reserved3{};
    AbstractSyntaxItem abstractSyntax;
    std::vector<TransferSyntaxItem> transferSyntaxes;

    // 4 + (4 + abstract-syntax length) + (4 + length) of every transfer
    // syntax that has a UID.
    void RecomputeLength() noexcept;
    void AddTransferSyntax(const UIDString& uid);
};

// The presentation-context counter: process-wide, starts at 1, only grows.
// Each accepted-context item takes its value modulo 255 as its ID.
[[nodiscard]] uint32_t NextPresentationContextID() noexcept;

struct PresentationContextACItem {
    uint8_t itemType = 0x21;
    uint8_t reserved = 0;
    uint16_t itemLength = 4;
    uint8_t id;  // from the counter at creation (copies keep it)
    uint8_t reserved2 = 0;
    uint8_t result = 2;
    uint8_t reserved3 = 0;
    TransferSyntaxItem transferSyntax;

    PresentationContextACItem() noexcept;
};

struct MaxLengthItem {
    uint8_t itemType = 0x51;
    uint8_t reserved = 0;
    uint16_t itemLength = 4;
    uint32_t maxLength = 0;
    uint32_t extra = 0;
};

struct ImplementationClassUIDItem {
    uint8_t itemType = 0x52;
    uint8_t reserved = 0;
    uint16_t itemLength = 0;
    UIDString uid;
    uint32_t present = 0;

    void SetUID(const UIDString& value) noexcept;
};

struct AsyncOperationsWindowItem {
    uint8_t itemType = 0x53;
    uint8_t reserved = 0;
    uint16_t itemLength = 4;
    uint16_t maxInvoked = 0;
    uint16_t maxPerformed = 0;
    uint32_t extra = 0;
};

struct ImplementationVersionNameItem {
    uint8_t itemType = 0x55;
    uint8_t reserved = 0;
    uint16_t itemLength = 0;
    uint32_t present = 0;
    UIDString name;

    void SetName(const UIDString& value) noexcept;
};

// A user-information sub-item kept as it stands on the wire.
struct RawSubItem {
    uint8_t itemType = 0;
    uint16_t itemLength = 0;
    std::vector<uint8_t> data;
};

struct UserInformationItem {
    uint8_t itemType = 0x50;
    uint8_t reserved = 0;
    uint16_t itemLength = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    MaxLengthItem maxLength;
    ImplementationClassUIDItem implementationClassUID;
    ImplementationVersionNameItem implementationVersionName;
    AsyncOperationsWindowItem asyncOperationsWindow;
    std::vector<RawSubItem> subItems1;  // nothing fills these
    std::vector<RawSubItem> subItems2;
};

// ---- PDU parts ----

using AETitle = std::array<char, 16>;

// The fields that the association request and acceptance share.
template <typename ContextItem>
struct AssociatePDU {
    explicit AssociatePDU(uint8_t type) noexcept : pduType(type) {
        calledAETitle.fill(' ');
        callingAETitle.fill(' ');
    }

    uint8_t pduType;
    uint8_t reserved = 0;
    uint32_t pduLength = 0;
    uint16_t protocolVersion = 1;
    uint16_t reserved2 = 0;
    AETitle calledAETitle{};
    AETitle callingAETitle{};
    std::array<uint8_t, 32> reserved32{};
    ApplicationContextItem applicationContext;
    std::vector<ContextItem> contexts;
    UserInformationItem userInformation;

    // 68 + (4 + application context) + (4 + each context) + (4 + user information).
    void RecomputeLength() noexcept {
        uint32_t total = 68 + 4 + applicationContext.itemLength;
        for (const auto& c : contexts) {
            total += 4 + c.itemLength;
        }
        pduLength = total + 4 + userInformation.itemLength;
    }
};

// Fills an AE title with spaces and copies at most 16 characters over its start.
void SetAETitle(AETitle& title, std::string_view text) noexcept;
// The title as text (all 16 characters, spaces kept).
[[nodiscard]] inline std::string AETitleText(const AETitle& title) {
    return std::string(title.data(), title.size());
}

struct AAssociationRQ : AssociatePDU<PresentationContextRQItem> {
    AAssociationRQ() noexcept : AssociatePDU(1) { RecomputeLength(); }
};

struct AAssociationAC : AssociatePDU<PresentationContextACItem> {
    AAssociationAC() noexcept : AssociatePDU(2) {}
};

struct AAssociationRJ {
    uint8_t pduType = 3;
    uint8_t reserved = 0;
    uint32_t pduLength = 4;
    uint8_t reserved2 = 0;
    uint8_t result = 1;
    uint8_t source = 3;
    uint8_t reason = 1;
};

struct AReleaseRQ {
    uint8_t pduType = 5;
    uint8_t reserved = 0;
    uint32_t pduLength = 4;
    uint32_t reserved32 = 0;
};

struct AReleaseRP {
    uint8_t pduType = 6;
    uint8_t reserved = 0;
    uint32_t pduLength = 4;
    uint32_t reserved32 = 0;
};

struct AAbortRQ {
    uint8_t pduType = 7;
    uint8_t reserved = 0;
    uint32_t pduLength = 4;
    uint8_t reserved2 = 0;
    uint8_t reserved3 = 0;
    uint8_t source = 3;
    uint8_t reason = 1;
};

struct PDataTF {
    uint8_t pduType = 4;
    uint32_t state = 0;
    DCMRelayStream relay;  // its source is not set
};

// The implementation identification written into requests and file meta
// information.
[[nodiscard]] const char* ImplementationClassUID() noexcept;
inline constexpr const char* kImplementationVersionName = "MORAV_V01.00";

}  // namespace dcm
