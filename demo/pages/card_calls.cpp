#include "card_calls.h"

#include "driver/api.h"

namespace vemo::demo {

LibraryCall enter_card(unsigned char mode) {
    return [mode](const Link& l, char* rec) {
        return Vemo_EnterCard(l.handle, l.use_addr, l.mac_addr, mode, rec);
    };
}

LibraryCall move_card(unsigned char to) {
    return [to](const Link& l, char* rec) {
        return Vemo_MoveCard(l.handle, l.use_addr, l.mac_addr, to, rec);
    };
}

}  // namespace vemo::demo
