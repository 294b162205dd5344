/*
 * Vemo_Dll: host driver for the motorised card reader.
 *
 * Every command export takes the port handle, the address mode and the device address first
 * and the communication record last, sends one framed command and returns a signed 32-bit
 * result (see the VEMO_* result codes below).  Buffers belong to the caller and live only for
 * the call.  The header compiles as C99 and as C++.
 *
 * Communication record: every command writes the text of its exchange into CommRecord as
 * lines "TX: xx xx ... \r\n" / "RX: xx xx ... \r\n" (each byte "%02X "), NUL-terminated.  The
 * command's first line replaces the old content, later lines are appended.  No command writes
 * more than VEMO_RECORD_MAX bytes into CommRecord, its NUL included; a caller that wants every
 * record complete passes a buffer of that size (a smaller buffer must still be large enough for
 * the exchanges it is used with).  A NULL CommRecord is allowed: nothing is recorded then.
 *
 * NULL pointers, one rule for every export: a NULL input or output buffer that the call needs
 * (every pointer parameter but CommRecord, except an input of 0 bytes, such as Apdu with
 * ApduLen 0 or a memory-card Data with Length 0, and a Uid with UseUid 0) is -201 and nothing is
 * sent; ComHandle NULL (-101) is checked before it.  Vemo_CommOpen with a NULL Port returns NULL.
 *
 * Threads: the library serialises its commands with one process-wide lock, so commands called
 * from several threads never interleave on the line; they run one after another.  The flows
 * hold it across their steps, except the card-number reads (see there).
 */
#ifndef VEMO_DRIVER_API_H
#define VEMO_DRIVER_API_H

#if defined(_WIN32)
#if defined(VEMO_BUILDING_DLL)
#define VEMO_API __declspec(dllexport)
#else
#define VEMO_API __declspec(dllimport)
#endif
#define VEMO_STDCALL __stdcall
#else
#define VEMO_API __attribute__((visibility("default")))
#if defined(__i386__)
#define VEMO_STDCALL __attribute__((stdcall))
#else
#define VEMO_STDCALL
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The port handle returned by Vemo_CommOpen / Vemo_CommOpenWithBaud; NULL means no port. */
typedef void* VemoHandle;

/* Largest communication record (text and NUL) any command writes. */
#define VEMO_RECORD_MAX 16384

/* Result codes. 1..255 are the unit's error codes from a negative reply; the ISO 15693 family
 * returns VEMO_ISO15693_ERROR_BASE + the card's own error code (257..511). */
#define VEMO_OK 0
#define VEMO_ERR_OTHER_COMMAND (-1)   /* reply answers another command */
#define VEMO_ERR_NO_PORT (-101)       /* ComHandle is NULL */
#define VEMO_ERR_PORT_MODE (-102)     /* line settings refused */
#define VEMO_ERR_READ (-103)          /* read failed or came up short */
#define VEMO_ERR_WRITE (-104)         /* write failed */
#define VEMO_ERR_ACK_TIMEOUT (-105)   /* no acknowledge within 1000 ms */
#define VEMO_ERR_EOT_TIMEOUT (-106)   /* no EOT answer within 100 ms */
#define VEMO_ERR_REPLY_TIMEOUT (-107) /* reply head or body not complete within 12000 ms */
#define VEMO_ERR_BAD_HEAD (-108)      /* answer is not ACK, or reply does not start with STX */
#define VEMO_ERR_BAD_LENGTH (-109)    /* reply length wrong or larger than the command expects */
#define VEMO_ERR_BAD_BCC (-110)       /* block check character wrong */
#define VEMO_ERR_PARAM (-201)         /* argument out of range, or negative reply with code 0 */
#define VEMO_ERR_CLOSE (-202)         /* close failed */
#define VEMO_ERR_QUEUES (-998)        /* queue sizes refused */
#define VEMO_ERR_TIMEOUTS (-999)      /* port time-outs refused */
#define VEMO_ISO15693_ERROR_BASE 256

