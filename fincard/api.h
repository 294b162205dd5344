/*
 * fincard: the payment-card (PBOC) engine.  It reaches the card only through callbacks that its
 * host registers by name with pboc_setcallback.  The header compiles as C99 and as C++.
 */
#ifndef VEMO_FINCARD_API_H
#define VEMO_FINCARD_API_H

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

#ifdef __cplusplus
extern "C" {
#endif

/* "pboc_apdu": Reserved is always 0; Sw is a zeroed 2-byte scratch area; Recv holds at least
 * 1024 bytes; *RecvLen is 0 on entry and the response length (SW1 SW2 included) on return. */
typedef int(FINCARD_STDCALL* pboc_apdu_fn)(int Reserved, int SendLen, const unsigned char* Send,
                                           unsigned char* Sw, unsigned char* Recv, int* RecvLen);
/* "pboc_poweron": Atr holds at least 500 bytes; *AtrLen is 0 on entry. */
typedef int(FINCARD_STDCALL* pboc_poweron_fn)(unsigned char* Atr, int* AtrLen);
/* "pboc_poweroff". */
typedef int(FINCARD_STDCALL* pboc_poweroff_fn)(void);
/* "pboc_writelog": Level 0 information, 2 error; Text is one entry without line end. */
typedef void(FINCARD_STDCALL* pboc_writelog_fn)(const char* Source, int Level, const char* Text);

/* Registers Callback under Name ("pboc_apdu", "pboc_writelog", "pboc_poweron",
 * "pboc_poweroff"); 0 when the name is one of them, 1 otherwise (nothing changes then). */
FINCARD_API int FINCARD_STDCALL pboc_setcallback(const char* Name, void* Callback);

#ifdef __cplusplus
}
#endif

#endif /* VEMO_FINCARD_API_H */
