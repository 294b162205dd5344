"""Finding and loading the two libraries, and the C prototype of every export."""

from __future__ import annotations

import ctypes
import os
import threading
from dataclasses import dataclass
from typing import Dict, List, Optional

DRIVER_SONAME = "libVemo_Dll.so.1"
ENGINE_SONAME = "libfincard.so.1"

# Largest communication record (text and NUL) any command writes (VEMO_RECORD_MAX).
RECORD_MAX = 16384

# Each export's parameters, one letter each: H the port handle, B unsigned char, U unsigned int,
# I int, P a pointer to bytes or characters, IP int*, V void*.  Every export returns int, but the
# two opens, which return the handle.  The tests check this table against driver/api.h and
# fincard/api.h.
PROTOTYPES: Dict[str, str] = {
    "Vemo_CommOpen": "P",
    "Vemo_CommOpenWithBaud": "P U",
    "Vemo_CommClose": "H",
    "Vemo_CommLastOpenError": "",
    "Vemo_Reset": "H B B B P P",
    "Vemo_EnterCard": "H B B B P",
    "Vemo_MoveCard": "H B B B P",
    "Vemo_setStopPos": "H B B B P",
    "Vemo_SetCommBaud": "H B B B P",
    "Vemo_AutoTestMachine": "H B B P P",
    "Vemo_Eot": "H B B P",
    "Vemo_GetSysVersion": "H P",
    "Vemo_CheckCardPosition": "H B B P P",
    "Vemo_CheckSensorStates": "H B B P P",
    "Vemo_CheckSensorVoltage": "H B B P P",
    "Vemo_CheckCardEntry": "H B B P P",
    "Vemo_GetMachineID": "H B B P P",
    "Vemo_RecyclingCount": "H B B P P",
    "Vemo_RecyclingClear": "H B B P",
    "Vemo_ReadMagcardDecode": "H B B B IP P P",
    "Vemo_ReadMagcardUNDecode": "H B B B IP P P",
    "Vemo_ClearMagCardData": "H B B P",
    "Vemo_AutoDetectContactICC": "H B B P P",
    "Vemo_IcCardPowerOn": "H B B B P",
    "Vemo_IcCardPowerOff": "H B B P",
    "Vemo_PCSCControl": "H B B B P",
    "Vemo_CpuCardActivate": "H B B P P P P",
    "Vemo_CpuCardActivateWithVoltage": "H B B B P P P P",
    "Vemo_CpuCardPowerOff": "H B B P",
    "Vemo_CpuT0Apdu": "H B B I P P IP P",
    "Vemo_CpuT1Apdu": "H B B I P P IP P",
    "Vemo_SimCardActivate": "H B B P P P P",
    "Vemo_SimCardActivateWithVoltage": "H B B B P P P P",
    "Vemo_SimCardPowerOff": "H B B P",
    "Vemo_SimT0Apdu": "H B B I P P IP P",
    "Vemo_SimT1Apdu": "H B B I P P IP P",
    "Vemo_SelectSimSlot": "H B B B P",
    "Vemo_Led1Control": "H B B B P",
    "Vemo_Led2Control": "H B B B P",
    "Vemo_SLE4442Reset": "H B B P",
    "Vemo_SLE4442VerifyPWD": "H B B P P",
    "Vemo_SLE4442Read": "H B B B B P P",
    "Vemo_SLE4442ReadProtectBit": "H B B P P",
    "Vemo_SLE4442ReadSafety": "H B B P P",
    "Vemo_SLE4442Write": "H B B B B P P",
    "Vemo_SLE4442WriteProtectBit": "H B B B B P P",
    "Vemo_SLE4442ChangePWD": "H B B P P",
    "Vemo_SLE4428Reset": "H B B P",
    "Vemo_SLE4428VerifyPWD": "H B B P P",
    "Vemo_SLE4428Read": "H B B I B P P",
    "Vemo_SLE4428ReadProtectBit": "H B B I B P P",
    "Vemo_SLE4428Write": "H B B I B P P",
    "Vemo_SLE4428WriteProtectBit": "H B B I B P P",
    "Vemo_SLE4428ChangePWD": "H B B P P",
    "Vemo_AT88SC102Reset": "H B B P",
    "Vemo_AT88SC102VerifyPWD": "H B B P P",
    "Vemo_AT88SC102Read": "H B B B B P P",
    "Vemo_AT88SC102Security1Erasure": "H B B B B P",
    "Vemo_AT88SC102Security2ErasureApp1": "H B B P P",
    "Vemo_AT88SC102Security2ErasureApp2": "H B B B P P",
    "Vemo_AT88SC102Write": "H B B B B P P",
    "Vemo_AT88SC102WritePWD": "H B B B P P",
    "Vemo_AT88SC102SetMode": "H B B B P",
    "Vemo_AT88SC102DisableEC2": "H B B P",
    "Vemo_AT88SC1604Reset": "H B B P",
    "Vemo_AT88SC1604VerifyPWD": "H B B B P P",
    "Vemo_AT88SC1604Read": "H B B I B P P",
    "Vemo_AT88SC1604Erasure": "H B B I B P",
    "Vemo_AT88SC1604Write": "H B B I B P P",
    "Vemo_AT88SC1604WritePWD": "H B B B P P",
    "Vemo_AT88SC1604Personalization": "H B B B P",
    "Vemo_AT88SC1608Reset": "H B B P",
    "Vemo_AT88SC1608VerifyPWD": "H B B B P P",
    "Vemo_AT88SC1608Read": "H B B B B B P P",
    "Vemo_AT88SC1608Write": "H B B B B B P P",
    "Vemo_AT88SC1608ReadFUSE": "H B B P P P P",
    "Vemo_AT88SC1608WriteFUSE": "H B B P",
    "Vemo_AT88SC1608InitAuth": "H B B P P",
    "Vemo_AT88SC1608VerifyAuth": "H B B P P",
    "Vemo_AT88SC1608WritePWD": "H B B B P P",
    "Vemo_AT24CXXRead": "H B B B I I P P",
    "Vemo_AT24CXXWrite": "H B B B I I P P",
    "Vemo_AT45DB041Reset": "H B B P",
    "Vemo_AT45DB041Read": "H B B I P P",
    "Vemo_AT45DB041Write": "H B B I P P",
    "Vemo_AutoDetectNonContactICC": "H B B P P",
    "Vemo_S50DetectCard": "H B B P",
    "Vemo_S50GetCardID": "H B B P P",
    "Vemo_S50LoadSecKey": "H B B B B P P",
    "Vemo_S50ReadBlock": "H B B B B P P",
    "Vemo_S50WriteBlock": "H B B B B P P",
    "Vemo_S50InitValue": "H B B B B P P",
    "Vemo_S50Increment": "H B B B B P P",
    "Vemo_S50Decrement": "H B B B B P P",
    "Vemo_S50Halt": "H B B P",
    "Vemo_S50ReadEpprom": "H B B B B B P P",
    "Vemo_S50WriteEpprom": "H B B B B B P P",
    "Vemo_S50ImportPswFromEpprom": "H B B B B P",
    "Vemo_S70DetectCard": "H B B P",
    "Vemo_S70GetCardID": "H B B P P",
    "Vemo_S70LoadSecKey": "H B B B B P P",
    "Vemo_S70ReadBlock": "H B B B B P P",
    "Vemo_S70WriteBlock": "H B B B B P P",
    "Vemo_S70InitValue": "H B B B B P P",
    "Vemo_S70Increment": "H B B B B P P",
    "Vemo_S70Decrement": "H B B B B P P",
    "Vemo_S70Halt": "H B B P",
    "Vemo_S70ReadEpprom": "H B B B B B P P",
    "Vemo_S70WriteEpprom": "H B B B B B P P",
    "Vemo_S70ImportPswFromEpprom": "H B B B B P",
    "Vemo_ULDetectCard": "H B B P",
    "Vemo_ULGetCardID": "H B B P P",
    "Vemo_ULReadBlock": "H B B B P P",
    "Vemo_ULWriteBlock": "H B B B P P",
    "Vemo_ULHalt": "H B B P",
    "Vemo_TypeA_Activate": "H B B P IP P",
    "Vemo_TypeA_ReadATR": "H B B P IP P",
    "Vemo_TypeA_PPSRequest": "H B B P P",
    "Vemo_TypeA_APDU": "H B B B P I P IP P",
    "Vemo_TypeA_Deselect": "H B B P",
    "Vemo_TypeA_Halt": "H B B P",
    "Vemo_TypeB_Activate": "H B B P IP P",
    "Vemo_TypeB_ReadATR": "H B B P IP P",
    "Vemo_TypeB_PPSRequest": "H B B P P",
    "Vemo_TypeB_APDU": "H B B B P I P IP P",
    "Vemo_TypeB_Deselect": "H B B P",
    "Vemo_TypeB_Halt": "H B B P",
    "Vemo_15693GetUid": "H P P",
    "Vemo_15693ReadData": "H B P B B P P P",
    "Vemo_15693WriteData": "H B P B B P P P",
    "Vemo_15693ChooseCard": "H B P P",
    "Vemo_15693GetMessage": "H B P P P",
    "Vemo_15693ReadSafeBit": "H B P B B P P P",
    "Vemo_15693WriteDSFID": "H B P B P",
    "Vemo_15693WriteAFI": "H B P B P",
    "Vemo_15693LockBlock": "H B P B P",
    "Vemo_15693LockAFI": "H B P P",
    "Vemo_15693LockDSFID": "H B P P",
    "Vemo_SelectPSE": "H B B",
    "Vemo_ReadPSEDirFile": "H B B",
    "Vemo_SelectADFFile": "H B B",
    "Vemo_GPOCMD": "H B B",
    "Vemo_ReadRecordFile": "H B B IP P",
    "Vemo_SelectSocialSecurityApp": "H B B",
    "Vemo_SelectSocialSecurityBasicFile": "H B B",
    "Vemo_ReadSocialSecurityIDNum": "H B B P",
    "Vemo_ReadSocialSecurityName": "H B B P",
    "Vemo_ReadSocialSecurityGender": "H B B P",
    "Vemo_ReadSocialSecurityInfo": "H B B P P P P P P",
    "Vemo_AutoReadSocialSecurityInfo": "H B B P P P P P P",
    "Vemo_AutoReadSocialSecurityCardID": "H B B P",
    "Vemo_AutoReadSocialSecurityInfoAndCardID": "H B B P P P P P P P",
    "Vemo_ReadICCardNum": "H B B IP P",
    "Vemo_TypeAReadICCardNum": "H B B IP P",
    "Vemo_GetIdCardNo": "H B B P P",
    "pboc_setcallback": "P V",
    "pboc_readiccardNum": "IP P",
    "pboc_gettagvalue": "I I I",
    "pboc_get55data": "I P P P IP P IP",
    "pboc_genarqc": "I P P IP",
    "pboc_geticinformation": "I P P IP P IP P IP P P P P IP P IP P P P",
    "pboc_electronicbalance": "P",
    "pboc_gettraderecord": "P",
    "pboc_arqcexeicscript": "P P P IP",
}

