/**
 * @file
 * @brief fincard: the payment-card (PBOC) engine.
 *
 * It reaches the card only through callbacks that its host registers by name with
 * pboc_setcallback.  The header compiles as C99 and as C++.
 *
 * @section fincard_results Results
 * Every export returns 0 on success; -1 a data object the flow needs is missing or malformed,
 * or a card answer did not end in 90 00 (or was too short); -2 a bad argument (a NULL output,
 * an amount that is not 12 BCD digits, a transaction type outside 0..255, bad issuer data),
 * nothing sent then; 2 a SELECT did not end in 90 00; 3 a callback the step needs is not
 * registered; any other value is the low 8 bits of a callback's own non-zero result (0xFF when
 * those bits are all 0).
 *
 * @section fincard_threads Flows and threads
 * Every flow starts from cleared card data and draws its own unpredictable number; hosts run
 * one card flow at a time (the flows share the one card behind the callbacks).  After a flow the
 * card stays powered, except after pboc_arqcexeicscript, which powers it off.
 *
 * Only the APDU callback runs under the library's exchange lock, so two threads never interleave
 * inside one APDU exchange; the power and log callbacks are called without it.
 *
 * Log entries go to the "pboc_writelog" callback, one entry per call, in full (no length cut).
 */
#ifndef VEMO_FINCARD_API_H
#define VEMO_FINCARD_API_H

/**
 * @def FINCARD_API
 * Marks an export of the library (default visibility; dllexport on Windows).
 * @def FINCARD_STDCALL
 * The calling convention of the exports and callbacks: stdcall on 32-bit x86, the platform's own
 * elsewhere.
 */
#if defined(_WIN32)
#define FINCARD_API __declspec(dllexport)
#define FINCARD_STDCALL __stdcall
#else
#define FINCARD_API __attribute__((visibility("default")))
#if defined(__i386__)
#define FINCARD_STDCALL __attribute__((stdcall))
#else
#define FINCARD_STDCALL
#endif
#endif

/**
 * @defgroup fincard_codes Result codes and output sizes
 * The codes of @ref fincard_results and the sizes of the flows' outputs.
 * @{
 */
#define FINCARD_OK 0              /**< success */
#define FINCARD_FAILED (-1)       /**< a data object missing or malformed, or a bad card answer */
#define FINCARD_BAD_ARGUMENT (-2) /**< a bad argument; nothing sent */
#define FINCARD_SELECT_FAILED 2   /**< a SELECT did not end in 90 00 */
#define FINCARD_NO_CALLBACK 3     /**< a callback the step needs is not registered */

