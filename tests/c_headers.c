/* The public C headers as a C host includes them.  Every build compiles this file as C99 with
 * -pedantic, no compiler extensions and warnings as errors, so a header that needs C++ or a newer
 * C breaks the build. */
#include <stddef.h>

#include "driver/api.h"
#include "fincard/api.h"

/* Buffers a host sizes from the headers' constants. */
typedef char vemo_record[VEMO_RECORD_MAX];
typedef unsigned char fincard_field55[FINCARD_FIELD55_MAX];

/* Exports taken as C function pointers: their prototypes are plain C. */
int vemo_c_headers_check(void);
int vemo_c_headers_check(void) {
    VemoHandle(VEMO_STDCALL * open_port)(const char*, unsigned int) = Vemo_CommOpenWithBaud;
    int(VEMO_STDCALL * close_port)(VemoHandle) = Vemo_CommClose;
    int(FINCARD_STDCALL * arqc)(int, const unsigned char*, unsigned char*, int*) = pboc_genarqc;
    pboc_apdu_fn apdu = NULL;
    return (open_port != NULL) + (close_port != NULL) + (arqc != NULL) + (apdu == NULL) +
           (int)sizeof(vemo_record) + (int)sizeof(fincard_field55);
}
