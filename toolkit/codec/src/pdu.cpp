#include "dcm/codec/pdu.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace dcm {

namespace {

// Process-wide; starts at 1 and only grows.
std::atomic<uint32_t> g_nextContextID{1};

uint16_t lengthOf(const UIDString& uid) noexcept {
    return static_cast<uint16_t>(uid.length);
}

}  // namespace

// Our implementation class UID. It lies under a UID root of our own: the
// "2.25." form, whose arc below is a random UUID as a decimal number,
// generated once for this toolkit; ".1" below it names the implementation.
const char* ImplementationClassUID() noexcept {
    return "2.25.144668760544076234249344819856324366808.1";
}

UIDString& UIDString::operator=(const UIDString& other) noexcept {
    if (this == &other) {
        return *this;
    }
    std::memcpy(text.data(), other.text.data(), kCapacity);
    length = other.length;
    if (length <= kCapacity) {
        std::fill(text.begin() + length, text.end(), '\0');
    }
    text[kCapacity] = '\0';
    return *this;
}

void UIDString::Set(std::string_view value) noexcept {
    text.fill('\0');
    // Stop at an embedded zero as a C string would; never past the record.
    const size_t end = std::min<size_t>(value.find('\0'), value.size());
    const size_t n = std::min<size_t>(end, kCapacity);
    std::memcpy(text.data(), value.data(), n);
    length = static_cast<uint32_t>(n);
}

void ApplicationContextItem::SetUID(const UIDString& value) noexcept {
    uid = value;
    itemLength = lengthOf(uid);
    present = 1;
}

void AbstractSyntaxItem::SetUID(const UIDString& value) noexcept {
    uid = value;
    itemLength = lengthOf(uid);
}

void TransferSyntaxItem::SetUID(const UIDString& value) noexcept {
    uid = value;
    itemLength = lengthOf(uid);
    present = 1;
}

void ImplementationClassUIDItem::SetUID(const UIDString& value) noexcept {
    uid = value;
    itemLength = lengthOf(uid);
    present = 1;
}

void ImplementationVersionNameItem::SetName(const UIDString& value) noexcept {
    name = value;
    itemLength = lengthOf(name);
    present = 1;
}

void PresentationContextRQItem::RecomputeLength() noexcept {
    uint32_t total = 4 + 4 + abstractSyntax.itemLength;
    for (const auto& ts : transferSyntaxes) {
        if (!ts.uid.empty()) {
            total += 4 + ts.itemLength;
        }
    }
    itemLength = static_cast<uint16_t>(total);
}

void PresentationContextRQItem::AddTransferSyntax(const UIDString& uid) {
    TransferSyntaxItem item;
    item.SetUID(uid);
    transferSyntaxes.push_back(item);
    RecomputeLength();
}

uint32_t NextPresentationContextID() noexcept {
    return g_nextContextID.load();
}

PresentationContextACItem::PresentationContextACItem() noexcept
    : id(static_cast<uint8_t>(g_nextContextID.fetch_add(1) % 255)) {}

void SetAETitle(AETitle& title, std::string_view text) noexcept {
    title.fill(' ');
    const size_t end = std::min<size_t>(text.find('\0'), text.size());
    std::memcpy(title.data(), text.data(), std::min<size_t>(end, title.size()));
}

}  // namespace dcm
