/**
 * @mainpage
 * The card reader's two libraries: libVemo_Dll, the driver (driver/api.h), and libfincard, the
 * payment-card engine (fincard/api.h).  Modules lists their exports by family.
 */
/**
 * @file
 * @brief Vemo_Dll: host driver for the motorised card reader.
 *
 * Every command export takes the port handle, the address mode and the device address first
 * and the communication record last, sends one framed command and returns a signed 32-bit
 * result (@ref vemo_results).  Buffers belong to the caller and live only for the call.  The
 * header compiles as C99 and as C++.
 *
 * @section vemo_args The arguments every command starts with
 * - ComHandle: the handle Vemo_CommOpen or Vemo_CommOpenWithBaud returned.  NULL is -101,
 *   checked before anything else; with a handle that is not the open port nothing is sent and
 *   the command fails at once as one the unit did not answer (-105 for most commands).
 * - UseAddr: 0 sends frames without address byte; any other value frames with the address byte
 *   "0" + MacAddr.
 * - MacAddr: the device address 0..8, looked at only when UseAddr is non-zero; above 8 is -201.
 *
 * Checks run in the order handle (-101), the export's own inputs (-201), address (-201); on an
 * argument error nothing is sent and CommRecord is left as it was.
 *
 * @section vemo_record Communication record
 * Every command writes the text of its exchange into CommRecord as lines "TX: xx xx ... " and
 * "RX: xx xx ... " (each byte "%02X ", each line ended by CR LF), NUL-terminated.  The command's
 * first line replaces the old content, later lines are appended.  No command writes more than
 * #VEMO_RECORD_MAX bytes into CommRecord, its NUL included; a caller that wants every record
 * complete passes a buffer of that size (a smaller buffer must still be large enough for the
 * exchanges it is used with).  A NULL CommRecord is allowed: nothing is recorded then.
 *
 * @section vemo_null NULL pointers
 * One rule for every export: a NULL input or output buffer that the call needs (every pointer
 * parameter but CommRecord, except an input of 0 bytes, such as Apdu with ApduLen 0 or a
 * memory-card Data with Length 0, and a Uid with UseUid 0) is -201 and nothing is sent;
 * ComHandle NULL (-101) is checked before it.  Vemo_CommOpen with a NULL Port returns NULL.
 *
 * @section vemo_replies Replies and outputs
 * A reply whose status is "P" is positive; "N", or any other status, is a failure whose result
 * is the reply's first data byte (the unit's error code), -201 when that byte is 0.  A reply
 * that echoes another command byte is -1.  Outputs are written only on a positive reply unless
 * an export says otherwise.  Each command receives into a reply buffer of a fixed size (the
 * whole frame, STX to BCC): a reply announced larger is -109 and writes nothing, so an output
 * never receives more than that buffer holds less the frame (8 bytes, 9 with address byte).
 *
 * @section vemo_threads Threads
 * The library serialises its commands with one process-wide lock, so commands called from
 * several threads never interleave on the line; they run one after another.  The flows hold it
 * across their steps, except the card-number reads (see there).
 */
#ifndef VEMO_DRIVER_API_H
#define VEMO_DRIVER_API_H

/**
 * @def VEMO_API
 * Marks an export of the library (default visibility; dllimport/dllexport on Windows).
 * @def VEMO_STDCALL
 * The calling convention of every export: stdcall on 32-bit x86, the platform's own elsewhere.
 */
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

/** The port handle returned by Vemo_CommOpen / Vemo_CommOpenWithBaud; NULL means no port. */
typedef void* VemoHandle;

/** Largest communication record (text and NUL) any command writes. */
#define VEMO_RECORD_MAX 16384

/**
 * @defgroup vemo_results Result codes
 * What every command export returns.  1..255 are the unit's error codes from a negative reply;
 * the ISO 15693 family returns #VEMO_ISO15693_ERROR_BASE + the card's own error code
 * (257..511).
 * @{
 */
#define VEMO_OK 0                     /**< success: a positive reply */
#define VEMO_ERR_OTHER_COMMAND (-1)   /**< reply answers another command */
#define VEMO_ERR_NO_PORT (-101)       /**< ComHandle is NULL */
#define VEMO_ERR_PORT_MODE (-102)     /**< line settings refused */
#define VEMO_ERR_READ (-103)          /**< read failed or came up short */
#define VEMO_ERR_WRITE (-104)         /**< write failed */
#define VEMO_ERR_ACK_TIMEOUT (-105)   /**< no acknowledge within 1000 ms */
#define VEMO_ERR_EOT_TIMEOUT (-106)   /**< no EOT answer within 100 ms */
#define VEMO_ERR_REPLY_TIMEOUT (-107) /**< reply head or body not complete within 12000 ms */
#define VEMO_ERR_BAD_HEAD (-108)      /**< answer is not ACK, or reply does not start with STX */
#define VEMO_ERR_BAD_LENGTH (-109)    /**< reply length wrong or larger than the command expects */
#define VEMO_ERR_BAD_BCC (-110)       /**< block check character wrong */
#define VEMO_ERR_PARAM (-201)         /**< argument out of range, or negative reply with code 0 */
#define VEMO_ERR_CLOSE (-202)         /**< close failed */
#define VEMO_ERR_QUEUES (-998)        /**< queue sizes refused */
#define VEMO_ERR_TIMEOUTS (-999)      /**< port time-outs refused */
#define VEMO_ISO15693_ERROR_BASE 256  /**< added to an ISO 15693 card's error code */
/** @} */

/**
 * @defgroup vemo_port Serial port
 * Port names: an absolute path is used as given (/dev/ttyUSB0, /dev/pts/7, a symlink);
 * COM1..COM256 (any case) stand for /dev/ttyS0../dev/ttyS255; any other name means /dev/NAME.
 * The port is opened as raw 8N1 without flow control, and exclusively: TIOCEXCL and flock()
 * make a second open by this library, or by any program that takes the same lock or honours
 * TIOCEXCL, fail.  They bind cooperating programs only: a process running as root that opens
 * the device with a plain open() is not refused, and its reads then take bytes meant for us.
 * One port per process: while a port is open, every open returns its handle, whatever name or
 * speed it is given.  A port that goes away while open (a USB adapter pulled out, the other end
 * of a pseudo-terminal closed) answers every later command at once with the read failure of the
 * phase it is in (-103; -1 for the presence probe's acknowledge) until it is closed and opened
 * again.
 * @{
 */

/**
 * Opens the port at 9600 bit/s.
 * @param Port the port name (see above)
 * @return the handle, or NULL when the port does not open (Vemo_CommLastOpenError says why)
 */
VEMO_API VemoHandle VEMO_STDCALL Vemo_CommOpen(const char* Port);
/**
 * Opens the port at a given speed.
 * @param Port the port name (see above)
 * @param Baud 2400, 4800, 9600, 19200, 38400, 57600 or 115200
 * @return the handle, or NULL when the port does not open (Vemo_CommLastOpenError says why)
 */
VEMO_API VemoHandle VEMO_STDCALL Vemo_CommOpenWithBaud(const char* Port, unsigned int Baud);
/**
 * Closes the port.
 * @param ComHandle the handle of the open port
 * @return 0; -101 for NULL; -202 when ComHandle is not the open port (the open port is closed
 *         anyway) or the system refuses to close it
 */
VEMO_API int VEMO_STDCALL Vemo_CommClose(VemoHandle ComHandle);

/**
 * @name Why an open failed
 * Results of Vemo_CommLastOpenError.
 * @{
 */
#define VEMO_OPEN_NO_FAILURE 0    /**< no open has failed in this process */
#define VEMO_OPEN_BAD_NAME 1      /**< Port NULL or empty, or longer than a device path holds */
#define VEMO_OPEN_BAD_SPEED 2     /**< Baud is not one of the supported speeds */
#define VEMO_OPEN_NO_DEVICE 3     /**< no device at that path */
#define VEMO_OPEN_NO_PERMISSION 4 /**< this process may not open the device */
#define VEMO_OPEN_BUSY 5          /**< another program (or another open of it) holds the port */
#define VEMO_OPEN_NOT_SERIAL 6    /**< the path is not a terminal device */
#define VEMO_OPEN_SETTINGS 7      /**< the device refused the line settings */
#define VEMO_OPEN_OTHER 8         /**< any other refusal by the system */
/** @} */
/**
 * Why the last failed Vemo_CommOpen / Vemo_CommOpenWithBaud of this process returned NULL.
 * A successful open does not clear it.  Safe to call from any thread; with opens failing on
 * several threads at once, the last to fail sets it.
 * @return one of the VEMO_OPEN_ codes; #VEMO_OPEN_NO_FAILURE while no open has failed
 */