/* ---- Serial port ------------------------------------------------------------------------ */
/* Port names: an absolute path is used as given (/dev/ttyUSB0, /dev/pts/7, a symlink);
 * COM1..COM256 (any case) stand for /dev/ttyS0../dev/ttyS255; any other name means /dev/NAME.
 * The port is opened as raw 8N1 without flow control, and exclusively: TIOCEXCL and flock()
 * make a second open by this library, or by any program that takes the same lock or honours
 * TIOCEXCL, fail.  They bind cooperating programs only: a process running as root that opens the
 * device with a plain open() is not refused, and its reads then take bytes meant for us.
 * One port per process: while a port is open, every open returns its handle.
 * A port that goes away while open (a USB adapter pulled out, the other end of a pseudo-terminal
 * closed) answers every later command at once with the read failure of the phase it is in
 * (-103; -1 for the presence probe's acknowledge) until it is closed and opened again. */
VEMO_API VemoHandle VEMO_STDCALL Vemo_CommOpen(const char* Port);
/* Baud: 2400, 4800, 9600, 19200, 38400, 57600 or 115200. */
VEMO_API VemoHandle VEMO_STDCALL Vemo_CommOpenWithBaud(const char* Port, unsigned int Baud);
/* 0; -101 for NULL; -202 when ComHandle is not the open port (the open port is closed anyway). */
VEMO_API int VEMO_STDCALL Vemo_CommClose(VemoHandle ComHandle);

/* Why the last failed Vemo_CommOpen / Vemo_CommOpenWithBaud of this process returned NULL: one
 * of the codes below; VEMO_OPEN_NO_FAILURE while no open has failed.  A successful open does not
 * clear it.  Safe to call from any thread; with opens failing on several threads at once, the
 * last to fail sets it. */
#define VEMO_OPEN_NO_FAILURE 0
#define VEMO_OPEN_BAD_NAME 1      /* Port NULL or empty, or longer than a device path holds */
#define VEMO_OPEN_BAD_SPEED 2     /* Baud is not one of the supported speeds */
#define VEMO_OPEN_NO_DEVICE 3     /* no device at that path */
#define VEMO_OPEN_NO_PERMISSION 4 /* this process may not open the device */
#define VEMO_OPEN_BUSY 5          /* another program (or another open of it) holds the port */
#define VEMO_OPEN_NOT_SERIAL 6    /* the path is not a terminal device */
#define VEMO_OPEN_SETTINGS 7      /* the device refused the line settings */
#define VEMO_OPEN_OTHER 8         /* any other refusal by the system */
VEMO_API int VEMO_STDCALL Vemo_CommLastOpenError(void);

/* ---- Machine control -------------------------------------------------------------------- */
/* Pm "0".."4"; Data receives the reply data (at least 24 bytes: a version text for "2"/"3"). */
VEMO_API int VEMO_STDCALL Vemo_Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                     unsigned char MacAddr, unsigned char Pm, unsigned char* Data,
                                     char* CommRecord);