#define FINCARD_CARDNO_MAX 36           /**< track-2 equivalent data (tag 57 value) */
#define FINCARD_NAME_MAX 26             /**< cardholder name, 5F20 or 9F0B */
#define FINCARD_TRACK1_MAX 79           /**< track-1 discretionary data, 9F1F */
#define FINCARD_IDNUMBER_SIZE 40        /**< cardholder ID number, 9F61, zero-padded */
#define FINCARD_FIELD55_MAX 400         /**< field-55 data of every export that writes it */
#define FINCARD_TRADE_RECORD_MAX 10600  /**< transaction-log text, NUL included */
#define FINCARD_TRADE_RECORD_ENTRIES 99 /**< most transaction-log entries read */
#define FINCARD_TRADE_ENTRY_CHARS 107   /**< characters of one transaction-log entry */
/** @} */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup fincard_callbacks Callbacks
 * What the host registers with pboc_setcallback.  The power and APDU callbacks return 0 on
 * success; any other value is an error, of which the library keeps the low 8 bits.
 * @{
 */
/**
 * "pboc_apdu": one command APDU to the card.  Reserved is always 0; Sw is a zeroed 2-byte scratch
 * area; Recv holds at least 1024 bytes; *RecvLen is 0 on entry and the response length (SW1 SW2
 * included) on return.
 */
typedef int(FINCARD_STDCALL* pboc_apdu_fn)(int Reserved, int SendLen, const unsigned char* Send,
                                           unsigned char* Sw, unsigned char* Recv, int* RecvLen);
/** "pboc_poweron": powers the card; Atr holds at least 1024 bytes; *AtrLen is 0 on entry. */
typedef int(FINCARD_STDCALL* pboc_poweron_fn)(unsigned char* Atr, int* AtrLen);
/** "pboc_poweroff": powers the card off. */
typedef int(FINCARD_STDCALL* pboc_poweroff_fn)(void);
/** "pboc_writelog": Level 0 information, 2 error; Text is one entry without line end. */
typedef void(FINCARD_STDCALL* pboc_writelog_fn)(const char* Source, int Level, const char* Text);

/**
 * Registers Callback under Name.  Callbacks stay registered until replaced; a NULL Callback
 * empties the slot.
 * @param Name "pboc_apdu", "pboc_writelog", "pboc_poweron" or "pboc_poweroff" (case-sensitive)
 * @param Callback the function, of the type of its name
 * @return 0 when Name is one of them, 1 otherwise (nothing changes then)
 */
FINCARD_API int FINCARD_STDCALL pboc_setcallback(const char* Name, void* Callback);
/** @} */

/**
 * @defgroup fincard_flows Card flows
 * The flows, each on the card behind the callbacks.
 * @{
 */

/**
 * Card number: power-on, application selection, processing options, application records
 * (transaction type 0x60).  A card without an acceptable tag 57 gives length 0 and result 0.
 * @param CardNoLen receives the length of CardNo
 * @param CardNo receives the tag 57 value (at most #FINCARD_CARDNO_MAX bytes)
 * @return 0, or a code of @ref fincard_results
 */
FINCARD_API int FINCARD_STDCALL pboc_readiccardNum(int* CardNoLen, unsigned char* CardNo);

/**
 * Does nothing.
 * @param Reserved1 not used
 * @param Reserved2 not used
 * @param Reserved3 not used
 * @return 0
 */
FINCARD_API int FINCARD_STDCALL pboc_gettagvalue(int Reserved1, int Reserved2, int Reserved3);

/**
 * Cryptogram flow: the card-number flow with TransType and Amount, then GENERATE AC (ARQC) over
 * CDOL1.  Field55 (n + 89 bytes for n bytes of issuer application data) holds, in order:
 *   9F26 08 cryptogram | 9F27 01 CID | 9F10 n issuer application data | 9F37 04 unpredictable
 *   number | 9F36 02 ATC | 95 05 TVR sent (80 00 04 E8 00) | 9A 03 date sent | 9C 01 type |
 *   9F02 06 amount | 5F2A 02 01 56 | 82 02 AIP | 9F1A 02 01 56 | 9F03 06 zeros |
 *   9F33 03 20 A1 E8 | 9F34 03 3F 00 00
 * PanSeq, CardNo and CardNoLen are written once the records are read, before GENERATE AC.  The
 * card keeps the transaction open for pboc_arqcexeicscript.
 * @param TransType the transaction type, 0..255 (tag 9C)
 * @param Amount the amount, 6 bytes of 12 BCD digits (tag 9F02)
 * @param PanSeq receives the PAN sequence number (5F34), 1 byte
 * @param CardNo receives the tag 57 value (at most #FINCARD_CARDNO_MAX bytes)
 * @param CardNoLen receives the length of CardNo
 * @param Field55 receives the field-55 data (at most #FINCARD_FIELD55_MAX bytes)
 * @param Field55Len receives the length of Field55
 * @return 0, or a code of @ref fincard_results
 */
FINCARD_API int FINCARD_STDCALL pboc_get55data(int TransType, const unsigned char* Amount,
                                               unsigned char* PanSeq, unsigned char* CardNo,
                                               int* CardNoLen, unsigned char* Field55,
                                               int* Field55Len);

/**
 * The cryptogram flow of pboc_get55data with only the field-55 data as output.
 * @param TransType the transaction type, 0..255 (tag 9C)
 * @param Amount the amount, 6 bytes of 12 BCD digits (tag 9F02)
 * @param Field55 receives the field-55 data (at most #FINCARD_FIELD55_MAX bytes)
 * @param Field55Len receives the length of Field55
 * @return 0, or a code of @ref fincard_results
 */
FINCARD_API int FINCARD_STDCALL pboc_genarqc(int TransType, const unsigned char* Amount,
                                             unsigned char* Field55, int* Field55Len);

/**
 * Cardholder information: the cryptogram flow of pboc_get55data from cleared card data, then
 * GET DATA of the electronic-cash balance (9F79), balance limit (9F77) and single-transaction
 * limit (9F78).  The outputs from Name to CardNoLen are written once the records are read, then
 * Field55, then the three amounts, each only from an answer ending 90 00 that carries its tag
 * with 6 bytes (else -1, later outputs unwritten).
 * @param TransType the transaction type, 0..255 (tag 9C)
 * @param Amount the amount, 6 bytes of 12 BCD digits (tag 9F02)
 * @param Name receives 5F20, or 9F0B when the card has no 5F20 (at most #FINCARD_NAME_MAX bytes)
 * @param NameLen receives the length of Name
 * @param Track1 receives 9F1F (at most #FINCARD_TRACK1_MAX bytes)
 * @param Track1Len receives the length of Track1
 * @param IdNumber receives 9F61, #FINCARD_IDNUMBER_SIZE bytes, zero-padded
 * @param IdNumberLen receives the length of the ID number
 * @param IdType receives 9F62 (0..5; 0 when absent), 1 byte
 * @param Expiry receives 5F24, 3 bytes YYMMDD
 * @param PanSeq receives 5F34, 1 byte
 * @param CardNo receives 57 (at most #FINCARD_CARDNO_MAX bytes)
 * @param CardNoLen receives the length of CardNo
 * @param Field55 receives the field-55 data as pboc_get55data (at most #FINCARD_FIELD55_MAX
 *        bytes)
 * @param Field55Len receives the length of Field55
 * @param Balance receives the electronic-cash balance, 6 bytes BCD
 * @param BalanceLimit receives the balance limit, 6 bytes BCD
 * @param SingleLimit receives the single-transaction limit, 6 bytes BCD
 * @return 0, or a code of @ref fincard_results
 */
FINCARD_API int FINCARD_STDCALL pboc_geticinformation(
    int TransType, const unsigned char* Amount, unsigned char* Name, int* NameLen,
    unsigned char* Track1, int* Track1Len, unsigned char* IdNumber, int* IdNumberLen,
    unsigned char* IdType, unsigned char* Expiry, unsigned char* PanSeq, unsigned char* CardNo,
    int* CardNoLen, unsigned char* Field55, int* Field55Len, unsigned char* Balance,
    unsigned char* BalanceLimit, unsigned char* SingleLimit);

/**
 * Electronic-cash balance: the card-number flow (transaction type 0x31), then GET DATA 9F79.
 * @param Balance receives the balance, 6 bytes BCD, only from an answer ending 90 00 that
 *        carries 9F79 with 6 bytes (otherwise -1)
 * @return 0, or a code of @ref fincard_results
 */
FINCARD_API int FINCARD_STDCALL pboc_electronicbalance(unsigned char* Balance);

/**
 * Transaction log: power-on, SELECT 1PAY.SYS.DDF01 (answer not checked), SELECT of
 * A0 00 00 03 33 01 01 01 .. 05 until one ends in 90 00 (100 ms pause after a transport error),
 * log entry 9F4D (SFI, records) from that answer or by GET DATA, log format 9F4F by GET DATA,
 * then READ RECORD 1.. of the log file until the card's count, FINCARD_TRADE_RECORD_ENTRIES
 * or an answer other than 90 00.  TradeRecord (at most FINCARD_TRADE_RECORD_MAX bytes, NUL
 * included) receives "%02d%03d" (entries, characters per entry = 107) and then each entry as
 *   P012 9F02 amount (12 hex digits)  Q012 9F03 amount other  R004 9F1A country code
 *   S006 9A date  T002 9C type  U006 9F21 time  V004 5F2A currency code
 *   W020 9F4E merchant name (20 characters, NUL written as space)  X005 9F36 ATC (decimal)
 * e.g. "P012000000000100Q012000000000000R0040156S006250314T00200U006101530V0040156W020..."
 * A field whose tag the log format lacks is written as zeros (W: spaces); longer values keep
 * their last bytes (W: first bytes), shorter ones are padded in front (W: behind).
 * @param TradeRecord receives the NUL-terminated text (at most #FINCARD_TRADE_RECORD_MAX bytes)
 * @return 0, or a code of @ref fincard_results
 */
FINCARD_API int FINCARD_STDCALL pboc_gettraderecord(char* TradeRecord);

/**
 * Issuer script processing after the online answer to the last cryptogram flow
 * (pboc_get55data, pboc_genarqc, pboc_geticinformation), on the card still powered from it.
 * Sequence: EXTERNAL AUTHENTICATE 00 82 00 00 with 91 when the card's AIP asks for issuer
 * authentication and CDOL2 does not carry 91; the 86 commands of every 71 script; GENERATE AC
 * 80 AE P1 00 over CDOL2 (P1 40 TC for "00", "10", "11", else 00 AAC; 8A is AuthRespCode, 91
 * the issuer authentication data, and the transaction data of the cryptogram flow are sent
 * again); the 86 commands of every 72 script; power-off, also after a failure.  A script
 * stops at its first command whose answer does not end in 90 00, 62 xx or 63 xx.
 * Field55 holds the field-55 layout of pboc_get55data made from the second GENERATE AC, then,
 * when scripts were given, DF31 with 5 bytes per script (result: high nibble 2 done, 1 failed;
 * low nibble the failing command's number, F for 15 and more; then the 4-byte script ID or
 * zeros).
 * @param AuthRespCode the issuer's authorisation response code, 2 characters ("00" approves)
 * @param IssuerData the issuer's field-55 data as hexadecimal text (even length, 0-9 A-F a-f,
 *        at most 2048 characters; "" for none): 91 issuer authentication data (at most 16
 *        bytes), 71 / 72 scripts (9F18 script ID, 86 commands; at most 10 scripts); other data
 *        objects are ignored
 * @param Field55 receives the field-55 data (at most #FINCARD_FIELD55_MAX bytes)
 * @param Field55Len receives the length of Field55
 * @return 0, or a code of @ref fincard_results; -1 when no cryptogram flow is open
 */
FINCARD_API int FINCARD_STDCALL pboc_arqcexeicscript(const char* AuthRespCode,
                                                     const char* IssuerData, unsigned char* Field55,
                                                     int* Field55Len);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* VEMO_FINCARD_API_H */