VEMO_API int VEMO_STDCALL Vemo_CommLastOpenError(void);
/** @} */

/**
 * @defgroup vemo_machine Machine control
 * Reset, card entry and movement, stop position, the unit's line speed, EOT, the presence
 * probe and the library version.  Replies of these commands fit a 30-byte reply buffer.
 * @{
 */
/**
 * Resets the unit (Cm "0").
 * @unitargs
 * @param Pm "0" eject the card at the front, "1" into the retrieve box, "2" to the magnetic
 *        read position, "3" to the IC-card position, "4" (the probe's mode)
 * @param Data receives the reply data (at most 22 bytes; the version text for "2" and "3")
 * @commrecord
 * @cmdresult
 * @retval -201 Pm outside "0".."4"
 */
VEMO_API int VEMO_STDCALL Vemo_Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                     unsigned char MacAddr, unsigned char Pm, unsigned char* Data,
                                     char* CommRecord);
/**
 * Sets the card entry mode (Cm "2").
 * @unitargs
 * @param Pm "0" entry disabled; a card is accepted and stopped at: "1" the magnetic read
 *        position, "2" the IC-card position, "3" moved into the retrieve box, "4" the front
 *        holding position, "5" magnetic cards only, at the magnetic read position, "6" the
 *        contactless position; "7" shaking entry on, "8" off
 * @commrecord
 * @cmdresult
 * @retval -201 Pm outside "0".."8"
 */
VEMO_API int VEMO_STDCALL Vemo_EnterCard(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, unsigned char Pm, char* CommRecord);
/**
 * Moves the card (Cm "3").
 * @unitargs
 * @param Pm sent as given: "0" magnetic read position, "1" IC-card position, "2" front holding
 *        position, "3" front non-holding position, "4" retrieve box, "7" card box
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_MoveCard(VemoHandle ComHandle, unsigned char UseAddr,
                                        unsigned char MacAddr, unsigned char Pm, char* CommRecord);
/**
 * Sets where entered cards stop (Cm ".").
 * @unitargs
 * @param Pm sent as given: "0" + the index of the stop position
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_setStopPos(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Pm,
                                          char* CommRecord);
/**
 * Changes the unit's line speed (Cm "F").  Only the unit changes speed: close the port and open
 * it again at the new speed afterwards.
 * @unitargs
 * @param Pm sent as given: "3", "4", "5" for 9600, 19200, 38400 bit/s
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SetCommBaud(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Pm,
                                           char* CommRecord);
/**
 * Presence probe: a reset frame (Pm "0" with address, "4" without) with short limits (100 ms
 * for the acknowledge; with address also for the reply).  Any well-formed answer counts: a
 * negative reply with a non-zero code is 0 too.  The block check character is not verified.
 * Without address every failure to receive is -1.
 * @unitargs
 * @param Data receives the reply data of a positive reply (at most 22 bytes)
 * @commrecord
 * @return 0 when the unit answered with a well-formed reply, otherwise a result code
 */
VEMO_API int VEMO_STDCALL Vemo_AutoTestMachine(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* Data,
                                               char* CommRecord);
/**
 * End-of-transmission exchange: EOT (and the address byte) out, EOT back within 100 ms.
 * @unitargs
 * @commrecord
 * @return 0 when EOT came back; -106 without answer within 100 ms; -108 when another byte came;
 *         otherwise a result code
 */
VEMO_API int VEMO_STDCALL Vemo_Eot(VemoHandle ComHandle, unsigned char UseAddr,
                                   unsigned char MacAddr, char* CommRecord);
/**
 * The library's version text ("Vemo_Dll_V20191210"); no device traffic.
 * @param ComHandle tested only for NULL
 * @param Version receives the NUL-terminated text (at least 32 bytes)
 * @return 0; -101 for a NULL ComHandle; -201 for a NULL Version
 */
VEMO_API int VEMO_STDCALL Vemo_GetSysVersion(VemoHandle ComHandle, char* Version);
/** @} */

/**
 * @defgroup vemo_status Status queries
 * One fixed command each, no request data; the reply data are copied to Data as the unit sends
 * them (the first four bytes of Data cleared first).  Data: at least 22 bytes, the most a
 * 30-byte reply carries.
 * @{
 */
/**
 * Card position (Cm "1", Pm "0"): 3 bytes, the channel, the card box and the retrieve box.
 * @unitargs
 * @param Data receives the reply data
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_CheckCardPosition(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord);
/**
 * Sensor states (Cm "1", Pm "1"): 12 bytes, each 0x30 or 0x31.
 * @unitargs
 * @param Data receives the reply data
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_CheckSensorStates(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord);
/**
 * Sensor voltages (Cm "1", Pm "2"): one 16-bit converter value per sensor, low byte first.
 * @unitargs
 * @param Data receives the reply data
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_CheckSensorVoltage(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char* Data,
                                                  char* CommRecord);
/**
 * Card entry state (Cm "1", Pm "3"): 1 byte.
 * @unitargs
 * @param Data receives the reply data
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_CheckCardEntry(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              char* CommRecord);
/**
 * The unit's identity (Cm 0x91, Pm "0"): 7 bytes.
 * @unitargs
 * @param Data receives the reply data
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_GetMachineID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* Data,
                                            char* CommRecord);
/**
 * Cards moved into the retrieve box since the last clear (Cm 0x93, Pm "1"): 1 byte.
 * @unitargs
 * @param Data receives the reply data
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_RecyclingCount(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              char* CommRecord);
/**
 * Sets the retrieved-card count to zero (Cm 0x93, Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_RecyclingClear(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/** @} */

/**
 * @defgroup vemo_magstripe Magnetic stripe
 * The unit keeps the result of the card's last pass past the head; the reads return it without
 * moving the card.  Data receives the unit's track data unchanged: a status/length byte pair
 * per track, then the fields (decoded: the characters; raw: the recorded bits, eight to a byte,
 * least significant first).  Once a reply has come in, the first four bytes of Data are zeroed,
 * so a negative reply or an echo of another command leaves them zero.  Data: at least 292
 * bytes, the most a 300-byte reply carries.
 * @{
 */
/**
 * Reads the decoded tracks (Cm "7").
 * @unitargs
 * @param Track "0".."6": track 1, 2, 3, 1+2, 1+3, 2+3, 1+2+3
 * @param DataLen receives the number of bytes in Data; written only on success
 * @param Data receives the track data
 * @commrecord
 * @cmdresult
 * @retval -201 Track outside "0".."6"
 */
VEMO_API int VEMO_STDCALL Vemo_ReadMagcardDecode(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char Track,
                                                 int* DataLen, unsigned char* Data,
                                                 char* CommRecord);
/**
 * Reads the raw tracks (Cm "8").
 * @unitargs
 * @param Track "0".."6": track 1, 2, 3, 1+2, 1+3, 2+3, 1+2+3
 * @param DataLen receives the number of bytes in Data; written only on success
 * @param Data receives the track data
 * @commrecord
 * @cmdresult
 * @retval -201 Track outside "0".."6"
 */
VEMO_API int VEMO_STDCALL Vemo_ReadMagcardUNDecode(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char Track,
                                                   int* DataLen, unsigned char* Data,
                                                   char* CommRecord);
/**
 * Empties the unit's track buffer (Cm "7", Pm "9").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_ClearMagCardData(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, char* CommRecord);
/** @} */

/**
 * @defgroup vemo_contact Contact IC cards
 * The contact station at the IC-card position (Cm "9" for its CPU card, "E" for plain power)
 * and the SIM slots (Cm ":", the slot chosen with Vemo_SelectSimSlot), the PC/SC switch and the
 * two LEDs.  Negative replies of this family carry 0x21..0x24 (CPU card at the station) or
 * 0x30..0x33 (SIM slots) besides the generic codes.
 *
 * Activation (station or SIM slot): the reply is a count N, the protocol type, then N - 1
 * answer-to-reset bytes.  A count of 0, or one announcing more bytes than the reply carries,
 * is -109 and writes nothing; no more than 254 bytes are ever written to Atr.
 *
 * APDU exchange (station or SIM slot, T=0 or T=1): ApduLen 0..290, else -201 with nothing sent.
 * The reply is a response length L, high byte first, then L bytes: response data and SW1 SW2,
 * not judged here.  On a positive reply the first four bytes of Response are zeroed first; an
 * L beyond what the reply carries is -109 and writes nothing.  Response: at least 290 bytes,
 * the most a 300-byte reply carries.
 * @{
 */
