#include "mifare_exports.h"

namespace vemo::demo {
namespace {

constexpr MifareExports kS50{"S50",
                             false,
                             Vemo_S50DetectCard,
                             Vemo_S50Halt,
                             Vemo_S50GetCardID,
                             Vemo_S50LoadSecKey,
                             Vemo_S50ReadBlock,
                             Vemo_S50WriteBlock,
                             Vemo_S50InitValue,
                             Vemo_S50Increment,
                             Vemo_S50Decrement,
                             Vemo_S50ReadEpprom,
                             Vemo_S50WriteEpprom,
                             Vemo_S50ImportPswFromEpprom};

constexpr MifareExports kS70{"S70",
                             true,
                             Vemo_S70DetectCard,
                             Vemo_S70Halt,
                             Vemo_S70GetCardID,
                             Vemo_S70LoadSecKey,
                             Vemo_S70ReadBlock,
                             Vemo_S70WriteBlock,
                             Vemo_S70InitValue,
                             Vemo_S70Increment,
                             Vemo_S70Decrement,
                             Vemo_S70ReadEpprom,
                             Vemo_S70WriteEpprom,
                             Vemo_S70ImportPswFromEpprom};

}  // namespace

const MifareExports& mifare_exports(bool four_k) {
    return four_k ? kS70 : kS50;
}

}  // namespace vemo::demo
