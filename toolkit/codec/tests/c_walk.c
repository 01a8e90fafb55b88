/*
 * The flat interface from plain C: register a callback, read a report with DCM_ReadFile, and walk
 * every element and item the way the XML converter does (pop each element into a second list,
 * recurse into its items, then put everything back), checking that the counts agree.
 *
 * Usage: codec_c_walk FILE COUNT, where COUNT is the number of elements and items that DCMTK reads
 * in FILE. Exit 0 on success, 77 when FILE is missing (skipped), 1 on failure.
 */
#include "dcm/dcm_api.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <dirent.h>

static int CallbackCalls = 0;

/* The walked report is explicit VR: the callback only has to be there. */
static int Lookup(int group, int element, VRCode* vr, char* name) {
    (void)group;
    (void)element;
    ++CallbackCalls;
    if (name != NULL) {
        name[0] = '\0';
    }
    *vr = (VRCode)(('U' << 8) | 'N');
    return 0;
}

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            return -1;                                                               \
        }                                                                            \
    } while (0)

/* Walks one list; returns the number of elements and items below it, or -1. */
static long Walk(DCMHandle* list, int depth) {
    DCMHandle parked = {DCM_KIND_NONE, NULL};
    DCMHandle elem = {DCM_KIND_NONE, NULL};
    long count = 0;
    long popped = 0;
    long pushed = 0;
    CHECK(depth < 600);
    CHECK(DCM_CreateElemList(&parked) == 0);
    for (;;) {
        DCMStatus status = DCM_PopElem(list, &elem);
        uint32_t tag = 0;
        int isSQ = 0;
        if (status == 1113) {
            break;
        }
        CHECK(status == 0);
        CHECK(DCM_GetElemTag(&elem, &tag) == 0);
        ++popped;
        if ((tag & 0xFFFF) != 0) {
            ++count;
        }
        CHECK(DCM_IsElemSQ(&elem, &isSQ) == 0);
        if (isSQ) {
            uint32_t items = 0;
            uint32_t i;
            CHECK(DCM_GetSQCount(&elem, &items) == 0);
            for (i = 0; i < items; ++i) {
                DCMHandle item = {DCM_KIND_NONE, NULL};
                long below;
                CHECK(DCM_GetSQItem(&elem, i, &item) == 0);
                CHECK(item.kind == DCM_KIND_ELEMLIST);
                below = Walk(&item, depth + 1);
                CHECK(below >= 0);
                count += 1 + below;
            }
        } else {
            uint32_t length = 0;
            char buffer[64];
            uint32_t room = sizeof buffer;
            CHECK(DCM_GetElemLength(&elem, &length) == 0);
            if (length <= room) {
                CHECK(DCM_GetElemRaw(&elem, buffer, &room, 1, 0) == 0);
                CHECK(room == length);
            }
        }
        CHECK(DCM_PushElem(&parked, &elem) == 0);
        elem.kind = DCM_KIND_NONE;
        elem.object = NULL;
    }
    /* Put everything back: the list must hold what it held. */
    for (;;) {
        DCMStatus status = DCM_PopElem(&parked, &elem);
        if (status == 1113) {
            break;
        }
        CHECK(status == 0);
        CHECK(DCM_PushElem(list, &elem) == 0);
        elem.kind = DCM_KIND_NONE;
        elem.object = NULL;
        ++pushed;
    }
    CHECK(pushed == popped);
    CHECK(DCM_DestroyElemList(&parked) == 0);
    return count;
}

int main(int argc, char** argv) {
    DCMHandle list = {DCM_KIND_NONE, NULL};
    FILE* probe;
    long first;
    long second;
    long expected;
    if (argc != 4) {
        fprintf(stderr, "usage: %s FILE COUNT SHARED-FOLDER\n", argv[0]);
        return 1;
    }
    probe = fopen(argv[1], "rb");
    if (probe == NULL) {
        /* Skipped only without the shared folder: with it, a missing report is a failure. */
        DIR* shared = opendir(argv[3]);
        if (shared == NULL) {
            printf("skipped: no shared folder at %s\n", argv[3]);
            return 77;
        }
        closedir(shared);
        fprintf(stderr, "the shared folder %s is there, but %s is not\n", argv[3], argv[1]);
        return 1;
    }
    fclose(probe);
    expected = atol(argv[2]);
    if (DCM_SetLookupCallback(Lookup) != 0) {
        return 1;
    }
    if (DCM_ReadFile(argv[1], &list) != 0 || list.kind != DCM_KIND_ELEMLIST) {
        fprintf(stderr, "DCM_ReadFile failed on %s\n", argv[1]);
        return 1;
    }
    first = Walk(&list, 0);
    second = Walk(&list, 0);
    printf("%ld elements and items, callback asked %d times\n", first, CallbackCalls);
    if (first != expected || second != expected) {
        fprintf(stderr, "expected %ld, walks found %ld then %ld\n", expected, first, second);
        return 1;
    }
    if (DCM_DestroyElemList(&list) != 0 || list.object != NULL) {
        return 1;
    }
    return 0;
}
