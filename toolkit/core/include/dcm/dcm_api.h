/*
 * The toolkit's flat interface: plain functions over two-word handles.
 *
 * Every function returns a DCMStatus (0 = success, the table lives in
 * status.cpp and is read back with DCM_GetStatusText) and hands results out
 * through out-parameters. Checks run in a fixed order: readiness (1106),
 * handle kinds (1002 list expected, 1003 element expected), then arguments
 * (2). Nothing here throws; the header is usable from C and C++.
 *
 * Name buffers: DCM_LookupTag and the lookup callback take no buffer size.
 * Callers pass at least DCM_NAME_BUFFER_SIZE (512) bytes; names are cut at
 * 511 characters plus the terminating NUL, so nothing is written past that.
 */
#ifndef DCM_DCM_API_H
#define DCM_DCM_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t DCMStatus;
typedef uint16_t VRCode;

/* Handle kinds. */
#define DCM_KIND_NONE 0
#define DCM_KIND_ELEMLIST 2
#define DCM_KIND_ELEM 3

/* Room a caller gives a name output: 511 characters and the NUL. */
#define DCM_NAME_BUFFER_SIZE 512

typedef struct DCMHandle {
    int32_t kind;
    void* object;
} DCMHandle;

/*
 * Asks the application's dictionary for a tag. group and element carry their
 * numbers in the low 16 bits (the upper half of element may hold the group
 * and is ignored). Stores the VR (0 when unknown) and, when name is not null,
 * the NUL-terminated name (empty when unknown), at most 511 characters.
 * The result is ignored.
 */
typedef int (*DCMLookupCallback)(int group, int element, VRCode* vr, char* name);

DCMStatus DCM_SetLookupCallback(DCMLookupCallback callback);
DCMStatus DCM_LookupTag(uint32_t tag, char* name, VRCode* vr);
DCMStatus DCM_GetStatusText(int code, const char** text);

DCMStatus DCM_GetElemTag(DCMHandle* elem, uint32_t* tag);
DCMStatus DCM_GetElemLength(DCMHandle* elem, uint32_t* length);
DCMStatus DCM_GetElemVR(DCMHandle* elem, VRCode* vr);
DCMStatus DCM_GetElemRaw(DCMHandle* elem, void* buffer, uint32_t* length, int byteOrder,
                         int bigEndianRequest);
DCMStatus DCM_GetElemValueCount(DCMHandle* elem, uint32_t* count);
DCMStatus DCM_IsElemSQ(DCMHandle* elem, int* isSQ);
DCMStatus DCM_DestroyElem(DCMHandle* elem);
DCMStatus DCM_GetElemInt(DCMHandle* elem, int32_t* value, int index, int byteOrder,
                         int bigEndianRequest);
DCMStatus DCM_GetElemFloat(DCMHandle* elem, double* value, int index, int byteOrder,
                           int bigEndianRequest);
DCMStatus DCM_GetSQCount(DCMHandle* elem, uint32_t* count);
DCMStatus DCM_GetSQItem(DCMHandle* elem, uint32_t index, DCMHandle* item);

DCMStatus DCM_CreateElemList(DCMHandle* list);
DCMStatus DCM_DestroyElemList(DCMHandle* list);
DCMStatus DCM_PushElem(DCMHandle* list, DCMHandle* elem);
DCMStatus DCM_PopElem(DCMHandle* list, DCMHandle* elem);

/*
 * Reads a DICOM file into a new element list.
 *   0     the whole file was read; *list holds it.
 *   1118  "DICOM file incomplete": the file ends early (inside an element
 *         header, a value, an item, a sequence or encapsulated pixel data).
 *         *list STILL holds everything read before the end, so a caller that
 *         treats any non-zero status as a failure must still destroy it.
 *   1105  "No DICOM file": nothing usable was read; *list stays empty.
 *   1106, 1002, 2  as for every function (readiness, handle, path).
 * DCM_GetLastReadError tells what stopped the read and where.
 */
