/* A C99 host of the installed libraries: opens the port given, asks the unit where the card is
 * and checks the payment engine's callback registry. */
#include <stdio.h>
#include <string.h>

#include <driver/api.h>
#include <fincard/api.h>

int main(int argc, char** argv) {
    VemoHandle port;
    unsigned char position[32];
    char version[64];
    int rc;
    if (argc != 2) {
        fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    port = Vemo_CommOpen(argv[1]);
    if (port == NULL) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    memset(position, 0, sizeof position);
    rc = Vemo_CheckCardPosition(port, 0, 0, position, NULL);
    if (rc != VEMO_OK) {
        fprintf(stderr, "card position: %d\n", rc);
        return 1;
    }
    if (Vemo_GetSysVersion(port, version) != VEMO_OK) return 1;
    if (pboc_setcallback("no such callback", NULL) != 1) return 1;
    printf("c99 consumer: %s, card position 0x%02X\n", version, position[0]);
    return Vemo_CommClose(port) == VEMO_OK ? 0 : 1;
}