/**
 * Detects the type of the card at the contact station (Cm "4", Pm "0").
 * @unitargs
 * @param Data receives the reply data (first four bytes cleared first; at most 22 bytes); byte
 *        0 is the type code: 0x30..0x36 AT24C01..AT24C64, 0x37 AT45DB041, 0x38 AT88SC102, 0x39
 *        AT88SC1604, 0x3A AT88SC1608, 0x3B SLE4442, 0x3C SLE4428, 0x3D CPU card T=0, 0x3E CPU
 *        card T=1, 0x3F AT88SC1604 with equal zones, 0xFF not recognised
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AutoDetectContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr, unsigned char* Data,
                                                    char* CommRecord);
/**
 * Powers the contact station on without reading an answer-to-reset (Cm "E", Pm "0").
 * @unitargs
 * @param Voltage "0" 1.8 V, "1" 3.0 V, "2" 5.0 V
 * @commrecord
 * @cmdresult
 * @retval -201 Voltage outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_IcCardPowerOn(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Voltage,
                                             char* CommRecord);
/**
 * Powers the contact station off (Cm "E", Pm "1").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_IcCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/**
 * Opens or closes the unit's PC/SC interface (Cm 0x90).  While it is open the card at the
 * contact station belongs to the host's PC/SC reader driver, and the unit's own contact commands
 * are refused.
 * @unitargs
 * @param Control "0" open, "1" close
 * @commrecord
 * @cmdresult
 * @retval -201 Control outside "0".."1"
 */
VEMO_API int VEMO_STDCALL Vemo_PCSCControl(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Control,
                                           char* CommRecord);
/**
 * Activates the CPU card at the station at the unit's default voltage (Cm "9", Pm "0").
 * @unitargs
 * @param CardType receives 0x30 for a T=0 card, 0x31 for T=1
 * @param Atr receives AtrLen answer-to-reset bytes (at least 254 bytes)
 * @param AtrLen receives the number of bytes in Atr
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_CpuCardActivate(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* CardType,
                                               unsigned char* Atr, unsigned char* AtrLen,
                                               char* CommRecord);
/**
 * Activates the CPU card at the station at a chosen voltage (Cm "9", Pm "2").
 * @unitargs
 * @param Voltage "0" 1.8 V, "1" 3.0 V, "2" 5.0 V
 * @param CardType receives 0x30 for a T=0 card, 0x31 for T=1
 * @param Atr receives AtrLen answer-to-reset bytes (at least 254 bytes)
 * @param AtrLen receives the number of bytes in Atr
 * @commrecord
 * @cmdresult
 * @retval -201 Voltage outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_CpuCardActivateWithVoltage(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Voltage,
    unsigned char* CardType, unsigned char* Atr, unsigned char* AtrLen, char* CommRecord);
/**
 * Powers the CPU card at the station off (Cm "9", Pm "1").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_CpuCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
/**
 * Sends a T=0 APDU to the CPU card at the station (Cm "9", Pm "3").
 * @unitargs
 * @param ApduLen the command's length, 0..290
 * @param Apdu the command APDU
 * @param Response receives the response with SW1 SW2
 * @param ResponseLen receives the number of bytes in Response
 * @commrecord
 * @cmdresult
 * @retval -201 ApduLen outside 0..290
 */
VEMO_API int VEMO_STDCALL Vemo_CpuT0Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
/**
 * Sends a T=1 APDU to the CPU card at the station (Cm "9", Pm "4").
 * @unitargs
 * @param ApduLen the command's length, 0..290
 * @param Apdu the command APDU
 * @param Response receives the response with SW1 SW2
 * @param ResponseLen receives the number of bytes in Response
 * @commrecord
 * @cmdresult
 * @retval -201 ApduLen outside 0..290
 */
VEMO_API int VEMO_STDCALL Vemo_CpuT1Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
/**
 * Activates the card in the selected SIM slot at the unit's default voltage (Cm ":", Pm "0").
 * @unitargs
 * @param CardType receives 0x30 for a T=0 card, 0x31 for T=1
 * @param Atr receives AtrLen answer-to-reset bytes (at least 254 bytes)
 * @param AtrLen receives the number of bytes in Atr
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SimCardActivate(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char* CardType,
                                               unsigned char* Atr, unsigned char* AtrLen,
                                               char* CommRecord);
/**
 * Activates the card in the selected SIM slot at a chosen voltage (Cm ":", Pm "2").
 * @unitargs
 * @param Voltage "0" 1.8 V, "1" 3.0 V, "2" 5.0 V
 * @param CardType receives 0x30 for a T=0 card, 0x31 for T=1
 * @param Atr receives AtrLen answer-to-reset bytes (at least 254 bytes)
 * @param AtrLen receives the number of bytes in Atr
 * @commrecord
 * @cmdresult
 * @retval -201 Voltage outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_SimCardActivateWithVoltage(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Voltage,
    unsigned char* CardType, unsigned char* Atr, unsigned char* AtrLen, char* CommRecord);
/**
 * Powers the card in the selected SIM slot off (Cm ":", Pm "1").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SimCardPowerOff(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
/**
 * Sends a T=0 APDU to the card in the selected SIM slot (Cm ":", Pm "3").
 * @unitargs
 * @param ApduLen the command's length, 0..290
 * @param Apdu the command APDU
 * @param Response receives the response with SW1 SW2
 * @param ResponseLen receives the number of bytes in Response
 * @commrecord
 * @cmdresult
 * @retval -201 ApduLen outside 0..290
 */
VEMO_API int VEMO_STDCALL Vemo_SimT0Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
/**
 * Sends a T=1 APDU to the card in the selected SIM slot (Cm ":", Pm "4").
 * @unitargs
 * @param ApduLen the command's length, 0..290
 * @param Apdu the command APDU
 * @param Response receives the response with SW1 SW2
 * @param ResponseLen receives the number of bytes in Response
 * @commrecord
 * @cmdresult
 * @retval -201 ApduLen outside 0..290
 */
VEMO_API int VEMO_STDCALL Vemo_SimT1Apdu(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr, int ApduLen,
                                         const unsigned char* Apdu, unsigned char* Response,
                                         int* ResponseLen, char* CommRecord);
/**
 * Selects the SIM slot the SIM commands address (Cm ":", Pm "5"); the selection stays in the
 * unit.
 * @unitargs
 * @param Slot "0".."9" for SIM1..SIM10, sent as given
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SelectSimSlot(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Slot,
                                             char* CommRecord);
/**
 * Sets LED 1 (Cm "I").
 * @unitargs
 * @param LedMode "0" off, "1" on, "2" flashing
 * @commrecord
 * @cmdresult
 * @retval -201 LedMode outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_Led1Control(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char LedMode,
                                           char* CommRecord);
/**
 * Sets LED 2 (Cm "6").
 * @unitargs
 * @param LedMode "0" off, "1" on, "2" flashing
 * @commrecord
 * @cmdresult
 * @retval -201 LedMode outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_Led2Control(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char LedMode,
                                           char* CommRecord);
/** @} */

/**
 * @defgroup vemo_sle SLE4442 / SLE4428
 * Memory cards at the contact station: Cm "C" for the SLE4442 (256 bytes, 32 protection bits,
 * a 3-byte security code), "D" for the SLE4428 (1024 bytes, a protection bit per byte, a 2-byte
 * security code).  SLE4442 addresses are one byte; SLE4428 addresses 0..65535 travel high byte
 * first (others -201).  Security codes are raw bytes.
 *
 * Reads copy a fixed count to Data (Length bytes; 32 for the protection bits, 4 for the security
 * memory), without clearing Data first; bytes the reply did not carry are set to 0.  Nothing is
 * written to Data on a failure.  Protection bits come one byte per main-memory byte, as the unit
 * sends them.
 * @{
 */
