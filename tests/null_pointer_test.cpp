// One rule for NULL pointers across the exports: a NULL buffer that the call needs is -201
// before anything is sent.  Every export with pointer parameters is called once with all of them
// given (its arguments pass the checks) and then once with a NULL in each pointer position in
// turn: -201, no frame reaches the unit, the record is untouched, and nothing is written through
// the NULL (which would crash, or be reported under the sanitizers).
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "driver/api.h"
#include "sim_fixture.h"

namespace vemo::test {
namespace {

// The arguments of one call: each pointer parameter asks for its buffer in turn, and the one at
// `null_at` gets NULL instead.
struct Call {
    VemoHandle handle = nullptr;
    char* record = nullptr;
    int null_at = -1;
    int positions = 0;

    template <class T>
    T* ptr() {
        const int at = positions++;
        if (at == null_at) return nullptr;
        return reinterpret_cast<T*>(buffers.at(static_cast<std::size_t>(at)).data());
    }
    struct alignas(16) Buffer : std::array<unsigned char, 4096> {};
    std::array<Buffer, 12> buffers{};
};

struct Export {
    const char* name;
    std::function<int(Call&)> call;
};

// clang-format off
const Export kExports[] = {
    {"Vemo_Reset", [](Call& c) { return Vemo_Reset(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AutoTestMachine", [](Call& c) { return Vemo_AutoTestMachine(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_GetSysVersion", [](Call& c) { return Vemo_GetSysVersion(c.handle, c.ptr<char>()); }},
    {"Vemo_CheckCardPosition", [](Call& c) { return Vemo_CheckCardPosition(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_CheckSensorStates", [](Call& c) { return Vemo_CheckSensorStates(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_CheckSensorVoltage", [](Call& c) { return Vemo_CheckSensorVoltage(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_CheckCardEntry", [](Call& c) { return Vemo_CheckCardEntry(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_GetMachineID", [](Call& c) { return Vemo_GetMachineID(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_RecyclingCount", [](Call& c) { return Vemo_RecyclingCount(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_ReadMagcardDecode", [](Call& c) { return Vemo_ReadMagcardDecode(c.handle, 0, 0, '0', c.ptr<int>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_ReadMagcardUNDecode", [](Call& c) { return Vemo_ReadMagcardUNDecode(c.handle, 0, 0, '0', c.ptr<int>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AutoDetectContactICC", [](Call& c) { return Vemo_AutoDetectContactICC(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_CpuCardActivate", [](Call& c) { return Vemo_CpuCardActivate(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_CpuCardActivateWithVoltage", [](Call& c) { return Vemo_CpuCardActivateWithVoltage(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_CpuT0Apdu", [](Call& c) { return Vemo_CpuT0Apdu(c.handle, 0, 0, 5, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_CpuT1Apdu", [](Call& c) { return Vemo_CpuT1Apdu(c.handle, 0, 0, 5, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_SimCardActivate", [](Call& c) { return Vemo_SimCardActivate(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SimCardActivateWithVoltage", [](Call& c) { return Vemo_SimCardActivateWithVoltage(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SimT0Apdu", [](Call& c) { return Vemo_SimT0Apdu(c.handle, 0, 0, 5, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_SimT1Apdu", [](Call& c) { return Vemo_SimT1Apdu(c.handle, 0, 0, 5, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_SLE4442VerifyPWD", [](Call& c) { return Vemo_SLE4442VerifyPWD(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4442Read", [](Call& c) { return Vemo_SLE4442Read(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4442ReadProtectBit", [](Call& c) { return Vemo_SLE4442ReadProtectBit(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4442ReadSafety", [](Call& c) { return Vemo_SLE4442ReadSafety(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4442Write", [](Call& c) { return Vemo_SLE4442Write(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4442WriteProtectBit", [](Call& c) { return Vemo_SLE4442WriteProtectBit(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4442ChangePWD", [](Call& c) { return Vemo_SLE4442ChangePWD(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4428VerifyPWD", [](Call& c) { return Vemo_SLE4428VerifyPWD(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4428Read", [](Call& c) { return Vemo_SLE4428Read(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4428ReadProtectBit", [](Call& c) { return Vemo_SLE4428ReadProtectBit(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4428Write", [](Call& c) { return Vemo_SLE4428Write(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4428WriteProtectBit", [](Call& c) { return Vemo_SLE4428WriteProtectBit(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_SLE4428ChangePWD", [](Call& c) { return Vemo_SLE4428ChangePWD(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC102VerifyPWD", [](Call& c) { return Vemo_AT88SC102VerifyPWD(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC102Read", [](Call& c) { return Vemo_AT88SC102Read(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC102Security2ErasureApp1", [](Call& c) { return Vemo_AT88SC102Security2ErasureApp1(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC102Security2ErasureApp2", [](Call& c) { return Vemo_AT88SC102Security2ErasureApp2(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC102Write", [](Call& c) { return Vemo_AT88SC102Write(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC102WritePWD", [](Call& c) { return Vemo_AT88SC102WritePWD(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1604VerifyPWD", [](Call& c) { return Vemo_AT88SC1604VerifyPWD(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1604Read", [](Call& c) { return Vemo_AT88SC1604Read(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1604Write", [](Call& c) { return Vemo_AT88SC1604Write(c.handle, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1604WritePWD", [](Call& c) { return Vemo_AT88SC1604WritePWD(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608VerifyPWD", [](Call& c) { return Vemo_AT88SC1608VerifyPWD(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608Read", [](Call& c) { return Vemo_AT88SC1608Read(c.handle, 0, 0, '0', 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608Write", [](Call& c) { return Vemo_AT88SC1608Write(c.handle, 0, 0, '0', 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608ReadFUSE", [](Call& c) { return Vemo_AT88SC1608ReadFUSE(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608InitAuth", [](Call& c) { return Vemo_AT88SC1608InitAuth(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608VerifyAuth", [](Call& c) { return Vemo_AT88SC1608VerifyAuth(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT88SC1608WritePWD", [](Call& c) { return Vemo_AT88SC1608WritePWD(c.handle, 0, 0, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT24CXXRead", [](Call& c) { return Vemo_AT24CXXRead(c.handle, 0, 0, '0', 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT24CXXWrite", [](Call& c) { return Vemo_AT24CXXWrite(c.handle, 0, 0, '0', 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT45DB041Read", [](Call& c) { return Vemo_AT45DB041Read(c.handle, 0, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AT45DB041Write", [](Call& c) { return Vemo_AT45DB041Write(c.handle, 0, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_AutoDetectNonContactICC", [](Call& c) { return Vemo_AutoDetectNonContactICC(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50GetCardID", [](Call& c) { return Vemo_S50GetCardID(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50LoadSecKey", [](Call& c) { return Vemo_S50LoadSecKey(c.handle, 0, 0, 1, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50ReadBlock", [](Call& c) { return Vemo_S50ReadBlock(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50WriteBlock", [](Call& c) { return Vemo_S50WriteBlock(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50InitValue", [](Call& c) { return Vemo_S50InitValue(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50Increment", [](Call& c) { return Vemo_S50Increment(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50Decrement", [](Call& c) { return Vemo_S50Decrement(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50ReadEpprom", [](Call& c) { return Vemo_S50ReadEpprom(c.handle, 0, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S50WriteEpprom", [](Call& c) { return Vemo_S50WriteEpprom(c.handle, 0, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70GetCardID", [](Call& c) { return Vemo_S70GetCardID(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70LoadSecKey", [](Call& c) { return Vemo_S70LoadSecKey(c.handle, 0, 0, 1, '0', c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70ReadBlock", [](Call& c) { return Vemo_S70ReadBlock(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70WriteBlock", [](Call& c) { return Vemo_S70WriteBlock(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70InitValue", [](Call& c) { return Vemo_S70InitValue(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70Increment", [](Call& c) { return Vemo_S70Increment(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70Decrement", [](Call& c) { return Vemo_S70Decrement(c.handle, 0, 0, 1, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70ReadEpprom", [](Call& c) { return Vemo_S70ReadEpprom(c.handle, 0, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_S70WriteEpprom", [](Call& c) { return Vemo_S70WriteEpprom(c.handle, 0, 0, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_ULGetCardID", [](Call& c) { return Vemo_ULGetCardID(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_ULReadBlock", [](Call& c) { return Vemo_ULReadBlock(c.handle, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_ULWriteBlock", [](Call& c) { return Vemo_ULWriteBlock(c.handle, 0, 0, 4, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_TypeA_Activate", [](Call& c) { return Vemo_TypeA_Activate(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_TypeA_ReadATR", [](Call& c) { return Vemo_TypeA_ReadATR(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_TypeA_PPSRequest", [](Call& c) { return Vemo_TypeA_PPSRequest(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_TypeA_APDU", [](Call& c) { return Vemo_TypeA_APDU(c.handle, 0, 0, '1', c.ptr<unsigned char>(), 5, c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_TypeB_Activate", [](Call& c) { return Vemo_TypeB_Activate(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_TypeB_ReadATR", [](Call& c) { return Vemo_TypeB_ReadATR(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_TypeB_PPSRequest", [](Call& c) { return Vemo_TypeB_PPSRequest(c.handle, 0, 0, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_TypeB_APDU", [](Call& c) { return Vemo_TypeB_APDU(c.handle, 0, 0, '1', c.ptr<unsigned char>(), 5, c.ptr<unsigned char>(), c.ptr<int>(), c.record); }},
    {"Vemo_15693GetUid", [](Call& c) { return Vemo_15693GetUid(c.handle, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693ReadData", [](Call& c) { return Vemo_15693ReadData(c.handle, 1, c.ptr<unsigned char>(), 0, 1, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693WriteData", [](Call& c) { return Vemo_15693WriteData(c.handle, 1, c.ptr<unsigned char>(), 0, 1, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693ChooseCard", [](Call& c) { return Vemo_15693ChooseCard(c.handle, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693GetMessage", [](Call& c) { return Vemo_15693GetMessage(c.handle, 1, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693ReadSafeBit", [](Call& c) { return Vemo_15693ReadSafeBit(c.handle, 1, c.ptr<unsigned char>(), 0, 1, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693WriteDSFID", [](Call& c) { return Vemo_15693WriteDSFID(c.handle, 1, c.ptr<unsigned char>(), 0, c.record); }},
    {"Vemo_15693WriteAFI", [](Call& c) { return Vemo_15693WriteAFI(c.handle, 1, c.ptr<unsigned char>(), 0, c.record); }},
    {"Vemo_15693LockBlock", [](Call& c) { return Vemo_15693LockBlock(c.handle, 1, c.ptr<unsigned char>(), 1, c.record); }},
    {"Vemo_15693LockAFI", [](Call& c) { return Vemo_15693LockAFI(c.handle, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_15693LockDSFID", [](Call& c) { return Vemo_15693LockDSFID(c.handle, 1, c.ptr<unsigned char>(), c.record); }},
    {"Vemo_ReadRecordFile", [](Call& c) { return Vemo_ReadRecordFile(c.handle, 0, 0, c.ptr<int>(), c.ptr<unsigned char>()); }},
    {"Vemo_ReadSocialSecurityIDNum", [](Call& c) { return Vemo_ReadSocialSecurityIDNum(c.handle, 0, 0, c.ptr<unsigned char>()); }},
    {"Vemo_ReadSocialSecurityName", [](Call& c) { return Vemo_ReadSocialSecurityName(c.handle, 0, 0, c.ptr<unsigned char>()); }},
    {"Vemo_ReadSocialSecurityGender", [](Call& c) { return Vemo_ReadSocialSecurityGender(c.handle, 0, 0, c.ptr<unsigned char>()); }},
    {"Vemo_ReadSocialSecurityInfo", [](Call& c) { return Vemo_ReadSocialSecurityInfo(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>()); }},
    {"Vemo_AutoReadSocialSecurityInfo", [](Call& c) { return Vemo_AutoReadSocialSecurityInfo(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>()); }},
    {"Vemo_AutoReadSocialSecurityCardID", [](Call& c) { return Vemo_AutoReadSocialSecurityCardID(c.handle, 0, 0, c.ptr<unsigned char>()); }},
    {"Vemo_AutoReadSocialSecurityInfoAndCardID", [](Call& c) { return Vemo_AutoReadSocialSecurityInfoAndCardID(c.handle, 0, 0, c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>(), c.ptr<unsigned char>()); }},
    {"Vemo_ReadICCardNum", [](Call& c) { return Vemo_ReadICCardNum(c.handle, 0, 0, c.ptr<int>(), c.ptr<unsigned char>()); }},
    {"Vemo_TypeAReadICCardNum", [](Call& c) { return Vemo_TypeAReadICCardNum(c.handle, 0, 0, c.ptr<int>(), c.ptr<unsigned char>()); }},
    {"Vemo_GetIdCardNo", [](Call& c) { return Vemo_GetIdCardNo(c.handle, 0, 0, c.ptr<char>(), c.record); }},
};
// clang-format on

class NullPointerTest : public SimTest {};

TEST_F(NullPointerTest, EveryNeededPointerIsCheckedBeforeAnythingIsSent) {
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        Call full;
        full.handle = handle;
        full.record = record_buffer();
        const int rc = e.call(full);
        // With every buffer given the arguments pass the checks: the command is sent (the
        // library's version text is the one call without traffic).
        EXPECT_NE(rc, VEMO_ERR_PARAM);
        const bool sends = std::string(e.name) != "Vemo_GetSysVersion";
        EXPECT_EQ(take_frames().empty(), !sends);
        ASSERT_GT(full.positions, 0);

        for (int at = 0; at < full.positions; ++at) {
            SCOPED_TRACE("NULL at pointer " + std::to_string(at));
            Call c;
            c.handle = handle;
            c.record = record_buffer();
            std::strcpy(c.record, "untouched");
            c.null_at = at;
            EXPECT_EQ(e.call(c), VEMO_ERR_PARAM);
            EXPECT_TRUE(take_frames().empty());
            EXPECT_STREQ(c.record, "untouched");
        }
    }
}

// The table holds every export that takes a pointer besides its record, so a new export cannot
// escape the rule unnoticed.
TEST(NullPointerTable, CoversEveryExportWithPointers) {
    std::ifstream in(VEMO_SOURCE_DIR "/driver/api.h");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    // The header without its comments.
    std::string header;
    const std::string all = text.str();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all.compare(i, 2, "/*") == 0) {
            i = all.find("*/", i + 2);
            ASSERT_NE(i, std::string::npos);
            ++i;
            continue;
        }
        header += all[i];
    }
    std::set<std::string> listed;
    for (const Export& e : kExports)
        listed.insert(e.name);
    int exports = 0;
    const std::string marker = "VEMO_STDCALL ";
    for (std::size_t at = header.find(marker); at != std::string::npos;
         at = header.find(marker, at + 1)) {
        const std::size_t name_at = at + marker.size();
        const std::size_t open = header.find('(', name_at);
        const std::size_t close = header.find(')', open);
        const std::string name = header.substr(name_at, open - name_at);
        std::string params = header.substr(open + 1, close - open - 1);
        if (name.rfind("Vemo_", 0) != 0) continue;  // the macro definitions
        ++exports;
        if (const std::size_t r = params.find("CommRecord"); r != std::string::npos)
            params.erase(params.rfind('*', r));
        const bool takes_pointer = params.find('*') != std::string::npos;
        if (takes_pointer && name.rfind("Vemo_Comm", 0) != 0) {
            EXPECT_EQ(listed.count(name), 1u) << name << " is missing from the table";
        }
        listed.erase(name);
    }
    EXPECT_GT(exports, 100);
    EXPECT_TRUE(listed.empty()) << *listed.begin() << " is not an export";
}

TEST_F(NullPointerTest, OpenWithoutAPortNameGivesNoHandle) {
    EXPECT_EQ(Vemo_CommOpen(nullptr), handle);  // one port per process: the open one
    Vemo_CommClose(handle);
    handle = nullptr;
    EXPECT_EQ(Vemo_CommOpen(nullptr), nullptr);
    EXPECT_EQ(Vemo_CommOpenWithBaud(nullptr, 9600), nullptr);
}

}  // namespace
}  // namespace vemo::test
