/* Uses the flat toolkit interface from plain C: registers a callback,
 * creates and destroys lists, reads status texts. Exits non-zero on the
 * first wrong result. */
#include "dcm/dcm_api.h"

#include <stdio.h>
#include <string.h>

static int lookup(int group, int element, VRCode* vr, char* name) {
    *vr = 0;
    if (name != NULL) {
        name[0] = '\0';
    }
    if (group == 0x0010 && (element & 0xFFFF) == 0x0010) {
        *vr = 0x504E; /* PN */
        if (name != NULL) {
            strcpy(name, "PatientName");
        }
    }
    return 1;
}

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "c_api_check: %s\n", what);
        ++failures;
    }
}

int main(void) {
    DCMHandle list = {DCM_KIND_NONE, NULL};
    DCMHandle elem = {DCM_KIND_NONE, NULL};
    const char* text = NULL;
    char name[DCM_NAME_BUFFER_SIZE];
    VRCode vr = 0;

    check(DCM_CreateElemList(&list) == 1106, "not ready before a callback");
    check(DCM_GetStatusText(1106, &text) == 0 && text != NULL &&
              strcmp(text, "DICOM dictionary not loaded") == 0,
          "text of 1106");
    check(DCM_GetStatusText(1108, &text) == 0 && text == NULL, "1108 has no text");
    check(DCM_SetLookupCallback(NULL) == 2, "null callback refused");
    check(DCM_SetLookupCallback(lookup) == 0, "callback registered");

    check(DCM_LookupTag(0x00100010u, name, &vr) == 0 && vr == 0x504E &&
              strcmp(name, "PatientName") == 0,
          "lookup through the callback");

    check(DCM_CreateElemList(&list) == 0 && list.kind == DCM_KIND_ELEMLIST && list.object != NULL,
          "list created");
    check(DCM_PopElem(&list, &elem) == 1113 && elem.object == NULL, "empty list pops nothing");
    check(DCM_DestroyElem(&list) == 1003, "list is not an element");
    check(DCM_DestroyElemList(&list) == 0 && list.kind == DCM_KIND_NONE && list.object == NULL,
          "list destroyed");
    check(DCM_GetStatusText(0, &text) == 0 && strcmp(text, "Success") == 0, "text of 0");

    return failures == 0 ? 0 : 1;
}