/**
 * Resets the SLE4442 (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord);
/**
 * Presents the SLE4442's security code (Pm "1").
 * @unitargs
 * @param Psc the code, 3 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Psc,
                                                char* CommRecord);
/**
 * Reads SLE4442 main memory (Pm "2").
 * @unitargs
 * @param Address the first byte, 0..255
 * @param Length the number of bytes
 * @param Data receives Length bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442Read(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Address,
                                           unsigned char Length, unsigned char* Data,
                                           char* CommRecord);
/**
 * Reads the SLE4442's protection bits of bytes 0..31 (Pm "3").
 * @unitargs
 * @param Data receives 32 bytes, one per main-memory byte
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442ReadProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                     unsigned char MacAddr, unsigned char* Data,
                                                     char* CommRecord);
/**
 * Reads the SLE4442's security memory (Pm "4").
 * @unitargs
 * @param Data receives 4 bytes: the error counter and the three code bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442ReadSafety(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char* Data,
                                                 char* CommRecord);
/**
 * Writes SLE4442 main memory (Pm "5").
 * @unitargs
 * @param Address the first byte, 0..255
 * @param Length the number of bytes
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442Write(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Address,
                                            unsigned char Length, const unsigned char* Data,
                                            char* CommRecord);
/**
 * Protects SLE4442 bytes for good (Pm "6"): the chip protects each byte whose content equals
 * its byte of Data (only bytes 0..31 have protection bits).
 * @unitargs
 * @param Address the first byte
 * @param Length the number of bytes
 * @param Data Length bytes, compared with the bytes' contents
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442WriteProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char Address,
                                                      unsigned char Length,
                                                      const unsigned char* Data, char* CommRecord);
/**
 * Changes the SLE4442's security code (Pm "7"), after it was presented.
 * @unitargs
 * @param NewPsc the new code, 3 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4442ChangePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* NewPsc,
                                                char* CommRecord);
/**
 * Resets the SLE4428 (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord);
/**
 * Presents the SLE4428's security code (Pm "1").
 * @unitargs
 * @param Psc the code, 2 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Psc,
                                                char* CommRecord);
/**
 * Reads SLE4428 memory (Pm "2").
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @param Data receives Length bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428Read(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, int Address, unsigned char Length,
                                           unsigned char* Data, char* CommRecord);
/**
 * Reads SLE4428 protection bits (Pm "3").
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @param Data receives Length bytes, one per memory byte
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428ReadProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                     unsigned char MacAddr, int Address,
                                                     unsigned char Length, unsigned char* Data,
                                                     char* CommRecord);
/**
 * Writes SLE4428 memory (Pm "4").
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428Write(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, int Address,
                                            unsigned char Length, const unsigned char* Data,
                                            char* CommRecord);
/**
 * Protects SLE4428 bytes for good (Pm "5"): the chip protects each byte whose content equals
 * its byte of Data.
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @param Data Length bytes, compared with the bytes' contents
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428WriteProtectBit(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, int Address,
                                                      unsigned char Length,
                                                      const unsigned char* Data, char* CommRecord);
/**
 * Changes the SLE4428's security code (Pm "6"), after it was presented.
 * @unitargs
 * @param NewPsc the new code, 2 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_SLE4428ChangePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* NewPsc,
                                                char* CommRecord);
/** @} */

/**
 * @defgroup vemo_at88 AT88SC102 / AT88SC1604 / AT88SC1608
 * Secure memory cards at the contact station: Cm 0x40 for the AT88SC102, "A" for the AT88SC1604,
 * "B" for the AT88SC1608.  Selectors travel as the ASCII digits given: PwdIndex ("0".."2"
 * AT88SC102: security code, zone 1 erase key, zone 2 erase key, of 2, 6 and 4 bytes; "0".."8"
 * AT88SC1604: main password, then zone password and zone erase password of zones 1..4;
 * 0x30..0x3F AT88SC1608: read passwords of zones 1..8, then write passwords of zones 1..8, the
 * last the master password), Mode "0".."2" (pseudo-personalise, leave pseudo-personalisation,
 * personalise for good), Fuse "0"/"1", Zone "0".."7" user zones 1..8 and "8" the configuration
 * zone.  Out of range: -201.  Codes and keys travel as raw bytes.  AT88SC1604 addresses
 * 0..65535 travel high byte first.
 *
 * Reads copy exactly Length bytes to Data (missing reply bytes set to 0, Data not cleared
 * first, nothing written on failure).
 * @{
 */
/**
 * Resets the AT88SC102 (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/**
 * Presents the AT88SC102's security code (Pm "1").
 * @unitargs
 * @param Psc the code, 2 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, const unsigned char* Psc,
                                                  char* CommRecord);
/**
 * Reads AT88SC102 memory (Pm "2").
 * @unitargs
 * @param Address the first byte
 * @param Length the number of bytes
 * @param Data receives Length bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Read(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Address,
                                             unsigned char Length, unsigned char* Data,
                                             char* CommRecord);
/**
 * Erases AT88SC102 bytes at security level 1 (Pm "3").
 * @unitargs
 * @param Address the first byte
 * @param Length the number of bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security1Erasure(VemoHandle ComHandle,
                                                         unsigned char UseAddr,
                                                         unsigned char MacAddr,
                                                         unsigned char Address,
                                                         unsigned char Length, char* CommRecord);
/**
 * Erases application zone 1 of the AT88SC102 with its erase key (Pm "4").
 * @unitargs
 * @param EraseKey the key, 6 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security2ErasureApp1(VemoHandle ComHandle,
                                                             unsigned char UseAddr,
                                                             unsigned char MacAddr,
                                                             const unsigned char* EraseKey,
                                                             char* CommRecord);
/**
 * Erases application zone 2 of the AT88SC102 with its erase key (Pm "5").
 * @unitargs
 * @param Fuse "0" or "1", sent before the key
 * @param EraseKey the key, 4 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Fuse outside "0".."1"
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Security2ErasureApp2(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char Fuse,
    const unsigned char* EraseKey, char* CommRecord);
/**
 * Writes AT88SC102 memory (Pm "6").
 * @unitargs
 * @param Address the first byte
 * @param Length the number of bytes
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102Write(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char Address,
                                              unsigned char Length, const unsigned char* Data,
                                              char* CommRecord);
/**
 * Writes an AT88SC102 code (Pm "7").
 * @unitargs
 * @param PwdIndex "0" security code, "1" zone 1 erase key, "2" zone 2 erase key
 * @param Psc the code: 2, 6 or 4 bytes by PwdIndex
 * @commrecord
 * @cmdresult
 * @retval -201 PwdIndex outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, unsigned char PwdIndex,
                                                 const unsigned char* Psc, char* CommRecord);
/**
 * Sets the AT88SC102's personalisation mode (Pm "8").
 * @unitargs
 * @param Mode "0" pseudo-personalise, "1" leave it, "2" personalise for good
 * @commrecord
 * @cmdresult
 * @retval -201 Mode outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102SetMode(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, unsigned char Mode,
                                                char* CommRecord);
/**
 * Switches the AT88SC102's zone 2 erase counter off (Pm "9").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC102DisableEC2(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, char* CommRecord);
/**
 * Resets the AT88SC1604 (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
/**
 * Presents an AT88SC1604 password (Pm "1").
 * @unitargs
 * @param PwdIndex "0".."8" (see above)
 * @param Psc the password, 2 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 PwdIndex outside "0".."8"
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char PwdIndex,
                                                   const unsigned char* Psc, char* CommRecord);
/**
 * Reads AT88SC1604 memory (Pm "2").
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @param Data receives Length bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Read(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int Address,
                                              unsigned char Length, unsigned char* Data,
                                              char* CommRecord);
/**
 * Erases AT88SC1604 bytes (Pm "3").
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Erasure(VemoHandle ComHandle, unsigned char UseAddr,
                                                 unsigned char MacAddr, int Address,
                                                 unsigned char Length, char* CommRecord);
/**
 * Writes AT88SC1604 memory (Pm "4").
 * @unitargs
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Address outside 0..65535
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Write(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, int Address,
                                               unsigned char Length, const unsigned char* Data,
                                               char* CommRecord);
/**
 * Writes an AT88SC1604 password (Pm "5").
 * @unitargs
 * @param PwdIndex "0".."8" (see above)
 * @param Psc the password, 2 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 PwdIndex outside "0".."8"
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char PwdIndex,
                                                  const unsigned char* Psc, char* CommRecord);
/**
 * Sets the AT88SC1604's personalisation mode (Pm "6").
 * @unitargs
 * @param Mode "0" pseudo-personalise, "1" leave it, "2" personalise for good
 * @commrecord
 * @cmdresult
 * @retval -201 Mode outside "0".."2"
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1604Personalization(VemoHandle ComHandle,
                                                         unsigned char UseAddr,
                                                         unsigned char MacAddr, unsigned char Mode,
                                                         char* CommRecord);
/**
 * Resets the AT88SC1608 (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, char* CommRecord);
/**
 * Presents an AT88SC1608 password (Pm "1").
 * @unitargs
 * @param PwdIndex 0x30..0x3F (see above)
 * @param Psc the password, 3 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 PwdIndex outside 0x30..0x3F
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608VerifyPWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, unsigned char PwdIndex,
                                                   const unsigned char* Psc, char* CommRecord);
/**
 * Reads an AT88SC1608 zone (Pm "2").
 * @unitargs
 * @param Zone "0".."7" user zones 1..8, "8" the configuration zone
 * @param Address the first byte of the zone; at most 0x80 in the configuration zone
 * @param Length the number of bytes, at most 0x80
 * @param Data receives Length bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Zone, Length or Address out of range
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Read(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char Zone,
                                              unsigned char Address, unsigned char Length,
                                              unsigned char* Data, char* CommRecord);
/**
 * Writes an AT88SC1608 zone (Pm "3").
 * @unitargs
 * @param Zone "0".."7" user zones 1..8, "8" the configuration zone
 * @param Address the first byte of the zone; at most 0x80 in the configuration zone
 * @param Length the number of bytes, at most 0x80
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Zone, Length or Address out of range
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608Write(VemoHandle ComHandle, unsigned char UseAddr,
                                               unsigned char MacAddr, unsigned char Zone,
                                               unsigned char Address, unsigned char Length,
                                               const unsigned char* Data, char* CommRecord);
/**
 * Reads the AT88SC1608's three fuses (Pm "4"): one byte each, "0" fused, "1" not fused (0 when
 * the reply is shorter).  The three may point into one array.
 * @unitargs
 * @param Fab receives the FAB fuse
 * @param Cma receives the CMA fuse
 * @param Per receives the PER fuse
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608ReadFUSE(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char* Fab,
                                                  unsigned char* Cma, unsigned char* Per,
                                                  char* CommRecord);
/**
 * Blows the AT88SC1608's next fuse (Pm "5").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608WriteFUSE(VemoHandle ComHandle, unsigned char UseAddr,
                                                   unsigned char MacAddr, char* CommRecord);
/**
 * Starts the AT88SC1608's authentication (Pm "6").
 * @unitargs
 * @param AuthData the host's challenge, 8 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608InitAuth(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr,
                                                  const unsigned char* AuthData, char* CommRecord);
/**
 * Completes the AT88SC1608's authentication (Pm "7").
 * @unitargs
 * @param AuthData the host's response, 8 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608VerifyAuth(VemoHandle ComHandle, unsigned char UseAddr,
                                                    unsigned char MacAddr,
                                                    const unsigned char* AuthData,
                                                    char* CommRecord);
/**
 * Writes an AT88SC1608 password (Pm "8").
 * @unitargs
 * @param PwdIndex 0x30..0x3F (see above)
 * @param Psc the password, 3 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 PwdIndex outside 0x30..0x3F
 */
