// The virtual unit's card-file loader fed any text as a card file; a card it accepts is made,
// written back out and loaded again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sim/cards/card.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("card-file", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    vemo::sim::CardLibrary library;
    std::string error;
    if (!library.load_file(path, error)) return 0;
    for (const std::string& id : library.ids()) {
        auto card = library.make(id, error);
        if (!card) __builtin_trap();  // it loaded, so it must make a card
        const std::string text = card->to_json().dump();
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            return 0;
        vemo::sim::CardLibrary again;
        if (!again.load_file(path, error)) __builtin_trap();  // what it wrote, it must read
    }
    return 0;
}
