#include "dcm/codec/transfer_syntax.h"

#include <array>
#include <cstring>

namespace dcm {
namespace {

constexpr std::array kTable = {
    // Preference order.
    TransferSyntaxRow{"1.2.840.10008.1.2", TS_IMPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.2", TS_EXPLICIT_BE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.50", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.51", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.52", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.53", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.54", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.55", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.56", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.57", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.58", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.59", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.60", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.61", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.62", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.63", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.64", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.65", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.66", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.70", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.5", TS_EXPLICIT_LE, false},
    // Further encapsulated syntaxes: JPEG-LS, JPEG 2000, JPIP, MPEG-2/4, HEVC, JPEG XL, HTJ2K,
    // encapsulated uncompressed.
    TransferSyntaxRow{"1.2.840.10008.1.2.4.80", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.81", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.90", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.91", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.92", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.93", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.94", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.100", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.100.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.101", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.101.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.102", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.102.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.103", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.103.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.104", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.104.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.105", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.105.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.106", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.106.1", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.107", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.108", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.110", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.111", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.112", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.201", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.202", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.203", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.204", TS_EXPLICIT_LE, false},
    TransferSyntaxRow{"1.2.840.10008.1.2.1.98", TS_EXPLICIT_LE, false},
    // Deflated explicit VR little endian and the deflated JPIP variants.
    TransferSyntaxRow{"1.2.840.10008.1.2.1.99", TS_EXPLICIT_LE, true},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.95", TS_EXPLICIT_LE, true},
    TransferSyntaxRow{"1.2.840.10008.1.2.4.205", TS_EXPLICIT_LE, true},
    TransferSyntaxRow{nullptr, 0, false},
};

}  // namespace

std::span<const TransferSyntaxRow> TransferSyntaxTable() {
    return kTable;
}

const TransferSyntaxRow* FindTransferSyntax(std::string_view uid) {
    for (const TransferSyntaxRow& row : kTable) {
        if (row.uid == nullptr) {
            break;
        }
        if (uid == row.uid) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view TransferSyntaxUidFromValue(std::span<const uint8_t> value) {
    const std::size_t take = value.size() % 64;
    std::size_t n = 0;
    while (n < take && value[n] != 0) {
        ++n;
    }
    std::string_view text(reinterpret_cast<const char*>(value.data()), n);
    if (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace dcm
