// The one table of status codes and messages.
#include "dcm/core/status.h"

#include <array>

namespace dcm {
namespace {

struct StatusRow {
    int32_t code;
    const char* text;
};

constexpr std::array kStatusTable{
    StatusRow{0, "Success"},
    StatusRow{1, "Unexpected error"},
    StatusRow{2, "Data input error"},
    StatusRow{3, "Out of memory"},
    StatusRow{1000, "Association type error"},
    StatusRow{1001, "DIMSE type error"},
    StatusRow{1002, "Elemlist type error"},
    StatusRow{1003, "Elem type error"},
    StatusRow{1004, "Socket type error"},
    StatusRow{1050, "Unable push elemlist"},
    StatusRow{1051, "Command set write error"},
    StatusRow{1052, "No data set"},
    StatusRow{1053, "Object not created"},
    StatusRow{1100, "UID error"},
    StatusRow{1101, "Transfer syntax error"},
    StatusRow{1102, "Elemlist to raw error"},
    StatusRow{1103, "Raw to elemlist error"},
    StatusRow{1104, "No accepted presentation"},
    StatusRow{1105, "No DICOM file"},
    StatusRow{1106, "DICOM dictionary not loaded"},
    StatusRow{1107, "VR not found in Dictionary"},
    StatusRow{1109, "VR not match value"},
    StatusRow{1110, "VR not match"},
    StatusRow{1111, "Elem push failed"},
    StatusRow{1112, "Elem SQ pushed failed"},
    StatusRow{1113, "No Elem in"},
    StatusRow{1114, "No SQ Elem"},
    StatusRow{1115, "Sop error"},
    StatusRow{1116, "No Free Disk Space"},
    StatusRow{1117, "Cannot open file"},
    StatusRow{1118, "DICOM file incomplete"},
    StatusRow{2000, "DIMSE No Affected SOP Class UID"},
    StatusRow{2001, "DIMSE No Affected SOP Instance UID"},
    StatusRow{2002, "DIMSE No Move Destination"},
    StatusRow{2003, "DIMSE No Request SOP Class UID"},
    StatusRow{2004, "DIMSE No Request SOP Instance UID"},
    StatusRow{2005, "No Priority"},
    StatusRow{2006, "No Attribute List"},
    StatusRow{2500, "Elem not in list"},
    StatusRow{2600, "No Called AE Title"},
    StatusRow{2601, "No Calling AE Title"},
    StatusRow{2602, "No Abstract Syntax Added"},
    StatusRow{2700, "Can not read AAssociationRQ"},
    StatusRow{2701, "Can not write AAssociationAC"},
    StatusRow{2702, "Can not write AssociationRJ"},
    StatusRow{2703, "Can not write AAssociationAB"},
    StatusRow{2704, "Can not write DICOM data set"},
    StatusRow{2800, "Transfer syntax not supported"},
    StatusRow{2900, "Unexpected AAssociationRQ read"},
    StatusRow{2901, "Unexpected AAssociationAC read"},
    StatusRow{2902, "Unexpected AAssociationRJ read"},
    StatusRow{2903, "Unexpected AReleaseRQ read"},
    StatusRow{2904, "Unexpected AReleaseRP read"},
    StatusRow{2905, "Unexpected AAbortRQ read"},
    StatusRow{2906, "Unexpected no recognized read"},
    StatusRow{2907, "Unexpected no data read"},
    StatusRow{3000, "Socket link error"},
    StatusRow{3001, "PDU connect corrupt"},
    StatusRow{3002, "PDU no Interogate AAssociationAC"},
    StatusRow{3003, "PDU reject permanent no reason given"},
    StatusRow{3004, "PDU reject permanent local limit exceed"},
    StatusRow{3005, "PDU reject permanent temporary congestion"},
    StatusRow{3006, "PDU reject permanent Called AE Title not recognized"},
    StatusRow{3007, "PDU reject permanent Calling AE Title not recognized"},
    StatusRow{3008, "PDU reject permanent protocol version not supported"},
    StatusRow{3009, "PDU reject permanent application context name not supported"},
    StatusRow{3010, "PDU reject transient no reason given"},
    StatusRow{3011, "PDU reject transient application context name not supported"},
    StatusRow{3012, "PDU reject transient Calling AE Title not recognized"},
    StatusRow{3013, "PDU reject transient Called AE Title not recognized"},
    StatusRow{3014, "PDU reject transient protocol version not supported"},
    StatusRow{3015, "PDU reject transient temporary congestion"},
    StatusRow{3016, "PDU reject transient local limit exceed"},
    StatusRow{3017, "Release write error"},
    StatusRow{3018, "Abort write error"},
    StatusRow{4000, "JPG Error"},
};

}  // namespace

const char* statusText(int32_t code) noexcept {
    for (const StatusRow& row : kStatusTable) {
        if (row.code == code) {
            return row.text;
        }
    }
    return nullptr;
}

}  // namespace dcm