VEMO_API int VEMO_STDCALL Vemo_AT88SC1608WritePWD(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, unsigned char PwdIndex,
                                                  const unsigned char* Psc, char* CommRecord);
/** @} */

/**
 * @defgroup vemo_at24 AT24Cxx / AT45DB041
 * Serial EEPROM cards (Cm 0x3E) and flash cards (Cm 0x3F) at the contact station.  Address and
 * PageAddress 0..65535, sent high byte first (others -201).  Every failure to receive the reply
 * is reported as -1 (not by Vemo_AT45DB041Reset).  Reads clear the first four bytes of Data as
 * soon as a reply has arrived, then a positive reply fills the count, missing reply bytes set to
 * 0.
 * @{
 */
/**
 * Reads an AT24Cxx card (Pm "0").
 * @unitargs
 * @param CardType "0".."6": AT24C01, C02, C04, C08, C16, C32, C64
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes: only its low byte counts (0..255)
 * @param Data receives them: at least max(4, Length & 0xFF) bytes
 * @commrecord
 * @cmdresult
 * @retval -201 CardType outside "0".."6", or Address outside 0..65535
 * @retval -1 the reply did not come, or not complete and well formed, or answers another
 *         command
 */
VEMO_API int VEMO_STDCALL Vemo_AT24CXXRead(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char CardType,
                                           int Address, int Length, unsigned char* Data,
                                           char* CommRecord);
/**
 * Writes an AT24Cxx card (Pm "1").
 * @unitargs
 * @param CardType "0".."6": AT24C01, C02, C04, C08, C16, C32, C64
 * @param Address the first byte, 0..65535
 * @param Length the number of bytes: only its low byte counts (0..255)
 * @param Data Length & 0xFF bytes
 * @commrecord
 * @cmdresult
 * @retval -201 CardType outside "0".."6", or Address outside 0..65535
 * @retval -1 the reply did not come, or not complete and well formed, or answers another
 *         command
 */
VEMO_API int VEMO_STDCALL Vemo_AT24CXXWrite(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char CardType,
                                            int Address, int Length, const unsigned char* Data,
                                            char* CommRecord);
/**
 * Resets the AT45DB041 (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AT45DB041Reset(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/**
 * Reads one AT45DB041 page (Pm "1").
 * @unitargs
 * @param PageAddress the page, 0..65535
 * @param Data receives the page, 264 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 PageAddress outside 0..65535
 * @retval -1 the reply did not come, or not complete and well formed, or answers another
 *         command
 */
VEMO_API int VEMO_STDCALL Vemo_AT45DB041Read(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, int PageAddress,
                                             unsigned char* Data, char* CommRecord);
/**
 * Writes one AT45DB041 page (Pm "2").
 * @unitargs
 * @param PageAddress the page, 0..65535
 * @param Data the page, 264 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 PageAddress outside 0..65535
 * @retval -1 the reply did not come, or not complete and well formed, or answers another
 *         command
 */
VEMO_API int VEMO_STDCALL Vemo_AT45DB041Write(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int PageAddress,
                                              const unsigned char* Data, char* CommRecord);
/** @} */

/**
 * @defgroup vemo_mifare Contactless detection and Mifare
 * Mifare One S50 (1K, Cm ";"), S70 (4K, Cm "<") and UltraLight (Cm "=") in the RF field; the
 * unit runs the card protocol and keeps the selected card and its authenticated sector until
 * halt, a new detection or the card leaves the field.  KeyType "0" key A, "1" key B; keys are 6
 * bytes; blocks 16 bytes.  Outputs: a reply carrying more data than the output holds gives
 * -109, nothing written.  The EEPROM commands read and write the unit's own EEPROM (where keys
 * can be kept), not the card; their replies fit a 30-byte reply buffer, so a read returns at most
 * 22 bytes.
 * @{
 */