DCMStatus DCM_ReadFile(const char* path, DCMHandle* list);
/*
 * Writes a list as a DICOM file: a 128-byte preamble of zeros, "DICM", the file
 * meta information (explicit VR little endian) and the data set in the transfer
 * syntax whose UID is given: "1.2.840.10008.1.2" (implicit VR little endian),
 * "1.2.840.10008.1.2.1" (explicit VR little endian), "1.2.840.10008.1.2.2"
 * (explicit VR big endian), "1.2.840.10008.1.2.1.99" (deflated explicit VR
 * little endian), or an encapsulated syntax when the list's Pixel Data is
 * already encapsulated in it (its (0002,0010) names that syntax). Values are
 * converted to the byte order of the syntax. A DICOMDIR is written in explicit
 * VR little endian only, with the offsets between its records made to point
 * at where the records now stand.
 *
 * The list is left as it was: the same elements in the same order, with their
 * values and VRs; its group 0002 is replaced by a new file meta information in
 * the file only. The file is written under a temporary name in the same folder
 * and renamed, so the path holds either the whole new file or what it held
 * before.
 *
 * Statuses, checks in this order: 1106 not ready; 1002 not a list handle;
 * 2 null or empty path, null UID; 1102 the list is being drained (popped from
 * and not yet empty); 2800 a UID that is not a transfer syntax this function
 * writes; 1101 a transfer syntax that does not fit the data (encapsulated pixel
 * data in a native syntax, native data or another syntax's fragments in an
 * encapsulated one, a DICOMDIR in anything but explicit VR little endian); 1117 the file cannot be created or put in place; 1116 the
 * disk is full; 2704 another write error; 3 out of memory. Nothing is left at
 * the path on any failure.
 */
DCMStatus DCM_WriteFile(const char* path, DCMHandle* list, const char* transferSyntaxUid);

/* Reads a DICOM file held in memory (the same rules and statuses as DCM_ReadFile,
 * with 2 for a null buffer); the bytes are not kept after the call. */
DCMStatus DCM_ReadMemory(const void* data, uint32_t size, DCMHandle* list);

/* Room of the fields of DCMReadError. */
#define DCM_READ_ERROR_PATH_MAX 16
#define DCM_READ_ERROR_TEXT_SIZE 1024

/* One level of nesting: a sequence (or pixel data) tag and the item number
 * inside it, counted from 1 (0: not inside one of its items). */
typedef struct DCMReadPathStep {
    uint32_t tag;
    uint32_t item;
} DCMReadPathStep;

/* What stopped the last read. */
typedef struct DCMReadError {
    DCMStatus status;    /* the status that read returned */
    int32_t hasTag;      /* 1 when tag names the element or item being read */
    uint32_t tag;        /* group in the high half */
    int32_t inflated;    /* 1: offset counts bytes of the inflated data set of
                            a deflated file, not bytes of the file */
    uint64_t offset;     /* where that element, item or header starts */
    uint64_t declared;   /* the length it declares, when one is involved */
    uint64_t available;  /* the bytes that were left for it */
    uint32_t depth;      /* nesting levels; the outermost ones are in path */
    DCMReadPathStep path[DCM_READ_ERROR_PATH_MAX];
    char text[DCM_READ_ERROR_TEXT_SIZE]; /* the detail as one line, for
                            instance "value of (0008,0104) at byte 5012 runs
                            past the end of the file (30 bytes declared, 21
                            left)"; empty after a read that succeeded */
} DCMReadError;

/*
 * The detail of the last DCM_ReadFile or DCM_ReadMemory made by the calling
 * thread (each thread keeps its own, so readers on several threads never see
 * each other's). 2 for a null pointer, else 0. Before any read, and after a
 * read that succeeded, status is 0 and text is empty.
 */
DCMStatus DCM_GetLastReadError(DCMReadError* error);

#ifdef __cplusplus
}
#endif

#endif /* DCM_DCM_API_H */