/* Pm "0".."8". */
VEMO_API int VEMO_STDCALL Vemo_EnterCard(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, unsigned char Pm, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_MoveCard(VemoHandle ComHandle, unsigned char UseAddr,
                                        unsigned char MacAddr, unsigned char Pm, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_setStopPos(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Pm,
                                          char* CommRecord);
/* Pm "3", "4", "5": 9600, 19200, 38400 bit/s.  Only the unit changes speed; reopen afterwards. */
VEMO_API int VEMO_STDCALL Vemo_SetCommBaud(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Pm,
                                           char* CommRecord);
/* Presence probe with short limits; 0 when the unit answered with a well-formed reply. */
VEMO_API int VEMO_STDCALL Vemo_AutoTestMachine(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* Data,
                                               char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_Eot(VemoHandle ComHandle, unsigned char UseAddr,
                                   unsigned char MacAddr, char* CommRecord);
/* Version receives a NUL-terminated text (at least 32 bytes); no device traffic. */
VEMO_API int VEMO_STDCALL Vemo_GetSysVersion(VemoHandle ComHandle, char* Version);

/* ---- Status queries (Data at least 24 bytes) -------------------------------------------- */
VEMO_API int VEMO_STDCALL Vemo_CheckCardPosition(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_CheckSensorStates(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_CheckSensorVoltage(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char* Data,
                                                  char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_CheckCardEntry(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_GetMachineID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* Data,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_RecyclingCount(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_RecyclingClear(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);

/* ---- Magnetic stripe (Data at least 300 bytes) ------------------------------------------ */
/* Track "0".."6": track 1, 2, 3, 1+2, 1+3, 2+3, 1+2+3.  Data receives the unit's track data
 * unchanged: a status/length byte pair per track, then the fields (decoded: the characters;
 * raw: the recorded bits, eight to a byte, least significant first).  DataLen is written only on
 * success.  Once a reply has come in, the first four bytes of Data are zeroed, so a negative
 * reply or an echo of another command leaves them zero. */
VEMO_API int VEMO_STDCALL Vemo_ReadMagcardDecode(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char Track,
                                                 int* DataLen, unsigned char* Data,
                                                 char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_ReadMagcardUNDecode(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char Track,
                                                   int* DataLen, unsigned char* Data,
                                                   char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_ClearMagCardData(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, char* CommRecord);

/* ---- Contact IC cards ------------------------------------------------------------------- */
VEMO_API int VEMO_STDCALL Vemo_AutoDetectContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr, unsigned char* Data,
                                                    char* CommRecord);
/* Voltage "0" 1.8 V, "1" 3.0 V, "2" 5.0 V. */
VEMO_API int VEMO_STDCALL Vemo_IcCardPowerOn(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Voltage,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_IcCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/* Control "0" opens the unit's PC/SC interface, "1" closes it. */
VEMO_API int VEMO_STDCALL Vemo_PCSCControl(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Control,
                                           char* CommRecord);
/* Activation (CPU card at the station, or the card in the selected SIM slot): CardType 0x30
 * for T=0, 0x31 for T=1; Atr (at least 254 bytes) receives AtrLen answer-to-reset bytes.  A
 * reply whose count is 0 or announces more bytes than it carries gives -109 and writes nothing;
 * no more than 254 bytes are ever written to Atr. */
VEMO_API int VEMO_STDCALL Vemo_CpuCardActivate(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* CardType,
                                               unsigned char* Atr, unsigned char* AtrLen,
                                               char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_CpuCardActivateWithVoltage(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Voltage,
    unsigned char* CardType, unsigned char* Atr, unsigned char* AtrLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_CpuCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
/* APDU exchange (station or SIM slot, T=0 or T=1): ApduLen 0..290, else -201 with nothing sent.
 * Response (at least 300 bytes) receives ResponseLen bytes: response data and SW1 SW2, not judged
 * here.  On a positive reply its first four bytes are zeroed first; a response length beyond what
 * the reply carries gives -109 and writes nothing. */
VEMO_API int VEMO_STDCALL Vemo_CpuT0Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_CpuT1Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SimCardActivate(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* CardType,
                                               unsigned char* Atr, unsigned char* AtrLen,
                                               char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SimCardActivateWithVoltage(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Voltage,
    unsigned char* CardType, unsigned char* Atr, unsigned char* AtrLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SimCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SimT0Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SimT1Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
/* Slot "0".."9" for SIM1..SIM10, sent as given; the selection stays in the unit. */
VEMO_API int VEMO_STDCALL Vemo_SelectSimSlot(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Slot,
                                             char* CommRecord);
/* LedMode "0" off, "1" on, "2" flashing. */
VEMO_API int VEMO_STDCALL Vemo_Led1Control(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char LedMode,
                                           char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_Led2Control(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char LedMode,
                                           char* CommRecord);

/* ---- SLE4442 / SLE4428 ------------------------------------------------------------------ */
/* SLE4442 addresses are one byte; SLE4428 addresses 0..65535 travel high byte first (others
 * -201).  Security codes are raw bytes: 3 for the SLE4442, 2 for the SLE4428.
 * Reads copy a fixed count to Data (Length bytes; 32 for the protection bits, 4 for the security
 * memory: error counter and the three code bytes), without clearing Data first; bytes the reply
 * did not carry are set to 0.  Nothing is written to Data on a failure.
 * Protection bits come one byte per main-memory byte, as the unit sends them. */
VEMO_API int VEMO_STDCALL Vemo_SLE4442Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Psc,
                                                char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442Read(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Address,
                                           unsigned char Length, unsigned char* Data,
                                           char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442ReadProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                     unsigned char MacAddr, unsigned char* Data,
                                                     char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442ReadSafety(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442Write(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Address,
                                            unsigned char Length, const unsigned char* Data,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442WriteProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char Address,
                                                      unsigned char Length,
                                                      const unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4442ChangePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* NewPsc,
                                                char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Psc,
                                                char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428Read(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, int Address, unsigned char Length,
                                           unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428ReadProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                     unsigned char MacAddr, int Address,
                                                     unsigned char Length, unsigned char* Data,
                                                     char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428Write(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, int Address,
                                            unsigned char Length, const unsigned char* Data,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428WriteProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, int Address,
                                                      unsigned char Length,
                                                      const unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_SLE4428ChangePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* NewPsc,
                                                char* CommRecord);

/* ---- AT88SC102 / AT88SC1604 / AT88SC1608 ------------------------------------------------ */
/* Selectors travel as the ASCII digits given: PwdIndex ('0'..'2' AT88SC102: security code,
 * zone 1 erase key, zone 2 erase key, of 2, 6 and 4 bytes; '0'..'8' AT88SC1604: main password,
 * then zone password and zone erase password of zones 1..4; 0x30..0x3F AT88SC1608: read
 * passwords of zones 1..8, then write passwords of zones 1..8, the last the master password),
 * Mode '0'..'2' (pseudo-personalise, leave pseudo-personalisation, personalise for good), Fuse
 * '0'/'1', Zone '0'..'7' user zones 1..8 and '8' the configuration zone.  Out of range: -201.
 * AT88SC1604 addresses 0..65535 travel high byte first.  AT88SC1608 Length at most 0x80, and
 * in the 128-byte configuration zone Address at most 0x80.
 * Reads copy exactly Length bytes to Data (missing reply bytes set to 0, Data not cleared
 * first, nothing written on failure).  ReadFUSE stores one byte each in Fab, Cma, Per ('0'
 * fused, '1' not fused); the three may point into one array. */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, const unsigned char* Psc,
                                                  char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Read(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Address,
                                             unsigned char Length, unsigned char* Data,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security1Erasure(VemoHandle ComHandle,
                                                         unsigned char UseAddr,
                                                         unsigned char MacAddr,
                                                         unsigned char Address,
                                                         unsigned char Length, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security2ErasureApp1(VemoHandle ComHandle,
                                                             unsigned char UseAddr,
                                                             unsigned char MacAddr,
                                                             const unsigned char* EraseKey,
                                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security2ErasureApp2(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Fuse,
    const unsigned char* EraseKey, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Write(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char Address,
                                              unsigned char Length, const unsigned char* Data,
                                              char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char PwdIndex,
                                                 const unsigned char* Psc, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102SetMode(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, unsigned char Mode,
                                                char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC102DisableEC2(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char PwdIndex,
                                                   const unsigned char* Psc, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Read(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int Address,
                                              unsigned char Length, unsigned char* Data,
                                              char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Erasure(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, int Address,
                                                 unsigned char Length, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Write(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, int Address,
                                               unsigned char Length, const unsigned char* Data,
                                               char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char PwdIndex,
                                                  const unsigned char* Psc, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Personalization(VemoHandle ComHandle,
                                                         unsigned char UseAddr,
                                                         unsigned char MacAddr, unsigned char Mode,
                                                         char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char PwdIndex,
                                                   const unsigned char* Psc, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Read(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char Zone,
                                              unsigned char Address, unsigned char Length,
                                              unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Write(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char Zone,
                                               unsigned char Address, unsigned char Length,
                                               const unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608ReadFUSE(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char* Fab,
                                                  unsigned char* Cma, unsigned char* Per,
                                                  char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608WriteFUSE(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608InitAuth(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr,
                                                  const unsigned char* AuthData, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608VerifyAuth(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr,
                                                    const unsigned char* AuthData,
                                                    char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char PwdIndex,
                                                  const unsigned char* Psc, char* CommRecord);

/* ---- AT24Cxx / AT45DB041 ---------------------------------------------------------------- */
/* CardType '0'..'6': AT24C01, C02, C04, C08, C16, C32, C64.  Address and PageAddress 0..65535,
 * sent high byte first; of Length only the low byte counts (0..255).  Others: -201.
 * Every failure to receive the reply is reported as -1 (not by the reset).  Reads clear the first
 * four bytes of Data as soon as a reply has arrived, so Data holds at least
 * max(4, Length & 0xFF) bytes (AT24CXXRead) or one 264-byte page (AT45DB041Read); a positive
 * reply then fills the count, missing reply bytes set to 0. */
VEMO_API int VEMO_STDCALL Vemo_AT24CXXRead(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char CardType,
                                           int Address, int Length, unsigned char* Data,
                                           char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT24CXXWrite(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char CardType,
                                            int Address, int Length, const unsigned char* Data,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT45DB041Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/* Data: one 264-byte page (out for the read, in for the write). */
VEMO_API int VEMO_STDCALL Vemo_AT45DB041Read(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, int PageAddress,
                                             unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_AT45DB041Write(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int PageAddress,
                                              const unsigned char* Data, char* CommRecord);

/* ---- Contactless detection and Mifare --------------------------------------------------- */
/* Data: at least 24 bytes; byte 0 is the card type code (0x30 UltraLight, 0x31 S50, 0x32 S70,
 * 0x33 Type A CPU card, ..., 0xFF unknown). */
VEMO_API int VEMO_STDCALL Vemo_AutoDetectNonContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr, unsigned char* Data,
                                                       char* CommRecord);

/* S50 (Mifare One 1K): sectors 0..15, blocks 0..3; KeyType "0" key A, "1" key B; Key 6 bytes.
 * The S70 family below has the same members and layouts.
 *   GetCardID: CardID at least 10 bytes (S50/S70 serial numbers are 4 bytes).
 *   ReadBlock: Data 16 bytes.  WriteBlock: Data 16 bytes.
 *   InitValue, Increment, Decrement: Value 4 bytes, least significant first; InitValue sends the
 *   16-byte value block (value, its complement, value, then block, ~block, block, ~block).
 *   ReadEpprom: Data Length bytes, not cleared first; a reply carrying more than Length bytes
 *   gives -109 and leaves Data untouched.  WriteEpprom: Data Length bytes.
 *   ImportPswFromEpprom: the unit authenticates with the 6-byte key at that EEPROM address.
 * Outputs: a reply carrying more data than the output holds gives -109, nothing written. */
VEMO_API int VEMO_STDCALL Vemo_S50DetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50GetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* CardID,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50LoadSecKey(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char KeyType, const unsigned char* Key,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50ReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, unsigned char* Data,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50WriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char Block, const unsigned char* Data,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50InitValue(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50Increment(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50Decrement(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                       unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50ReadEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char AddrHigh,
                                             unsigned char AddrLow, unsigned char Length,
                                             unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50WriteEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char AddrHigh,
                                              unsigned char AddrLow, unsigned char Length,
                                              const unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S50ImportPswFromEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char AddrHigh,
                                                      unsigned char AddrLow, char* CommRecord);

/* S70 (Mifare One 4K): sectors 0..39; blocks 0..3 below sector 32, 0..15 from 32 on (absolute
 * block 128 + (Sector - 32) * 16 + Block). */
VEMO_API int VEMO_STDCALL Vemo_S70DetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70GetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* CardID,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70LoadSecKey(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char KeyType, const unsigned char* Key,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70ReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, unsigned char* Data,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70WriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char Block, const unsigned char* Data,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70InitValue(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70Increment(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70Decrement(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                       unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70ReadEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char AddrHigh,
                                             unsigned char AddrLow, unsigned char Length,
                                             unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70WriteEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char AddrHigh,
                                              unsigned char AddrLow, unsigned char Length,
                                              const unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_S70ImportPswFromEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char AddrHigh,
                                                      unsigned char AddrLow, char* CommRecord);

/* UltraLight: Page 0..15.  CardID at least 10 bytes (UltraLight serial numbers are 7 bytes).
 * ReadBlock: Data 16 bytes, four pages from Page on.  WriteBlock: 16 bytes sent, the card
 * writes the first 4 into Page. */
VEMO_API int VEMO_STDCALL Vemo_ULDetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_ULGetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char* CardID,
                                           char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_ULReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Page,
                                           unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_ULWriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Page,
                                            const unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_ULHalt(VemoHandle ComHandle, unsigned char UseAddr,
                                      unsigned char MacAddr, char* CommRecord);

/* ---- ISO 14443 Type A / Type B CPU cards ------------------------------------------------ */
/* Activate, ReadATR: Data receives the answer to activation (Type A: at least 292 bytes; Type B:
 * at least 24 bytes), DataLen its length.  PPSRequest: Pps 2 bytes (PPS0, PPS1).
 * APDU: Link "1" with link, "0" without; ApduLen 0..590 (0..589 with UseAddr), anything else is
 * -201 before sending.  Response: at least 291 bytes; it receives the card's response with its
 * status word (the unit's leading reply byte is dropped), ResponseLen its length.  A positive
 * reply without the leading byte gives -109 and writes nothing. */
VEMO_API int VEMO_STDCALL Vemo_TypeA_Activate(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              int* DataLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeA_ReadATR(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char* Data,
                                             int* DataLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeA_PPSRequest(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Pps,
                                                char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeA_APDU(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Link,
                                          const unsigned char* Apdu, int ApduLen,
                                          unsigned char* Response, int* ResponseLen,
                                          char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeA_Deselect(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeA_Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, char* CommRecord);

VEMO_API int VEMO_STDCALL Vemo_TypeB_Activate(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              int* DataLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeB_ReadATR(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char* Data,
                                             int* DataLen, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeB_PPSRequest(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Pps,
                                                char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeB_APDU(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Link,
                                          const unsigned char* Apdu, int ApduLen,
                                          unsigned char* Response, int* ResponseLen,
                                          char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeB_Deselect(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_TypeB_Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, char* CommRecord);

/* ---- ISO 15693 (frames never carry an address byte) ------------------------------------- */
/* UseUid non-zero: the request carries the 8 bytes at Uid and only that card answers.  A card
 * error comes back as VEMO_ISO15693_ERROR_BASE + the card's ISO 15693 error code.  Outputs are
 * written only on a positive reply; a reply lacking bytes an output needs, or carrying more than
 * it holds, gives -109 and writes nothing.
 *   GetUid: Uid 8 bytes.  GetMessage: Info 15 bytes (system information).
 *   ReadData: Data at least 4 * BlockCount bytes (and at least 4), Count the blocks read.
 *   ReadSafeBit: Data at least BlockCount bytes (and at least 4), one security status byte per
 *   block; Count the blocks reported.
 *   WriteData: Data 4 * BlockCount bytes; Count the blocks written. */
VEMO_API int VEMO_STDCALL Vemo_15693GetUid(VemoHandle ComHandle, unsigned char* Uid,
                                           char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693ReadData(VemoHandle ComHandle, unsigned char UseUid,
                                             const unsigned char* Uid, unsigned char StartBlock,
                                             unsigned char BlockCount, unsigned char* Data,
                                             unsigned char* Count, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693WriteData(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, unsigned char StartBlock,
                                              unsigned char BlockCount, const unsigned char* Data,
                                              unsigned char* Count, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693ChooseCard(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693GetMessage(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, unsigned char* Info,
                                               char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693ReadSafeBit(VemoHandle ComHandle, unsigned char UseUid,
                                                const unsigned char* Uid, unsigned char StartBlock,
                                                unsigned char BlockCount, unsigned char* Count,
                                                unsigned char* Data, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693WriteDSFID(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, unsigned char Dsfid,
                                               char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693WriteAFI(VemoHandle ComHandle, unsigned char UseUid,
                                             const unsigned char* Uid, unsigned char Afi,
                                             char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693LockBlock(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, unsigned char Block,
                                              char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693LockAFI(VemoHandle ComHandle, unsigned char UseUid,
                                            const unsigned char* Uid, char* CommRecord);
VEMO_API int VEMO_STDCALL Vemo_15693LockDSFID(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, char* CommRecord);

/* ---- Card application flows ------------------------------------------------------------- */
/* Results: 0 success; 1 the card answered with an unexpected status; otherwise the result of
 * the failing command (-101 for a NULL handle).
 * Each flow holds the library's command lock across its steps, so no other thread's command
 * comes between them.  The APDUs are T=0 commands at the contact station (Vemo_CpuT0Apdu).
 *
 * Payment steps: SELECT of 1PAY.SYS.DDF01, READ RECORD 1 of SFI 1, SELECT of
 * A0 00 00 03 33 01 01 01, GET PROCESSING OPTIONS with fixed data; each wants 90 00 at the end of
 * the response (a card that answers 61xx for GET RESPONSE gives 1).
 * ReadRecordFile: READ RECORD 1 of SFI 1; the digits of the value of the first tag 57 (without
 * one, of the data from its start) up to the separator D: DigitCount the digits, Pan the bytes
 * (at most 19, the last one may hold the separator in its low nibble); the walk stays inside the
 * response.  Pan: at least 19 bytes. */
VEMO_API int VEMO_STDCALL Vemo_SelectPSE(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr);
VEMO_API int VEMO_STDCALL Vemo_ReadPSEDirFile(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr);
VEMO_API int VEMO_STDCALL Vemo_SelectADFFile(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr);
VEMO_API int VEMO_STDCALL Vemo_GPOCMD(VemoHandle ComHandle, unsigned char UseAddr,
                                      unsigned char MacAddr);
VEMO_API int VEMO_STDCALL Vemo_ReadRecordFile(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int* DigitCount,
                                              unsigned char* Pan);
/* Social-security card (application "sx1.sh." 社会保障, card at the IC-card position):
 * SelectSocialSecurityApp accepts 90 00 or SW1 61; SelectSocialSecurityBasicFile (EF06) wants
 * 90 00 as response bytes 0 and 1.  The single reads of EF06 want 90 00 at the end of the
 * response (the gender read: at bytes 3 and 4) and copy the value, no more than its length byte
 * says, the response carries and the output holds:
 *   ReadSocialSecurityIDNum Data: 18 bytes   ReadSocialSecurityName Data: 30 bytes (GBK)
 *   ReadSocialSecurityGender SsGender: 1 byte ("1" male, "2" female)
 * ReadSocialSecurityInfo reads all of EF06 (READ RECORD P2 05) and, for a response of 71 or 93
 * bytes, writes each field whose tag stands in place: SsNumber 18 bytes, SsName 30 (GBK, padded),
 * SsGender 1, SsNation 1 (nation code, BCD), SsBirthPlace 3 (area code, BCD), SsBirthDate 4
 * (YYYYMMDD, BCD); any other length writes nothing and gives 0.
 * The Auto flows activate the card first (30 ms pauses after the steps); a T=1 card gives 0 with
 * nothing written.  AutoReadSocialSecurityInfo leaves the card powered;
 * AutoReadSocialSecurityCardID (EF05 record 7, Data: 9 bytes) powers it off in every case;
 * InfoAndCardID runs both, 100 ms apart. */
VEMO_API int VEMO_STDCALL Vemo_SelectSocialSecurityApp(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr);
VEMO_API int VEMO_STDCALL Vemo_SelectSocialSecurityBasicFile(VemoHandle ComHandle,
                                                             unsigned char UseAddr,
                                                             unsigned char MacAddr);
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityIDNum(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr, unsigned char* Data);
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityName(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char* Data);
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityGender(VemoHandle ComHandle, unsigned char UseAddr,
                                                        unsigned char MacAddr,
                                                        unsigned char* SsGender);
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityInfo(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate);
VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityInfo(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate);
VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityCardID(VemoHandle ComHandle,
                                                            unsigned char UseAddr,
                                                            unsigned char MacAddr,
                                                            unsigned char* Data);
VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityInfoAndCardID(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate, unsigned char* Data);
/* Bank card number through fincard (fincard/api.h): the library registers its own callbacks
 * ("pboc_poweron", "pboc_poweroff", "pboc_apdu") for the contact station (ReadICCardNum) or for
 * a Type A card in the RF field (TypeAReadICCardNum: activation, APDUs with the Link byte 0, halt)
 * and returns pboc_readiccardNum's result (a command's failure as fincard keeps it: its low 8
 * bits). CardNo: at least 36 bytes, the track-2 equivalent data; CardNoLen its length.  The
 * callbacks send on ComHandle without address (UseAddr and MacAddr are not used) and stay
 * registered, so a host may run fincard's other flows on the card afterwards; the card stays
 * powered.  Each command of the read holds the command lock, not the read as a whole: commands
 * of other threads may come between its APDUs (a host that must keep the card still sends its
 * other commands from the same thread).  Hosts may run fincard flows on these callbacks from
 * other threads meanwhile: there is one lock order in the process (a card-number read, then
 * fincard's exchange lock, then the command lock), so no mix of exports deadlocks. */
VEMO_API int VEMO_STDCALL Vemo_ReadICCardNum(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, int* CardNoLen,
                                             unsigned char* CardNo);
VEMO_API int VEMO_STDCALL Vemo_TypeAReadICCardNum(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, int* CardNoLen,
                                                  unsigned char* CardNo);
/* ID card in the RF field (Cm "H", Pm "0"): the first four reply bytes, high byte first, as ten
 * decimal digits with a NUL.  IdNo: at least 11 bytes.  Fewer than four reply bytes: -109, IdNo
 * untouched. */
VEMO_API int VEMO_STDCALL Vemo_GetIdCardNo(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, char* IdNo, char* CommRecord);

#ifdef __cplusplus
}
#endif

#endif /* VEMO_DRIVER_API_H */
