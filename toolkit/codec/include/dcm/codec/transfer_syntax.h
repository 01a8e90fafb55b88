// Transfer syntaxes: the three decoding kinds and the table that maps a UID to its kind.
//
// Every search walks the table from the first row down and stops at the first row whose UID
// equals the searched text exactly (no trimming, no case folding). The first 22 rows are the
// preference order used when one transfer syntax must be picked out of several; rows after
// them name the further encapsulated syntaxes of the standard, read as explicit VR little
// endian with their pixel data kept as fragments, and the deflated syntaxes, whose data set
// after the file meta information is a raw deflate stream of explicit VR little endian.
#ifndef DCM_CODEC_TRANSFER_SYNTAX_H
#define DCM_CODEC_TRANSFER_SYNTAX_H

#include <cstdint>
#include <span>
#include <string_view>

#include "dcm/core/stream.h"

namespace dcm {

using TransferSyntaxKind = int32_t;

inline constexpr TransferSyntaxKind TS_IMPLICIT_LE = 100;
inline constexpr TransferSyntaxKind TS_EXPLICIT_LE = 101;
inline constexpr TransferSyntaxKind TS_EXPLICIT_BE = 102;

struct TransferSyntaxRow {
    const char* uid;  // null in the terminating row
    TransferSyntaxKind kind;
    bool deflated;  // the data set after the meta group is raw-deflate compressed
};

// The table, terminating row included (its uid is null).
[[nodiscard]] std::span<const TransferSyntaxRow> TransferSyntaxTable();

// Number of rows of the preference part at the head of the table.
inline constexpr std::size_t kPreferredTransferSyntaxRows = 22;

// The first row whose UID equals uid exactly, or null.
[[nodiscard]] const TransferSyntaxRow* FindTransferSyntax(std::string_view uid);

// Kinds 100 and 101 are little endian; every other value is big endian.
[[nodiscard]] constexpr int ByteOrderOfKind(TransferSyntaxKind kind) {
    return (kind == TS_IMPLICIT_LE || kind == TS_EXPLICIT_LE) ? kLittleEndian : kBigEndian;
}

// Kinds 101 and 102 use explicit VR; every other value is implicit.
[[nodiscard]] constexpr bool IsExplicitKind(TransferSyntaxKind kind) {
    return kind == TS_EXPLICIT_LE || kind == TS_EXPLICIT_BE;
}

// The UID text of a (0002,0010) value as the decoder looks it up: the first (length modulo 64)
// bytes, cut at the first NUL, with one trailing space removed.
[[nodiscard]] std::string_view TransferSyntaxUidFromValue(std::span<const uint8_t> value);

}  // namespace dcm

#endif  // DCM_CODEC_TRANSFER_SYNTAX_H
