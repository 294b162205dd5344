// One card flow: the card data it reads and the terminal data it sends, and the steps every
// flow shares (application selection, processing options, application records).
#pragma once

#include "tlv.h"
#include "transport.h"

namespace vemo::fincard {

// The payment system environment's name: 1PAY.SYS.DDF01.
inline constexpr u8 kPaymentDirectory[] = {'1', 'P', 'A', 'Y', '.', 'S', 'Y',
                                           'S', '.', 'D', 'D', 'F', '0', '1'};

// What the application records and the processing options gave.  A flow starts with all of it
// cleared, so one card's data never reaches another card's commands.
struct CardData {
    u8 card_number[100] = {};
    int card_number_len = 0;
    u8 pan_sequence = 0;
    u8 expiry[3] = {};
    u8 id_number[40] = {};
    int id_number_len = 0;
    u8 id_type = 0;
    u8 name[26] = {};
    int name_len = 0;
    u8 name_extended[26] = {};
    int name_extended_len = 0;
    u8 track1[79] = {};
    int track1_len = 0;
    u8 tag_9f78[6] = {};
    int tag_9f78_len = 0;
    u8 cdol1[100] = {};
    int cdol1_len = 0;
    u8 cdol2[100] = {};
    int cdol2_len = 0;
    u8 aip[2] = {};
    u8 aid[16] = {};
    int aid_len = 0;
    u8 pdol[256] = {};
    int pdol_len = 0;
    u8 afl[256] = {};
    int afl_len = 0;
};

// The answer to a GENERATE AC (response template 80).
struct Cryptogram {
    u8 cid = 0;
    u8 atc[2] = {};
    u8 ac[8] = {};
    u8 iad[255] = {};
    int iad_len = 0;
};

class Flow {
  public:
    // A flow from cleared data with its own unpredictable number (-1, nothing sent, without a
    // random source), then the card read: the first error.
    int start(u8 transaction_type, const u8* amount);

    int power_on();
    // SELECT by name; 2 when the answer does not end in 90 00.  `transport_failed` tells a
    // callback's failure from a card's refusal.
    int select_by_name(const u8* name, int name_len, Response& response,
                       bool* transport_failed = nullptr);
    int select_application();
    int get_processing_options();
    int read_application_data();
    int get_data(unsigned tag, Response& response);
    // Power-on, application selection, processing options and records: the first error.
    int read_card();

    // GENERATE AC with P1 over `dol`.
    int generate_ac(u8 p1, const u8* dol, int dol_len, Cryptogram& answer);

    // Sends `command` and, after a two-byte 61 xx answer, GET RESPONSE.
    int exchange_following_61(const Bytes& command, Response& response);

    CardData card;
    TerminalData terminal;

  private:
    // Draws the flow's unpredictable number; false (nothing sent) without a random source.
    bool begin(u8 transaction_type, const u8* amount);
    void scan_record(const u8* record, int length, bool& cdol_found, bool& pan_marked);
    void notice_9f78();
};

// The transaction a cryptogram flow leaves open on the card, for the issuer script processing.
// A power-on closes it; taking it closes it too.
void keep_open_transaction(const Flow& flow);
bool take_open_transaction(Flow& flow);
void close_open_transaction();

// The field-55 data of a cryptogram: the items of the layout in api.h.
Bytes field55(const Flow& flow, const Cryptogram& answer);

// Copies the card number the records gave to `out` and its length to `*out_len`.
void put_card_number(const Flow& flow, u8* out, int* out_len);

// Copies field-55 data to `out` and its length to `*out_len`; -1 beyond FINCARD_FIELD55_MAX.
int put_field55(const Bytes& bytes, u8* out, int* out_len);

bool valid_amount(const u8* amount);

}  // namespace vemo::fincard