/**
 * Detects the contactless card's type (Cm "4", Pm "1").
 * @unitargs
 * @param Data receives the reply data (first four bytes cleared first; at most 22 bytes); byte
 *        0 is the type code: 0x30 UltraLight, 0x31 S50, 0x32 S70, 0x33 Type A CPU card, 0x34
 *        DESFire, 0x35 Shanghai token card, 0x37 Mifare token card, 0x38 Shanghai 8K card, 0xFF
 *        unknown
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_AutoDetectNonContactICC(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr, unsigned char* Data,
                                                       char* CommRecord);

/**
 * Finds and selects an S50 card (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S50DetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, char* CommRecord);
/**
 * The S50 card's serial number (Pm "1").
 * @unitargs
 * @param CardID receives it (first four bytes cleared first): at least 10 bytes; S50 serial
 *        numbers are 4 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S50GetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* CardID,
                                            char* CommRecord);
/**
 * Authenticates an S50 sector with a key (Pm "2").
 * @unitargs
 * @param Sector 0..15
 * @param KeyType "0" key A, "1" key B
 * @param Key the key, 6 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or KeyType out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S50LoadSecKey(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char KeyType, const unsigned char* Key,
                                             char* CommRecord);
/**
 * Reads an S50 block (Pm "3"), sent as the absolute block Sector * 4 + Block.
 * @unitargs
 * @param Sector 0..15
 * @param Block 0..3
 * @param Data receives the block, 16 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S50ReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, unsigned char* Data,
                                            char* CommRecord);
/**
 * Writes an S50 block (Pm "4").
 * @unitargs
 * @param Sector 0..15
 * @param Block 0..3
 * @param Data the block, 16 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S50WriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char Block, const unsigned char* Data,
                                             char* CommRecord);
/**
 * Makes an S50 block a value block (Pm "5"): the library sends the 16-byte value block (value,
 * its complement, value, then block, ~block, block, ~block).
 * @unitargs
 * @param Sector 0..15
 * @param Block 0..3
 * @param Value the value, 4 bytes, least significant first
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S50InitValue(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
/**
 * Adds to an S50 value block (Pm "6").
 * @unitargs
 * @param Sector 0..15
 * @param Block 0..3
 * @param Value the amount, 4 bytes, least significant first
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S50Increment(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
/**
 * Subtracts from an S50 value block (Pm "7").
 * @unitargs
 * @param Sector 0..15
 * @param Block 0..3
 * @param Value the amount, 4 bytes, least significant first
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S50Decrement(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
/**
 * Halts the S50 card (Pm "8").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S50Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                       unsigned char MacAddr, char* CommRecord);
/**
 * Reads the unit's EEPROM (Pm "9").
 * @unitargs
 * @param AddrHigh the address's high byte
 * @param AddrLow the address's low byte
 * @param Length the number of bytes asked for
 * @param Data receives the reply data, not cleared first: Length bytes (at most 22 arrive)
 * @commrecord
 * @cmdresult
 * @retval -109 the reply carries more than Length bytes (Data untouched)
 */
VEMO_API int VEMO_STDCALL Vemo_S50ReadEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char AddrHigh,
                                             unsigned char AddrLow, unsigned char Length,
                                             unsigned char* Data, char* CommRecord);
/**
 * Writes the unit's EEPROM (Pm ":").
 * @unitargs
 * @param AddrHigh the address's high byte
 * @param AddrLow the address's low byte
 * @param Length the number of bytes
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S50WriteEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char AddrHigh,
                                              unsigned char AddrLow, unsigned char Length,
                                              const unsigned char* Data, char* CommRecord);
/**
 * Authenticates with the 6-byte key kept at an address of the unit's EEPROM (Pm ";").
 * @unitargs
 * @param AddrHigh the address's high byte
 * @param AddrLow the address's low byte
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S50ImportPswFromEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char AddrHigh,
                                                      unsigned char AddrLow, char* CommRecord);

/**
 * @name S70
 * The members, request layouts and outputs of the S50 family.  Sectors 0..39; blocks 0..3 below
 * sector 32, 0..15 from 32 on (absolute block 128 + (Sector - 32) * 16 + Block).
 * @{
 */
/**
 * Finds and selects an S70 card (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S70DetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, char* CommRecord);
/**
 * The S70 card's serial number (Pm "1").
 * @unitargs
 * @param CardID receives it (first four bytes cleared first): at least 10 bytes; S70 serial
 *        numbers are 4 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S70GetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char* CardID,
                                            char* CommRecord);
/**
 * Authenticates an S70 sector with a key (Pm "2").
 * @unitargs
 * @param Sector 0..39
 * @param KeyType "0" key A, "1" key B
 * @param Key the key, 6 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or KeyType out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S70LoadSecKey(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char KeyType, const unsigned char* Key,
                                             char* CommRecord);
/**
 * Reads an S70 block (Pm "3").
 * @unitargs
 * @param Sector 0..39
 * @param Block 0..3, or 0..15 from sector 32 on
 * @param Data receives the block, 16 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S70ReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, unsigned char* Data,
                                            char* CommRecord);
/**
 * Writes an S70 block (Pm "4").
 * @unitargs
 * @param Sector 0..39
 * @param Block 0..3, or 0..15 from sector 32 on
 * @param Data the block, 16 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S70WriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char Sector,
                                             unsigned char Block, const unsigned char* Data,
                                             char* CommRecord);
/**
 * Makes an S70 block a value block (Pm "5"), as Vemo_S50InitValue.
 * @unitargs
 * @param Sector 0..39
 * @param Block 0..3, or 0..15 from sector 32 on
 * @param Value the value, 4 bytes, least significant first
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S70InitValue(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
/**
 * Adds to an S70 value block (Pm "6").
 * @unitargs
 * @param Sector 0..39
 * @param Block 0..3, or 0..15 from sector 32 on
 * @param Value the amount, 4 bytes, least significant first
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S70Increment(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
/**
 * Subtracts from an S70 value block (Pm "7").
 * @unitargs
 * @param Sector 0..39
 * @param Block 0..3, or 0..15 from sector 32 on
 * @param Value the amount, 4 bytes, least significant first
 * @commrecord
 * @cmdresult
 * @retval -201 Sector or Block out of range
 */
VEMO_API int VEMO_STDCALL Vemo_S70Decrement(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Sector,
                                            unsigned char Block, const unsigned char* Value,
                                            char* CommRecord);
/**
 * Halts the S70 card (Pm "8").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S70Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                       unsigned char MacAddr, char* CommRecord);
/**
 * Reads the unit's EEPROM (Pm "9"), as Vemo_S50ReadEpprom.
 * @unitargs
 * @param AddrHigh the address's high byte
 * @param AddrLow the address's low byte
 * @param Length the number of bytes asked for
 * @param Data receives the reply data, not cleared first: Length bytes (at most 22 arrive)
 * @commrecord
 * @cmdresult
 * @retval -109 the reply carries more than Length bytes (Data untouched)
 */
VEMO_API int VEMO_STDCALL Vemo_S70ReadEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char AddrHigh,
                                             unsigned char AddrLow, unsigned char Length,
                                             unsigned char* Data, char* CommRecord);
/**
 * Writes the unit's EEPROM (Pm ":").
 * @unitargs
 * @param AddrHigh the address's high byte
 * @param AddrLow the address's low byte
 * @param Length the number of bytes
 * @param Data Length bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S70WriteEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char AddrHigh,
                                              unsigned char AddrLow, unsigned char Length,
                                              const unsigned char* Data, char* CommRecord);
/**
 * Authenticates with the 6-byte key kept at an address of the unit's EEPROM (Pm ";").
 * @unitargs
 * @param AddrHigh the address's high byte
 * @param AddrLow the address's low byte
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_S70ImportPswFromEpprom(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char AddrHigh,
                                                      unsigned char AddrLow, char* CommRecord);
/** @} */

/**
 * @name UltraLight
 * Pages 0..15 of 4 bytes.
 * @{
 */
/**
 * Finds and selects an UltraLight card (Pm "0").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_ULDetectCard(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, char* CommRecord);
/**
 * The UltraLight card's serial number (Pm "1").
 * @unitargs
 * @param CardID receives it (first four bytes cleared first): at least 10 bytes; UltraLight
 *        serial numbers are 7 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_ULGetCardID(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char* CardID,
                                           char* CommRecord);
/**
 * Reads four UltraLight pages from Page on (Pm "2").
 * @unitargs
 * @param Page 0..15
 * @param Data receives 16 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Page above 15
 */
VEMO_API int VEMO_STDCALL Vemo_ULReadBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, unsigned char Page,
                                           unsigned char* Data, char* CommRecord);
/**
 * Writes an UltraLight page (Pm "3"): 16 bytes are sent, the card writes the first 4 into Page.
 * @unitargs
 * @param Page 0..15
 * @param Data 16 bytes
 * @commrecord
 * @cmdresult
 * @retval -201 Page above 15
 */
VEMO_API int VEMO_STDCALL Vemo_ULWriteBlock(VemoHandle ComHandle, unsigned char UseAddr,
                                            unsigned char MacAddr, unsigned char Page,
                                            const unsigned char* Data, char* CommRecord);
/**
 * Halts the UltraLight card (Pm "4").
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_ULHalt(VemoHandle ComHandle, unsigned char UseAddr,
                                      unsigned char MacAddr, char* CommRecord);
/** @} */
/** @} */

/**
 * @defgroup vemo_iso14443 ISO 14443 Type A / Type B CPU cards
 * Contactless processor cards through the unit's RF reader: Cm "G" for Type A, "H" for Type B,
 * the same six commands each.  The unit runs the ISO 14443 protocol; one call is one frame each
 * way (no chaining by the library).
 *
 * APDU: ApduLen 0..590 (0..589 with UseAddr), anything else is -201 before sending.  Response
 * receives the card's response with its status word (the unit's leading reply byte is dropped),
 * ResponseLen its length; its first four bytes are cleared first.  Response: at least 291
 * bytes, the most a 300-byte reply carries.  A positive reply without the leading byte gives
 * -109 and writes nothing.
 * @{
 */
