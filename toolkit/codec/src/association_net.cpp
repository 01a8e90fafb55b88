// The association's stream over its socket, and the A-RELEASE exchange when a
// connected association is destroyed.
#include "dcm/codec/association.h"

namespace dcm {

int DCMAssociationBase::ReadRaw(uint8_t* buffer, uint32_t size) {
    return socket_.Receive(buffer, size);
}

int DCMAssociationBase::WriteRaw(const uint8_t* data, uint32_t size) {
    return socket_.Send(data, size) ? 1 : 0;
}

void DCMAssociationBase::ReleaseOnDestroy() {
    pDataTF_.state = 0;
    // PDUs are big endian, whatever a codec call left on the stream.
    SetWriteOrder(kBigEndian);
    SetReadOrder(kBigEndian);

    WriteU8(releaseRQ_.pduType);
    WriteBytes(&releaseRQ_.reserved, 1);
    WriteU32(releaseRQ_.pduLength);
    WriteU32(releaseRQ_.reserved32);
    Flush();

    // The answer is read into its part but not examined. Once one read has
    // failed (time-out, closed peer) the others are skipped, so a silent peer
    // holds the release for one receive time-out, not four.
    releaseRP_.pduType = 0xFF;
    bool ok = ReadExact(&releaseRP_.pduType, 1);
    if (ok) {
        releaseRP_.reserved = 0xFF;
        ok = ReadExact(&releaseRP_.reserved, 1);
    }
    if (ok) {
        releaseRP_.pduLength = 0xFFFFFFFFu;
        ok = Available() >= 4 || ReadAhead(4 - Available());
        if (ok) {
            ReadU32(releaseRP_.pduLength);
        }
    }
    if (ok) {
        releaseRP_.reserved32 = 0xFFFFFFFFu;
        if (Available() >= 4 || ReadAhead(4 - Available())) {
            ReadU32(releaseRP_.reserved32);
        }
    }
    socket_.Close();
}

}  // namespace dcm
