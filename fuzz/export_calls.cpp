#include "export_calls.h"

#include <functional>
#include <vector>

namespace vemo::test {
namespace {

using u8 = unsigned char;

// A buffer of exactly `n` bytes on the heap.
struct Buf {
    explicit Buf(std::size_t n) : bytes(n ? n : 1) {}
    u8* p() { return bytes.data(); }
    std::vector<u8> bytes;
};

}  // namespace

const std::vector<ExportCall>& export_calls() {
    static const std::vector<ExportCall> table = {
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf d(24);
            Vemo_Reset(h, 0, 0, '0' + in.byte() % 5, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(24);
            Vemo_CheckCardPosition(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(24);
            Vemo_CheckSensorStates(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(24);
            Vemo_CheckSensorVoltage(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(24);
            Vemo_GetMachineID(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(24);
            Vemo_AutoTestMachine(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf d(300);
            int n = 0;
            Vemo_ReadMagcardDecode(h, 0, 0, '0' + in.byte() % 7, &n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf d(300);
            int n = 0;
            Vemo_ReadMagcardUNDecode(h, 0, 0, '0' + in.byte() % 7, &n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf type(1), atr(254), len(1);
            if (in.byte() & 1)
                Vemo_CpuCardActivate(h, 0, 0, type.p(), atr.p(), len.p(), r);
            else
                Vemo_SimCardActivate(h, 0, 0, type.p(), atr.p(), len.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes apdu = in.bytes(4 + in.byte() % 40);
            Buf resp(300);
            int n = 0;
            if (in.byte() & 1)
                Vemo_CpuT0Apdu(h, 0, 0, static_cast<int>(apdu.size()), apdu.data(), resp.p(), &n,
                               r);
            else
                Vemo_CpuT1Apdu(h, 0, 0, static_cast<int>(apdu.size()), apdu.data(), resp.p(), &n,
                               r);
        },
        // SLE4442 / SLE4428
        [](VemoHandle h, FuzzInput& in, char* r) {
            switch (in.byte() % 6) {
                case 0:
                    Vemo_SLE4442Reset(h, 0, 0, r);
                    break;
                case 1:
                    Vemo_SLE4428Reset(h, 0, 0, r);
                    break;
                case 2:
                    Vemo_AT88SC102Reset(h, 0, 0, r);
                    break;
                case 3:
                    Vemo_AT88SC1604Reset(h, 0, 0, r);
                    break;
                case 4:
                    Vemo_AT88SC1608Reset(h, 0, 0, r);
                    break;
                default:
                    Vemo_AT45DB041Reset(h, 0, 0, r);
                    break;
            }
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes psc = in.bytes(3);
            Vemo_SLE4442VerifyPWD(h, 0, 0, psc.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 a = in.byte(), n = in.byte();
            Buf d(n);
            Vemo_SLE4442Read(h, 0, 0, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(32);
            Vemo_SLE4442ReadProtectBit(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(4);
            Vemo_SLE4442ReadSafety(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 a = in.byte(), n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_SLE4442Write(h, 0, 0, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 a = in.byte(), n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_SLE4442WriteProtectBit(h, 0, 0, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes psc = in.bytes(3);
            Vemo_SLE4442ChangePWD(h, 0, 0, psc.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes psc = in.bytes(2);
            Vemo_SLE4428VerifyPWD(h, 0, 0, psc.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            const u8 n = in.byte();
            Buf d(n);
            Vemo_SLE4428Read(h, 0, 0, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            const u8 n = in.byte();
            Buf d(n);
            Vemo_SLE4428ReadProtectBit(h, 0, 0, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            const u8 n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_SLE4428Write(h, 0, 0, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            const u8 n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_SLE4428WriteProtectBit(h, 0, 0, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes psc = in.bytes(2);
            Vemo_SLE4428ChangePWD(h, 0, 0, psc.data(), r);
        },
        // AT88SC102 / 1604 / 1608
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes psc = in.bytes(2);
            Vemo_AT88SC102VerifyPWD(h, 0, 0, psc.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 a = in.byte(), n = in.byte();
            Buf d(n);
            Vemo_AT88SC102Read(h, 0, 0, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 a = in.byte(), n = in.byte();
            Vemo_AT88SC102Security1Erasure(h, 0, 0, a, n, r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes k = in.bytes(6);
            Vemo_AT88SC102Security2ErasureApp1(h, 0, 0, k.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 f = '0' + in.byte() % 2;
            const Bytes k = in.bytes(4);
            Vemo_AT88SC102Security2ErasureApp2(h, 0, 0, f, k.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 a = in.byte(), n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_AT88SC102Write(h, 0, 0, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 i = '0' + in.byte() % 3;
            const Bytes p = in.bytes(6);
            Vemo_AT88SC102WritePWD(h, 0, 0, i, p.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Vemo_AT88SC102SetMode(h, 0, 0, '0' + in.byte() % 3, r);
        },
        [](VemoHandle h, FuzzInput&, char* r) { Vemo_AT88SC102DisableEC2(h, 0, 0, r); },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 i = '0' + in.byte() % 9;
            const Bytes p = in.bytes(2);
            Vemo_AT88SC1604VerifyPWD(h, 0, 0, i, p.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            const u8 n = in.byte();
            Buf d(n);
            Vemo_AT88SC1604Read(h, 0, 0, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            Vemo_AT88SC1604Erasure(h, 0, 0, a, in.byte(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int a = static_cast<int>(in.word());
            const u8 n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_AT88SC1604Write(h, 0, 0, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 i = '0' + in.byte() % 9;
            const Bytes p = in.bytes(2);
            Vemo_AT88SC1604WritePWD(h, 0, 0, i, p.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Vemo_AT88SC1604Personalization(h, 0, 0, '0' + in.byte() % 3, r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 i = 0x30 + in.byte() % 16;
            const Bytes p = in.bytes(3);
            Vemo_AT88SC1608VerifyPWD(h, 0, 0, i, p.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 z = '0' + in.byte() % 9, a = in.byte(), n = in.byte();
            Buf d(n);
            Vemo_AT88SC1608Read(h, 0, 0, z, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 z = '0' + in.byte() % 9, a = in.byte(), n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_AT88SC1608Write(h, 0, 0, z, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf f(3);
            Vemo_AT88SC1608ReadFUSE(h, 0, 0, f.p(), f.p() + 1, f.p() + 2, r);
        },
        [](VemoHandle h, FuzzInput&, char* r) { Vemo_AT88SC1608WriteFUSE(h, 0, 0, r); },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes a = in.bytes(8);
            Vemo_AT88SC1608InitAuth(h, 0, 0, a.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const Bytes a = in.bytes(8);
            Vemo_AT88SC1608VerifyAuth(h, 0, 0, a.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 i = 0x30 + in.byte() % 16;
            const Bytes p = in.bytes(3);
            Vemo_AT88SC1608WritePWD(h, 0, 0, i, p.data(), r);
        },
        // AT24Cxx / AT45DB041
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 t = '0' + in.byte() % 7;
            const int a = static_cast<int>(in.word());
            const int n = in.byte();
            Buf d(n < 4 ? 4 : n);
            Vemo_AT24CXXRead(h, 0, 0, t, a, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 t = '0' + in.byte() % 7;
            const int a = static_cast<int>(in.word());
            const int n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_AT24CXXWrite(h, 0, 0, t, a, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf d(264);
            Vemo_AT45DB041Read(h, 0, 0, static_cast<int>(in.word()), d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const int p = static_cast<int>(in.word());
            const Bytes d = in.bytes(264);
            Vemo_AT45DB041Write(h, 0, 0, p, d.data(), r);
        },
        // Mifare and UltraLight
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(24);
            Vemo_AutoDetectNonContactICC(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf d(10);
            (in.byte() & 1 ? Vemo_S50GetCardID : Vemo_S70GetCardID)(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 s = in.byte() % 40, t = '0' + in.byte() % 2;
            const Bytes k = in.bytes(6);
            (s < 16 ? Vemo_S50LoadSecKey : Vemo_S70LoadSecKey)(h, 0, 0, s, t, k.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 s = in.byte() % 40, b = in.byte() % 16;
            Buf d(16);
            (s < 16 ? Vemo_S50ReadBlock : Vemo_S70ReadBlock)(h, 0, 0, s, b, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 s = in.byte() % 40, b = in.byte() % 16;
            const Bytes d = in.bytes(16);
            (s < 16 ? Vemo_S50WriteBlock : Vemo_S70WriteBlock)(h, 0, 0, s, b, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 op = in.byte() % 3, s = in.byte() % 16, b = in.byte() % 4;
            const Bytes v = in.bytes(4);
            (op == 0   ? Vemo_S50InitValue
             : op == 1 ? Vemo_S50Increment
                       : Vemo_S50Decrement)(h, 0, 0, s, b, v.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 hi = in.byte(), lo = in.byte(), n = in.byte();
            Buf d(n);
            Vemo_S50ReadEpprom(h, 0, 0, hi, lo, n, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 hi = in.byte(), lo = in.byte(), n = in.byte();
            const Bytes d = in.bytes(n);
            Vemo_S70WriteEpprom(h, 0, 0, hi, lo, n, d.data(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 hi = in.byte(), lo = in.byte();
            Vemo_S50ImportPswFromEpprom(h, 0, 0, hi, lo, r);
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf d(10);
            Vemo_ULGetCardID(h, 0, 0, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            Buf d(16);
            Vemo_ULReadBlock(h, 0, 0, in.byte() % 16, d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 p = in.byte() % 16;
            const Bytes d = in.bytes(16);
            Vemo_ULWriteBlock(h, 0, 0, p, d.data(), r);
        },
        // Type A / B
        [](VemoHandle h, FuzzInput& in, char* r) {
            int n = 0;
            if (in.byte() & 1) {
                Buf d(292);
                Vemo_TypeA_Activate(h, 0, 0, d.p(), &n, r);
            } else {
                Buf d(24);
                Vemo_TypeB_Activate(h, 0, 0, d.p(), &n, r);
            }
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 link = '0' + in.byte() % 2;
            const Bytes apdu = in.bytes(4 + in.byte() % 40);
            Buf resp(291);
            int n = 0;
            (in.byte() & 1 ? Vemo_TypeA_APDU : Vemo_TypeB_APDU)(
                h, 0, 0, link, apdu.data(), static_cast<int>(apdu.size()), resp.p(), &n, r);
        },
        // ISO 15693
        [](VemoHandle h, FuzzInput&, char* r) {
            Buf uid(8);
            Vemo_15693GetUid(h, uid.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 use = in.byte() & 1;
            const Bytes uid = in.bytes(8);
            const u8 s = in.byte(), n = in.byte() % 64;
            Buf d(4u * n < 4 ? 4 : 4u * n);
            Buf c(1);
            Vemo_15693ReadData(h, use, uid.data(), s, n, d.p(), c.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 use = in.byte() & 1;
            const Bytes uid = in.bytes(8);
            const u8 s = in.byte(), n = in.byte() % 64;
            const Bytes d = in.bytes(4u * n);
            Buf c(1);
            Vemo_15693WriteData(h, use, uid.data(), s, n, d.data(), c.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 use = in.byte() & 1;
            const Bytes uid = in.bytes(8);
            Buf info(15);
            Vemo_15693GetMessage(h, use, uid.data(), info.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 use = in.byte() & 1;
            const Bytes uid = in.bytes(8);
            const u8 s = in.byte(), n = in.byte() % 64;
            Buf c(1);
            Buf d(n < 4 ? 4 : n);
            Vemo_15693ReadSafeBit(h, use, uid.data(), s, n, c.p(), d.p(), r);
        },
        [](VemoHandle h, FuzzInput& in, char* r) {
            const u8 use = in.byte() & 1;
            const Bytes uid = in.bytes(8);
            const u8 op = in.byte() % 5, v = in.byte();
            switch (op) {
                case 0:
                    Vemo_15693WriteDSFID(h, use, uid.data(), v, r);
                    break;
                case 1:
                    Vemo_15693WriteAFI(h, use, uid.data(), v, r);
                    break;
                case 2:
                    Vemo_15693LockBlock(h, use, uid.data(), v, r);
                    break;
                case 3:
                    Vemo_15693LockAFI(h, use, uid.data(), r);
                    break;
                default:
                    Vemo_15693LockDSFID(h, use, uid.data(), r);
                    break;
            }
        },
        // Application flows over many commands
        [](VemoHandle h, FuzzInput& in, char*) {
            Buf no(36);
            int n = 0;
            (in.byte() & 1 ? Vemo_ReadICCardNum : Vemo_TypeAReadICCardNum)(h, 0, 0, &n, no.p());
        },
        [](VemoHandle h, FuzzInput&, char*) {
            Buf pan(19);
            int n = 0;
            Vemo_ReadRecordFile(h, 0, 0, &n, pan.p());
        },
        [](VemoHandle h, FuzzInput&, char* r) {
            char id[11];
            Vemo_GetIdCardNo(h, 0, 0, id, r);
        },
    };
    return table;
}

}  // namespace vemo::test
