// Status codes of the flat toolkit interface and their fixed messages.
//
// The numbers are part of the interface: callers compare them and turn them
// into text with DCM_GetStatusText, which reads the one table in status.cpp.
#pragma once

#include <cstdint>

namespace dcm {

enum class Status : int32_t {
    Success = 0,
    Unexpected = 1,
    DataInput = 2,
    OutOfMemory = 3,
    AssociationType = 1000,
    DimseType = 1001,
    ElemListType = 1002,
    ElemType = 1003,
    SocketType = 1004,
    UnablePushElemList = 1050,
    CommandSetWrite = 1051,
    NoDataSet = 1052,
    ObjectNotCreated = 1053,
    UidError = 1100,
    TransferSyntaxError = 1101,
    ElemListToRaw = 1102,
    RawToElemList = 1103,
    NoAcceptedPresentation = 1104,
    NoDicomFile = 1105,
    DictionaryNotLoaded = 1106,
    VRNotInDictionary = 1107,
    VRNotMatchValue = 1109,
    VRNotMatch = 1110,
    ElemPushFailed = 1111,
    ElemSQPushFailed = 1112,
    NoElemIn = 1113,
    NoSQElem = 1114,
    SopError = 1115,
    NoFreeDiskSpace = 1116,
    CannotOpenFile = 1117,
    // The file ends early: what was read is handed out, but the data set is incomplete.
    FileIncomplete = 1118,
    DimseNoAffectedSopClassUid = 2000,
    DimseNoAffectedSopInstanceUid = 2001,
    DimseNoMoveDestination = 2002,
    DimseNoRequestSopClassUid = 2003,
    DimseNoRequestSopInstanceUid = 2004,
    NoPriority = 2005,
    NoAttributeList = 2006,
    ElemNotInList = 2500,
    NoCalledAETitle = 2600,
    NoCallingAETitle = 2601,
    NoAbstractSyntaxAdded = 2602,
    CannotReadAssociationRQ = 2700,
    CannotWriteAssociationAC = 2701,
    CannotWriteAssociationRJ = 2702,
    CannotWriteAssociationAB = 2703,
    CannotWriteDataSet = 2704,
    TransferSyntaxNotSupported = 2800,
    UnexpectedAssociationRQ = 2900,
    UnexpectedAssociationAC = 2901,
    UnexpectedAssociationRJ = 2902,
    UnexpectedReleaseRQ = 2903,
    UnexpectedReleaseRP = 2904,
    UnexpectedAbortRQ = 2905,
    UnexpectedNotRecognized = 2906,
    UnexpectedNoData = 2907,
    SocketLinkError = 3000,
    PduConnectCorrupt = 3001,
    PduNoInterrogateAssociationAC = 3002,
    PduRejectPermanentNoReason = 3003,
    PduRejectPermanentLocalLimit = 3004,
    PduRejectPermanentCongestion = 3005,
    PduRejectPermanentCalledAE = 3006,
    PduRejectPermanentCallingAE = 3007,
    PduRejectPermanentProtocolVersion = 3008,
    PduRejectPermanentAppContext = 3009,
    PduRejectTransientNoReason = 3010,
    PduRejectTransientAppContext = 3011,
    PduRejectTransientCallingAE = 3012,
    PduRejectTransientCalledAE = 3013,
    PduRejectTransientProtocolVersion = 3014,
    PduRejectTransientCongestion = 3015,
    PduRejectTransientLocalLimit = 3016,
    ReleaseWriteError = 3017,
    AbortWriteError = 3018,
    JpgError = 4000,
};

// The message of a code, or nullptr for a number that is not a status.
[[nodiscard]] const char* statusText(int32_t code) noexcept;

[[nodiscard]] constexpr int32_t toInt(Status s) noexcept {
    return static_cast<int32_t>(s);
}

}  // namespace dcm