/**
 * Activates the Type A card (Pm "0").
 * @unitargs
 * @param Data receives the answer to activation (first four bytes cleared first): at least 292
 *        bytes
 * @param DataLen receives its length
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeA_Activate(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              int* DataLen, char* CommRecord);
/**
 * Reads the Type A card's answer to activation again (Pm "1").
 * @unitargs
 * @param Data receives it (first four bytes cleared first): at least 292 bytes
 * @param DataLen receives its length
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeA_ReadATR(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char* Data,
                                             int* DataLen, char* CommRecord);
/**
 * Requests new protocol parameters from the Type A card (Pm "2").
 * @unitargs
 * @param Pps PPS0 and PPS1, 2 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeA_PPSRequest(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Pps,
                                                char* CommRecord);
/**
 * Sends an APDU to the Type A card (Pm "3").
 * @unitargs
 * @param Link "1" with link, "0" without, sent as given
 * @param Apdu the command APDU
 * @param ApduLen its length (see above)
 * @param Response receives the response with SW1 SW2
 * @param ResponseLen receives its length
 * @commrecord
 * @cmdresult
 * @retval -201 ApduLen out of range
 */
VEMO_API int VEMO_STDCALL Vemo_TypeA_APDU(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Link,
                                          const unsigned char* Apdu, int ApduLen,
                                          unsigned char* Response, int* ResponseLen,
                                          char* CommRecord);
/**
 * Deselects the Type A card (Pm "4"); it must be activated again before the next APDU.
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeA_Deselect(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/**
 * Halts the Type A card (Pm "5"); it must be activated again before the next APDU.
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeA_Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, char* CommRecord);

/**
 * Activates the Type B card (Pm "0").
 * @unitargs
 * @param Data receives the answer to activation (first four bytes cleared first): at least 22
 *        bytes
 * @param DataLen receives its length
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeB_Activate(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, unsigned char* Data,
                                              int* DataLen, char* CommRecord);
/**
 * Reads the Type B card's answer to activation again (Pm "1").
 * @unitargs
 * @param Data receives it (first four bytes cleared first): at least 22 bytes
 * @param DataLen receives its length
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeB_ReadATR(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, unsigned char* Data,
                                             int* DataLen, char* CommRecord);
/**
 * Requests new protocol parameters from the Type B card (Pm "2").
 * @unitargs
 * @param Pps PPS0 and PPS1, 2 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeB_PPSRequest(VemoHandle ComHandle, unsigned char UseAddr,
                                                unsigned char MacAddr, const unsigned char* Pps,
                                                char* CommRecord);
/**
 * Sends an APDU to the Type B card (Pm "3").
 * @unitargs
 * @param Link "1" with link, "0" without, sent as given
 * @param Apdu the command APDU
 * @param ApduLen its length (see above)
 * @param Response receives the response with SW1 SW2
 * @param ResponseLen receives its length
 * @commrecord
 * @cmdresult
 * @retval -201 ApduLen out of range
 */
VEMO_API int VEMO_STDCALL Vemo_TypeB_APDU(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, unsigned char Link,
                                          const unsigned char* Apdu, int ApduLen,
                                          unsigned char* Response, int* ResponseLen,
                                          char* CommRecord);
/**
 * Deselects the Type B card (Pm "4"); it must be activated again before the next APDU.
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeB_Deselect(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, char* CommRecord);
/**
 * Halts the Type B card (Pm "5"); it must be activated again before the next APDU.
 * @unitargs
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_TypeB_Halt(VemoHandle ComHandle, unsigned char UseAddr,
                                          unsigned char MacAddr, char* CommRecord);
/** @} */

/**
 * @defgroup vemo_iso15693 ISO 15693
 * Vicinity cards with 4-byte blocks (Cm "H").  The frames never carry an address byte: these
 * exports take no UseAddr and MacAddr.  UseUid non-zero: the request carries the 8 bytes at Uid
 * and only that card answers (UseUid 0: Uid may be NULL).  A card error comes back as
 * #VEMO_ISO15693_ERROR_BASE + the card's ISO 15693 error code (257..511).  Outputs are written
 * only on a positive reply; a reply lacking bytes an output needs, or carrying more than it
 * holds, gives -109 and writes nothing.
 * @{
 */
/**
 * Reads the card's UID (Pm "0").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param Uid receives the UID, 8 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693GetUid(VemoHandle ComHandle, unsigned char* Uid,
                                           char* CommRecord);
/**
 * Reads blocks (Pm "1").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param StartBlock the first block
 * @param BlockCount the number of blocks
 * @param Data receives the blocks (first four bytes cleared first): at least 4 * BlockCount
 *        bytes, and at least 4
 * @param Count receives the number of blocks read
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693ReadData(VemoHandle ComHandle, unsigned char UseUid,
                                             const unsigned char* Uid, unsigned char StartBlock,
                                             unsigned char BlockCount, unsigned char* Data,
                                             unsigned char* Count, char* CommRecord);
/**
 * Writes blocks (Pm "2").  Fewer blocks written than asked means a locked or missing block.
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param StartBlock the first block
 * @param BlockCount the number of blocks
 * @param Data 4 * BlockCount bytes
 * @param Count receives the number of blocks written
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693WriteData(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, unsigned char StartBlock,
                                              unsigned char BlockCount, const unsigned char* Data,
                                              unsigned char* Count, char* CommRecord);
/**
 * Selects the card (Pm "3").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693ChooseCard(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, char* CommRecord);
/**
 * Reads the card's system information (Pm "4").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param Info receives 15 bytes: information flags 1 and 2, UID (8 bytes), DSFID, AFI and 3
 *        further bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693GetMessage(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, unsigned char* Info,
                                               char* CommRecord);
/**
 * Reads the blocks' security status (Pm "5").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param StartBlock the first block
 * @param BlockCount the number of blocks
 * @param Count receives the number of blocks reported
 * @param Data receives one security status byte per block (first four bytes cleared first): at
 *        least BlockCount bytes, and at least 4
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693ReadSafeBit(VemoHandle ComHandle, unsigned char UseUid,
                                                const unsigned char* Uid, unsigned char StartBlock,
                                                unsigned char BlockCount, unsigned char* Count,
                                                unsigned char* Data, char* CommRecord);
/**
 * Writes the card's DSFID (Pm "6").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param Dsfid the new DSFID
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693WriteDSFID(VemoHandle ComHandle, unsigned char UseUid,
                                               const unsigned char* Uid, unsigned char Dsfid,
                                               char* CommRecord);
/**
 * Writes the card's AFI (Pm "7").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param Afi the new AFI
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693WriteAFI(VemoHandle ComHandle, unsigned char UseUid,
                                             const unsigned char* Uid, unsigned char Afi,
                                             char* CommRecord);
/**
 * Locks a block for good (Pm ":").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @param Block the block
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693LockBlock(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, unsigned char Block,
                                              char* CommRecord);
/**
 * Locks the card's AFI for good (Pm ";").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693LockAFI(VemoHandle ComHandle, unsigned char UseUid,
                                            const unsigned char* Uid, char* CommRecord);
/**
 * Locks the card's DSFID for good (Pm "<").
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseUid non-zero: address the card by Uid
 * @param Uid the card's UID, 8 bytes
 * @commrecord
 * @cmdresult
 */
VEMO_API int VEMO_STDCALL Vemo_15693LockDSFID(VemoHandle ComHandle, unsigned char UseUid,
                                              const unsigned char* Uid, char* CommRecord);
/** @} */

/**
 * @defgroup vemo_flows Card application flows
 * Short card applications made of commands; they keep no communication record.  Results: 0
 * success; 1 the card answered with an unexpected status; otherwise the result of the failing
 * command (-101 for a NULL handle).  Each flow holds the library's command lock across its
 * steps, so no other thread's command comes between them (the card-number reads excepted).  The
 * APDUs are T=0 commands at the contact station (Vemo_CpuT0Apdu).
 * @{
 */
/**
 * @name Payment application, step by step
 * Each step wants 90 00 at the end of the response (a card that answers 61xx for GET RESPONSE
 * gives 1).
 * @{
 */
