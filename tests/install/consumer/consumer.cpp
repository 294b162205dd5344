// A C++ host of the installed libraries: feeds the bank card the virtual unit's operator hands
// in and reads its number through the driver and the payment engine together.
#include <driver/api.h>
#include <fincard/api.h>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    VemoHandle port = Vemo_CommOpen(argv[1]);
    if (!port) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    if (int rc = Vemo_EnterCard(port, 0, 0, '2', nullptr); rc != VEMO_OK) {
        std::fprintf(stderr, "enter card: %d\n", rc);
        return 1;
    }
    // Entry closes again once the unit has taken the card in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    unsigned char entry[32] = {};
    while (Vemo_CheckCardEntry(port, 0, 0, entry, nullptr) == VEMO_OK && entry[0] != 0x30) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "no card came in\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unsigned char number[FINCARD_CARDNO_MAX] = {};
    int length = 0;
    if (int rc = Vemo_ReadICCardNum(port, 0, 0, &length, number); rc != 0 || length <= 0) {
        std::fprintf(stderr, "card number: %d (length %d)\n", rc, length);
        return 1;
    }
    std::printf("c++ consumer: card number data of %d bytes:", length);
    for (int i = 0; i < length; ++i)
        std::printf(" %02X", number[i]);
    std::printf("\n");
    return Vemo_CommClose(port) == VEMO_OK ? 0 : 1;
}