RETURNS_HANDLE = ("Vemo_CommOpen", "Vemo_CommOpenWithBaud")

_CTYPES = {
    "H": ctypes.c_void_p,
    "B": ctypes.c_ubyte,
    "U": ctypes.c_uint,
    "I": ctypes.c_int,
    # Byte buffers go in as bytes and come out through create_string_buffer: both pass as char*.
    "P": ctypes.c_char_p,
    "IP": ctypes.POINTER(ctypes.c_int),
    "V": ctypes.c_void_p,
}


class LibraryNotFound(OSError):
    """The driver or the payment engine could not be loaded."""


@dataclass(frozen=True)
class Libraries:
    driver: ctypes.CDLL
    engine: ctypes.CDLL
    # The folder the driver was loaded from: texts and vemo-sim are looked for beside it.
    directory: str


_lock = threading.Lock()
_loaded: Optional[Libraries] = None


def _declare(library: ctypes.CDLL, prefix: str) -> None:
    for name, signature in PROTOTYPES.items():
        if not name.startswith(prefix):
            continue
        function = getattr(library, name)
        function.argtypes = [_CTYPES[letter] for letter in signature.split()]
        function.restype = ctypes.c_void_p if name in RETURNS_HANDLE else ctypes.c_int


class _DlInfo(ctypes.Structure):
    _fields_ = [
        ("dli_fname", ctypes.c_char_p),
        ("dli_fbase", ctypes.c_void_p),
        ("dli_sname", ctypes.c_char_p),
        ("dli_saddr", ctypes.c_void_p),
    ]