/**
 * SELECT of the payment directory 1PAY.SYS.DDF01.
 * @unitargs
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_SelectPSE(VemoHandle ComHandle, unsigned char UseAddr,
                                         unsigned char MacAddr);
/**
 * READ RECORD 1 of SFI 1 (the directory record).
 * @unitargs
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_ReadPSEDirFile(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr);
/**
 * SELECT of the debit application A0 00 00 03 33 01 01 01.
 * @unitargs
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_SelectADFFile(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr);
/**
 * GET PROCESSING OPTIONS with fixed data.
 * @unitargs
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_GPOCMD(VemoHandle ComHandle, unsigned char UseAddr,
                                      unsigned char MacAddr);
/**
 * READ RECORD 1 of SFI 1 and the card number in it: the digits of the value of the first tag 57
 * (without one, of the data from its start) up to the separator D; the walk stays inside the
 * response.
 * @unitargs
 * @param DigitCount receives the number of digits
 * @param Pan receives the BCD bytes (at least 19 bytes; the last one may hold the separator in
 *        its low nibble)
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_ReadRecordFile(VemoHandle ComHandle, unsigned char UseAddr,
                                              unsigned char MacAddr, int* DigitCount,
                                              unsigned char* Pan);
/** @} */

/**
 * @name Social-security card
 * Application "sx1.sh." 社会保障, card at the IC-card position.  The single reads of EF06 want
 * 90 00 at the end of the response (the gender read: at bytes 3 and 4) and copy the value, no
 * more than its length byte says, the response carries and the output holds.
 * ReadSocialSecurityInfo reads all of EF06 (READ RECORD P2 05) and, for a response of 71 or 93
 * bytes, writes each field whose tag stands in place; any other length writes nothing and gives
 * 0.  Its outputs: SsNumber 18 bytes, SsName 30 (GBK, padded), SsGender 1 ("1" male, "2"
 * female), SsNation 1 (nation code, BCD), SsBirthPlace 3 (area code, BCD), SsBirthDate 4
 * (YYYYMMDD, BCD).  The Auto flows activate the card first (30 ms pauses after the steps); a
 * T=1 card gives 0 with nothing written.
 * @{
 */
/**
 * Selects the social-security application; accepts 90 00 or SW1 61.
 * @unitargs
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_SelectSocialSecurityApp(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr);
/**
 * Selects the basic-information file EF06; wants 90 00 as response bytes 0 and 1.
 * @unitargs
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_SelectSocialSecurityBasicFile(VemoHandle ComHandle,
                                                             unsigned char UseAddr,
                                                             unsigned char MacAddr);
/**
 * Reads the social security number (EF06 record 1).
 * @unitargs
 * @param Data receives it, 18 bytes
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityIDNum(VemoHandle ComHandle, unsigned char UseAddr,
                                                       unsigned char MacAddr, unsigned char* Data);
/**
 * Reads the holder's name (EF06 record 2).
 * @unitargs
 * @param Data receives it, 30 bytes (GBK)
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityName(VemoHandle ComHandle, unsigned char UseAddr,
                                                      unsigned char MacAddr, unsigned char* Data);
/**
 * Reads the holder's gender (EF06 record 3).
 * @unitargs
 * @param SsGender receives it, 1 byte: "1" male, "2" female
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityGender(VemoHandle ComHandle, unsigned char UseAddr,
                                                        unsigned char MacAddr,
                                                        unsigned char* SsGender);
/**
 * Reads the holder's basic information, all of EF06 in one response.
 * @unitargs
 * @param SsNumber receives the social security number, 18 bytes
 * @param SsName receives the name, 30 bytes
 * @param SsGender receives the gender, 1 byte
 * @param SsNation receives the nation code, 1 byte
 * @param SsBirthPlace receives the birthplace, 3 bytes
 * @param SsBirthDate receives the birth date, 4 bytes
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_ReadSocialSecurityInfo(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate);
/**
 * Activates the card, selects the application and EF06 and reads the basic information; the
 * card stays powered.
 * @unitargs
 * @param SsNumber receives the social security number, 18 bytes
 * @param SsName receives the name, 30 bytes
 * @param SsGender receives the gender, 1 byte
 * @param SsNation receives the nation code, 1 byte
 * @param SsBirthPlace receives the birthplace, 3 bytes
 * @param SsBirthDate receives the birth date, 4 bytes
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityInfo(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate);
/**
 * Activates the card, selects the application and EF05 and reads the card number (record 7);
 * powers the card off in every case.
 * @unitargs
 * @param Data receives the card number, 9 bytes
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityCardID(VemoHandle ComHandle,
                                                            unsigned char UseAddr,
                                                            unsigned char MacAddr,
                                                            unsigned char* Data);
/**
 * Vemo_AutoReadSocialSecurityInfo, then 100 ms later Vemo_AutoReadSocialSecurityCardID.
 * @unitargs
 * @param SsNumber receives the social security number, 18 bytes
 * @param SsName receives the name, 30 bytes
 * @param SsGender receives the gender, 1 byte
 * @param SsNation receives the nation code, 1 byte
 * @param SsBirthPlace receives the birthplace, 3 bytes
 * @param SsBirthDate receives the birth date, 4 bytes
 * @param Data receives the card number, 9 bytes
 * @return 0; 1 for another status; otherwise the failing command's result
 */
VEMO_API int VEMO_STDCALL Vemo_AutoReadSocialSecurityInfoAndCardID(
    VemoHandle ComHandle, unsigned char UseAddr, unsigned char MacAddr, unsigned char* SsNumber,
    unsigned char* SsName, unsigned char* SsGender, unsigned char* SsNation,
    unsigned char* SsBirthPlace, unsigned char* SsBirthDate, unsigned char* Data);
/** @} */

/**
 * @name Bank card number through fincard
 * The library registers its own callbacks ("pboc_poweron", "pboc_poweroff", "pboc_apdu") with
 * fincard (fincard/api.h) and returns pboc_readiccardNum's result (a command's failure as
 * fincard keeps it: its low 8 bits).  The callbacks send on ComHandle without address (UseAddr
 * and MacAddr are not used) and stay registered, so a host may run fincard's other flows on the
 * card afterwards; the card stays powered.
 *
 * Threads: each command of the read holds the command lock, not the read as a whole: commands
 * of other threads may come between its APDUs (a host that must keep the card still sends its
 * other commands from the same thread).  Hosts may run fincard flows on these callbacks from
 * other threads meanwhile: there is one lock order in the process (a card-number read, then
 * fincard's exchange lock, then the command lock), so no mix of exports deadlocks.
 * @{
 */
/**
 * Reads the number of the bank card at the contact station.
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseAddr not used
 * @param MacAddr not used
 * @param CardNoLen receives the length of CardNo
 * @param CardNo receives the track-2 equivalent data (at least 36 bytes)
 * @return pboc_readiccardNum's result; -101 for a NULL ComHandle
 */
VEMO_API int VEMO_STDCALL Vemo_ReadICCardNum(VemoHandle ComHandle, unsigned char UseAddr,
                                             unsigned char MacAddr, int* CardNoLen,
                                             unsigned char* CardNo);
/**
 * Reads the number of a Type A bank card in the RF field (activation, APDUs with the Link byte
 * 0, halt).
 * @param ComHandle the open port (see @ref vemo_args "the arguments")
 * @param UseAddr not used
 * @param MacAddr not used
 * @param CardNoLen receives the length of CardNo
 * @param CardNo receives the track-2 equivalent data (at least 36 bytes)
 * @return pboc_readiccardNum's result; -101 for a NULL ComHandle
 */
VEMO_API int VEMO_STDCALL Vemo_TypeAReadICCardNum(VemoHandle ComHandle, unsigned char UseAddr,
                                                  unsigned char MacAddr, int* CardNoLen,
                                                  unsigned char* CardNo);
/** @} */
/**
 * The number of the ID card in the RF field (Cm "H", Pm "0"): the first four reply bytes, high
 * byte first, as ten decimal digits.
 * @unitargs
 * @param IdNo receives the digits and a NUL (at least 11 bytes); untouched on failure
 * @commrecord
 * @cmdresult
 * @retval -109 fewer than four reply bytes
 */
VEMO_API int VEMO_STDCALL Vemo_GetIdCardNo(VemoHandle ComHandle, unsigned char UseAddr,
                                           unsigned char MacAddr, char* IdNo, char* CommRecord);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VEMO_DRIVER_API_H */
