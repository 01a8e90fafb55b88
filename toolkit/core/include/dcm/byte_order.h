// The byte order of stored values and of the byte stream's numbers, one set
// of names for every module. The element accessors of the flat interface read
// kBigEndian as big endian and any other value as little endian; the byte
// stream reads kLittleEndian as little endian and any other value as big
// endian. These two values mean the same to both, so callers pass them and
// never a number of their own.
#pragma once

namespace dcm {

enum ByteOrder : int {
    kLittleEndian = 1,
    kBigEndian = 4,
};

}  // namespace dcm