def _directory_of(library: ctypes.CDLL, symbol: str) -> str:
    """The folder of the file the dynamic loader took `library` from."""
    process = ctypes.CDLL(None)
    info = _DlInfo()
    address = ctypes.cast(getattr(library, symbol), ctypes.c_void_p)
    if process.dladdr(address, ctypes.byref(info)) == 0 or not info.dli_fname:
        return ""
    return os.path.dirname(os.path.realpath(os.fsdecode(info.dli_fname)))


def search_path() -> List[str]:
    """The folders of VEMO_LIBRARY_PATH, in order (empty: the dynamic loader's own search)."""
    return [d for d in os.environ.get("VEMO_LIBRARY_PATH", "").split(os.pathsep) if d]


def load() -> Libraries:
    """The two libraries, loaded once per process: from the first folder of VEMO_LIBRARY_PATH
    that holds the driver, or else wherever the dynamic loader finds them by their sonames."""
    global _loaded
    with _lock:
        if _loaded is not None:
            return _loaded
        folders = search_path()
        try:
            if folders:
                found = [d for d in folders if os.path.exists(os.path.join(d, DRIVER_SONAME))]
                if not found:
                    raise LibraryNotFound(
                        f"VEMO_LIBRARY_PATH={os.environ['VEMO_LIBRARY_PATH']}: no folder of it "
                        f"holds {DRIVER_SONAME}"
                    )
                # The engine first: the driver's dependency on libfincard.so.1 then resolves
                # to this very copy, whose callbacks the driver registers.
                engine = ctypes.CDLL(os.path.join(found[0], ENGINE_SONAME))
                driver = ctypes.CDLL(os.path.join(found[0], DRIVER_SONAME))
            else:
                engine = ctypes.CDLL(ENGINE_SONAME)
                driver = ctypes.CDLL(DRIVER_SONAME)
        except OSError as e:
            if isinstance(e, LibraryNotFound):
                raise
            raise LibraryNotFound(
                f"cannot load the card reader's libraries ({e}): install them (libvemo-dll1, or "
                f"cmake --install), or name a build folder in VEMO_LIBRARY_PATH"
            ) from e
        _declare(driver, "Vemo_")
        _declare(engine, "pboc_")
        _loaded = Libraries(driver, engine, _directory_of(driver, "Vemo_GetSysVersion"))
        return _loaded
