// Memory cards at the contact station: `mem TYPE OPERATION ...` for the SLE4442/SLE4428,
// AT88SC102/1604/1608, AT24C01..AT24C64 and AT45DB041 chips.  Card data is shown as hex dumps in
// rows of 16 bytes with their card addresses.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>

#include "cli.h"
#include "texts/memory_card_text.h"

namespace vemo::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Parses the HEX word and throws UsageError unless it holds 1 to `most` bytes, so callers can take
// d.size() as non-zero and within their call's limit. It has to run before the operation's first
// unit call: main() tries each command of a chain in advance, and only what is checked by then can
// refuse the chain before anything is sent.
Bytes data_bytes(const std::string& text, std::size_t most) {
    Bytes b = hex_bytes(text);
    if (b.empty() || b.size() > most)
        throw UsageError{"HEX: 1 to " + std::to_string(most) + " bytes"};
    return b;
}

// Keeps messages grammatical: 1 gives "1 byte", 0 or 16 give "0 bytes" and "16 bytes".
std::string bytes_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The fields of a read: where it started, how many bytes, and the bytes.
void show_read(Context& c, unsigned long address, const std::uint8_t* data, std::size_t n) {
    // The JSON side of a read. The data goes in as one hex string with an empty separator, unlike
    // the dump printed for people, and both chunked_read and the AT88SC1608 read use these same
    // field names.
    c.field("address", address);
    c.field("length", n);
    c.field("data", hex(data, n, ""));
}

// A read split into calls of at most `chunk` bytes; `fn(address, length, out)` runs one call.
int chunked_read(Context& c, const std::string& what, unsigned long address, std::size_t length,
                 std::size_t chunk,
                 const std::function<int(unsigned long, std::size_t, std::uint8_t*, char*)>& fn,
                 std::size_t wrap = 0) {
    Bytes data(length + 4);  // some reads clear four bytes whatever their length
    // `done` counts the bytes already fetched and is also the offset in `data` for the next call.
    // With length 600 and chunk 255 the calls carry 255, 255 and 90 bytes.
    for (std::size_t done = 0; done < length;) {
        const std::size_t n = std::min(chunk, length - done);
        // Only the start of each call is reduced; a call may itself run over the chip's end, where
        // the chip carries on from address 0. For wrap 128, address 100 and length 300, the first
        // call starts at 100 with 255 bytes and the second at 355 % 128 = 99 with 45.
        const unsigned long at = wrap ? (address + done) % wrap : address + done;
        const int rc = c.call(what, [&](char* rec) { return fn(at, n, &data[done], rec); });
        // The first failing call ends the read, and the bytes fetched so far are neither dumped
        // nor put in the fields, so a result is either complete or absent.
        if (rc) return 1;
        done += n;
    }
    c.printf("%s: %zu bytes from 0x%lX\n", what.c_str(), length, address);
    // Dumps `length` bytes, not data.size(), which keeps the four spare bytes at the end of the
    // buffer out of the output. `wrap` goes along so that the row addresses can follow the same
    // count as the calls.
    hex_dump(c.out(), data.data(), length, address, wrap);
    show_read(c, address, data.data(), length);
    return 0;
}

// ---- the operations of each chip ---------------------------------------------------------

// One operation: its arguments (`usage`, `lo` to `hi` words, which mem() checks before `run`)
// and what it does.
struct Op {
    // An empty usage means the operation takes no words; operations_of() and mem() then leave out
    // the space that would follow its name.
    std::string usage;
    std::string help;
    // The limits count the words after TYPE and OPERATION. `run` indexes its arguments without
    // checking, so `lo` must cover each index it uses unconditionally.
    std::size_t lo = 0, hi = 0;
    // Returns the command's exit status: 0 lets a chain go on, while another value makes main()
    // stop after this step. It may throw UsageError or WrongWords for words that do not fit.
    std::function<int(Context&, const Args&)> run;
};
using Ops = std::map<std::string, Op>;

// Thrown by an operation whose words are counted right but do not fit together; mem() answers
// with the operation's usage.
struct WrongWords {};

// "reset": the chip's reset, `chip` naming it in messages ("SLE4442").
Op reset_op(const std::string& chip, Context::PlainCall fn, const char* help = "reset the chip") {
    // The lambda takes `chip` and `fn` by value because it is stored in the chip table and runs
    // long after reset_op has returned.
    return {"", help, 0, 0, [chip, fn](Context& c, const Args&) {
                return c.step(chip + " reset", fn, "reset: done");
            }};
}

// Where "ADDR LEN" may reach: addresses 0..`max_address`; lengths 1..`max_length`, or up to the
// end of a memory of `memory_size` bytes when that is given.
struct Reach {
    long max_address;
    // Has no effect when memory_size is set, as length() then works out the limit from the
    // address. The {255, 256, 256} entries therefore go by the third number.
    long max_length;
    // Zero means no size is given. A chip that gives one needs max_address below it, or length()
    // would be left with an upper limit under 1.
    long memory_size = 0;

    long address(const std::string& word) const { return number(word, 0, max_address, "ADDR"); }
    long length(const std::string& word, long address) const {
        // With memory_size 256, address 0xF0 allows up to 256 - 240 = 16 bytes and address 255
        // allows exactly one. Without a size, max_length applies whatever the address, and a read
        // past the end is left to the unit to answer.
        return number(word, 1, memory_size ? memory_size - address : max_length, "LEN");
    }
};

// One call reading `n` bytes from `address` into `out`.
using ReadCall =
    std::function<int(Context&, unsigned long address, std::size_t n, std::uint8_t* out, char* r)>;

// "read ADDR LEN": a read in calls of at most 255 bytes, shown as a hex dump; `wrap` is the
// chip's size when its addresses run on from the last byte to the first.
Op read_op(const std::string& what, const char* help, Reach reach, ReadCall call,
           std::size_t wrap = 0) {
    // Captures by value: the Op outlives this function's parameters, including the string behind
    // `what` and the function object `call`. The inner lambda can capture by reference because
    // chunked_read is finished with it before the run returns.
    return {"ADDR LEN", help, 2, 2, [=](Context& c, const Args& a) {
                const long addr = reach.address(a[0]);
                // ADDR has to be parsed first, since the limit for LEN may depend on it.
                const long len = reach.length(a[1], addr);
                // Addresses shown as the chip counts them; one beyond it is left to the unit.
                const std::size_t w = static_cast<std::size_t>(addr) < wrap ? wrap : 0;
                // The 255 keeps each call's length within one byte, which most of the chip calls
                // need because they pass it through u8(). Longer reads are joined together by
                // chunked_read, so the user sees one dump.
                return chunked_read(
                    c, what, addr, len, 255,
                    [&](unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                        return call(c, at, n, out, r);
                    },
                    w);
            }};
}

// One call writing `data` from `address`.
using WriteCall = std::function<int(Context&, unsigned long address, const Bytes& data, char* r)>;

// "write ADDR HEX" (or another operation of that shape: `op` names it, `done` says what became
// of the bytes): one call with up to `most` bytes.
Op write_op(const std::string& what, const char* help, long max_address, std::size_t most,
            WriteCall call, const std::string& op = "write", const std::string& done = "written") {
    // Unlike a read, a write is not split: HEX longer than `most` is refused before anything is
    // sent. The captures are copies for the same reason as in read_op.
    return {"ADDR HEX", help, 2, 2, [=](Context& c, const Args& a) {
                const long addr = number(a[0], 0, max_address, "ADDR");
                // Parsed outside the step so that bad hex or a wrong size is found in the advance
                // check. `d` stays alive until step() returns, so the call may use its pointer.
                const Bytes d = data_bytes(a[1], most);
                // The success line is composed from the operation's own words: three bytes give
                // "write: 3 bytes written" or, for protect, "protect: 3 bytes protected".
                return c.step(
                    what, [&](char* r) { return call(c, static_cast<unsigned long>(addr), d, r); },
                    op + ": " + bytes_text(d.size()) + " " + done);
            }};
}

// "erase ADDR LEN": one call setting up to 255 bytes to FF.
using EraseCall = std::function<int(Context&, unsigned long address, std::size_t n, char* r)>;
Op erase_op(const std::string& what, const char* help, long max_address, EraseCall call) {
    return {"ADDR LEN", help, 2, 2, [=](Context& c, const Args& a) {
                const long addr = number(a[0], 0, max_address, "ADDR");
                // 255 is the most that fits the one-byte length of the erase calls. A longer area
                // needs several commands, since nothing is split here.
                const long len = number(a[1], 1, 255, "LEN");
                return c.step(
                    what,
                    [&](char* r) {
                        return call(c, static_cast<unsigned long>(addr),
                                    static_cast<std::size_t>(len), r);
                    },
                    "erase: done");
            }};
}

// Calls of the chips with byte addresses and lengths, and of those with int addresses.
std::uint8_t u8(std::size_t v) {
    // Narrows without a check; a value above 255 would silently lose its high bits. The callers
    // stay in range through their limits: addresses end at 255 where this is used for them, and
    // lengths at 255 per call.
    return static_cast<std::uint8_t>(v);
}
// The addresses passed here begin at no more than 0xFFFF and grow by a few thousand bytes at most
// during a chunked read, so they fit an int easily.
int i32(std::size_t v) {
    return static_cast<int>(v);
}

// A code presented or set: the call's name, the line shown when it succeeds, the code's size in
// bytes and its name in the usage.
struct CodeCall {
    // The pointers are kept, not the text, and the struct is copied into lambdas that live as long
    // as the chip table. They must therefore point at string literals or other storage that lasts
    // as long.
    const char* what;
    const char* said;
    std::size_t size;
    const char* name;
};

// An operation taking one code.
using CodeFn = int (*)(VemoHandle, unsigned char, unsigned char, const unsigned char*, char*);
// The function type fixes the shape of the unit call: c.unit_call supplies the first three
// parameters, and this code adds only the code bytes and the record buffer.
Op code_op(const char* help, CodeCall k, CodeFn fn) {
    return {k.name, help, 1, 1, [k, fn](Context& c, const Args& a) {
                // The size belongs to the chip (3 bytes for the SLE4442, 2 for the SLE4428).
                // Checking it here matters because the call gets a bare pointer without a length
                // and would read past a shorter buffer.
                const Bytes code = exact_hex(a[0], k.size, k.name);
                return c.step(
                    k.what, [&](char* r) { return c.unit_call(fn, code.data(), r); }, k.said);
            }};
}

// The same for chips with several codes: an optional first word picks one (`index` turns it into
// the chip's number for it), `fallback` without that word.
using IndexedCodeFn = int (*)(VemoHandle, unsigned char, unsigned char, unsigned char,
                              const unsigned char*, char*);
Op indexed_code_op(const std::string& usage, const char* help, CodeCall k,
                   unsigned char (*index)(const std::string&), unsigned char fallback,
                   IndexedCodeFn fn) {
    // Takes one or two words, and the code is the last in both cases. A single word is taken as
    // the code, not as a selector.
    return {usage, help, 1, 2, [k, index, fallback, fn](Context& c, const Args& a) {
                // For the AT88SC1604, "verify zone2 1234" gives index '3' with code 12 34, while
                // "verify 1234" gives the fallback '0', the main password.
                const unsigned char idx = a.size() == 1 ? fallback : index(a[0]);
                const Bytes code = exact_hex(a.back(), k.size, k.name);
                return c.step(
                    k.what, [&](char* r) { return c.unit_call(fn, idx, code.data(), r); }, k.said);
            }};
}

// Builds the SLE4442's table. Addresses and lengths go to the unit as single bytes, which suits a
// main memory of 256 bytes; the read limits are tied to that size, so no read reaches past 0xFF.
Ops sle4442_ops() {
    return {
        {"reset",
         reset_op("SLE4442", Vemo_SLE4442Reset, "reset the chip (the session's PSC is forgotten)")},
        {"read",
         read_op("SLE4442 read", "read main memory", {255, 256, 256},
                 [](Context& c, unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                     return c.unit_call(Vemo_SLE4442Read, u8(at), u8(n), out, r);
                 })},
        {"write", write_op("SLE4442 write", "write main memory (PSC presented first)", 255, 255,
                           [](Context& c, unsigned long at, const Bytes& d, char* r) {
                               return c.unit_call(Vemo_SLE4442Write, u8(at), u8(d.size()), d.data(),
                                                  r);
                           })},
        {"verify",
         code_op("present the 3-byte PSC (a wrong one costs an attempt)",
                 {"SLE4442 verify PSC", "verify: PSC accepted", 3, "PSC"}, Vemo_SLE4442VerifyPWD)},
        {"change-password",
         code_op("set a new PSC (after verify)",
                 {"SLE4442 change PSC", "change-password: done", 3, "PSC"}, Vemo_SLE4442ChangePWD)},
        {"read-protect",
         {"", "the protection bits of bytes 0..31 (00 protected, 01 writable)", 0, 0,
          [](Context& c, const Args&) {
              // One byte for each of the 32 protection bits. The call is given no length, so the
              // buffer must have this size.
              std::uint8_t d[32] = {};
              // A failed call returns before any output, so neither the dump nor the "protection"
              // field ever shows the zeros the buffer started with.
              if (c.call("SLE4442 read protection",
                         [&](char* r) { return c.unit_call(Vemo_SLE4442ReadProtectBit, d, r); }))
                  return 1;
              c.out() << "protection bits of bytes 0x00..0x1F:\n";
              hex_dump(c.out(), d, 32, 0);
              c.field("protection", hex(d, 32, ""));
              return 0;
          }}},
        {"protect",
         write_op(
             "SLE4442 protect", "protect bytes for good; HEX must match what they hold", 31, 32,
             [](Context& c, unsigned long at, const Bytes& d, char* r) {
                 // Addresses stop at 31 and data at 32 bytes because only the first 32 bytes of
                 // main memory have protection bits.
                 return c.unit_call(Vemo_SLE4442WriteProtectBit, u8(at), u8(d.size()), d.data(), r);
             },
             "protect", "protected")},
        {"read-security",
         {"", "error counter and PSC (the PSC reads 00 until presented)", 0, 0,
          [](Context& c, const Args&) {
              // Byte 0 is the error counter and bytes 1 to 3 are the PSC; the code below relies on
              // this order.
              std::uint8_t d[4] = {};
              if (c.call("SLE4442 read security memory",
                         [&](char* r) { return c.unit_call(Vemo_SLE4442ReadSafety, d, r); }))
                  return 1;
              // Each of the counter's three low bits that is still 1 stands for one attempt left,
              // so the set bits are counted and the value is not read as a number: 07 gives 3, 06
              // gives 2, 04 gives 1 and 00 gives none. Higher bits are ignored.
              int left = 0;
              for (int b = 0; b < 3; ++b)
                  left += (d[0] >> b) & 1;
              c.printf("security memory: %s\n  error counter %02X (%d attempts left), PSC %s\n",
                       hex(d, 4).c_str(), d[0], left, hex(d + 1, 3).c_str());
              c.field("security", hex(d, 4, ""));
              c.field("error_counter", hex(d, 1));
              // Given as a number, while error_counter keeps the raw byte in hex, so a script need
              // not count the bits itself.
              c.field("attempts_left", left);
              c.field("psc", hex(d + 1, 3, ""));
              return 0;
          }}},
    };
}

// The SLE4428 takes int addresses. Its limits, {0xFFFF, 4096}, give no memory size, so LEN may be
// up to 4096 at any address and the unit decides about places the chip does not have.
Ops sle4428_ops() {
    return {
        {"reset", reset_op("SLE4428", Vemo_SLE4428Reset)},
        {"read",
         read_op("SLE4428 read", "read memory (0x3FD error counter, 0x3FE PSC)", {0xFFFF, 4096},
                 [](Context& c, unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                     // The address needs more than a byte, so it goes through i32(), but the
                     // length of one call is still a byte.
                     return c.unit_call(Vemo_SLE4428Read, i32(at), u8(n), out, r);
                 })},
        {"write", write_op("SLE4428 write", "write memory (PSC presented first)", 0xFFFF, 255,
                           [](Context& c, unsigned long at, const Bytes& d, char* r) {
                               return c.unit_call(Vemo_SLE4428Write, i32(at), u8(d.size()),
                                                  d.data(), r);
                           })},
        {"verify",
         code_op("present the 2-byte PSC (8 attempts)",
                 {"SLE4428 verify PSC", "verify: PSC accepted", 2, "PSC"}, Vemo_SLE4428VerifyPWD)},
        {"change-password",
         code_op("set a new PSC (after verify)",
                 {"SLE4428 change PSC", "change-password: done", 2, "PSC"}, Vemo_SLE4428ChangePWD)},
        {"read-protect",
         read_op("SLE4428 read protection",
                 "protection bits, one byte each (00 protected, 01 writable)", {0xFFFF, 4096},
                 [](Context& c, unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                     // Goes through read_op like ordinary memory, but each byte returned describes
                     // the protection of the byte at that address and is not its content.
                     return c.unit_call(Vemo_SLE4428ReadProtectBit, i32(at), u8(n), out, r);
                 })},
        {"protect", write_op(
                        "SLE4428 protect", "protect bytes for good; HEX must match what they hold",
                        0xFFFF, 255,
                        [](Context& c, unsigned long at, const Bytes& d, char* r) {
                            return c.unit_call(Vemo_SLE4428WriteProtectBit, i32(at), u8(d.size()),
                                               d.data(), r);
                        },
                        "protect", "protected")},
    };
}

// The list of a chip's areas; "areas" holds each one's name, address and length (numbers).
void show_areas(Context& c, const texts::AreaList& list) {
    // Collects the list for the JSON field while the loop prints the same areas as text. No unit
    // call is made, so this works without a card.
    Value::List areas;
    for (std::size_t i = 0; i < list.count; ++i) {
        const texts::MemoryArea& area = list.areas[i];
        c.printf("  %-44s address %-4s length %s\n", area.name.en, area.address, area.length);
        // The table keeps addresses and lengths as hex text, which is printed as it stands above
        // and turned into numbers here: "1F" becomes 31. The name is given in both languages,
        // while the printed list uses the English one.
        areas.push_back(Value::Object{
            {"name", in_both([&](texts::Lang l) { return std::string(area.name.in(l)); })},
            {"address", std::strtol(area.address, nullptr, 16)},
            {"length", std::strtol(area.length, nullptr, 16)}});
    }
    c.field("areas", areas);
}

// Returns the character the unit expects, '0' to '2', and not the numbers 0 to 2. The AT88SC102
// and AT88SC1604 personalise operations share it.
unsigned char mode_word(const std::string& w) {
    return selector(w, "012", {{"pseudo", '0'}, {"leave", '1'}, {"final", '2'}});
}

// Besides the usual operations, this table has erasures that differ in what they need: "erase"
// takes an address range and no key, "erase-zone" takes a key whose length depends on the zone.
Ops at102_ops() {
    return {
        {"reset", reset_op("AT88SC102", Vemo_AT88SC102Reset)},
        {"read",
         read_op("AT88SC102 read", "read memory (see areas)", {255, 256, 256},
                 [](Context& c, unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                     return c.unit_call(Vemo_AT88SC102Read, u8(at), u8(n), out, r);
                 })},
        {"write", write_op("AT88SC102 write",
                           "program bits (a byte becomes old AND new; erase first)", 255, 255,
                           [](Context& c, unsigned long at, const Bytes& d, char* r) {
                               return c.unit_call(Vemo_AT88SC102Write, u8(at), u8(d.size()),
                                                  d.data(), r);
                           })},
        {"verify", code_op("present the 2-byte security code (4 attempts)",
                           {"AT88SC102 verify", "verify: security code accepted", 2, "CODE"},
                           Vemo_AT88SC102VerifyPWD)},
        {"change-password",
         {"[main|erase1|erase2] CODE", "security code (2 bytes) or an erase key (6, 4 bytes)", 1, 2,
          [](Context& c, const Args& a) {
              // Without a first word the security code itself is set, type '0'. The type must be
              // known before the code is parsed, because it decides the length.
              const unsigned char type =
                  a.size() == 1
                      ? '0'
                      : selector(a[0], "012", {{"main", '0'}, {"erase1", '1'}, {"erase2", '2'}});
              // Indexed by type - '0': main takes 2 bytes, erase1 6 and erase2 4. The selector's
              // choices and this array must stay in step, or the index would run out of bounds.
              static const std::size_t kLen[] = {2, 6, 4};
              const Bytes p = exact_hex(a.back(), kLen[type - '0'], "CODE");
              return c.step(
                  "AT88SC102 change code",
                  [&](char* r) { return c.unit_call(Vemo_AT88SC102WritePWD, type, p.data(), r); },
                  "change-password: done");
          }}},
        {"erase", erase_op("AT88SC102 erase", "set bytes to FF (security level 1 erasure)", 255,
                           [](Context& c, unsigned long at, std::size_t n, char* r) {
                               return c.unit_call(Vemo_AT88SC102Security1Erasure, u8(at), u8(n), r);
                           })},
        {"erase-zone",
         {"1 KEY | 2 KEY [unfused|fused]", "erase an application zone with its erase key", 2, 3,
          [](Context& c, const Args& a) {
              // Both zones share one operation, but they use different unit calls, key lengths and
              // word counts, so the zone is settled first.
              const unsigned char zone = selector(a[0], "12");
              if (zone == '1') {
                  // mem() has let through two or three words because zone 2 may carry a fuse word.
                  // Zone 1 has none, so the count is checked again with a tighter limit; "1 KEY"
                  // makes two words, the zone included.
                  need_args(a, 2, 2, "mem at88sc102 erase-zone 1 KEY");
                  const Bytes k = exact_hex(a[1], 6, "KEY");
                  return c.step(
                      "AT88SC102 erase zone 1",
                      [&](char* r) {
                          return c.unit_call(Vemo_AT88SC102Security2ErasureApp1, k.data(), r);
                      },
                      "erase-zone: application zone 1 erased");
              }
              // The zone 2 key has 4 bytes against 6 for zone 1, the same lengths that
              // change-password uses for erase2 and erase1.
              const Bytes k = exact_hex(a[1], 4, "KEY");
              // An omitted word counts as '0', unfused. The size test comes first, as a[2] exists
              // only when three words were given.
              const unsigned char fuse =
                  a.size() == 3 ? selector(a[2], "01", {{"unfused", '0'}, {"fused", '1'}}) : '0';
              return c.step(
                  "AT88SC102 erase zone 2",
                  [&](char* r) {
                      return c.unit_call(Vemo_AT88SC102Security2ErasureApp2, fuse, k.data(), r);
                  },
                  "erase-zone: application zone 2 erased");
          }}},
        {"personalise",
         {"pseudo|leave|final", "pseudo-personalise, leave it, or blow the fuse for good", 1, 1,
          [](Context& c, const Args& a) {
              const unsigned char m = mode_word(a[0]);
              return c.step(
                  "AT88SC102 set mode",
                  [&](char* r) { return c.unit_call(Vemo_AT88SC102SetMode, m, r); },
                  "personalise: done");
          }}},
        {"disable-ec2",
         {"", "switch the zone 2 erase counter off (security level 1 only)", 0, 0,
          [](Context& c, const Args&) {
              return c.step("AT88SC102 disable EC2", Vemo_AT88SC102DisableEC2, "disable-ec2: done");
          }}},
        {"areas",
         {"", "the chip's storage areas", 0, 0,
          [](Context& c, const Args&) {
              // Comes from the program's own text tables and makes no unit call, so it says
              // nothing about the card that is inserted.
              show_areas(c, texts::at88sc102_areas());
              return 0;
          }}},
    };
}

// Each zone has a pair of codes: zone N's password is 2N - 1 and its erase password 2N, with main
// at 0. Zone 3 thus gives '5' and '6'.
unsigned char at1604_index(const std::string& w) {
    return selector(w, "012345678",
                    {{"main", '0'},
                     {"zone1", '1'},
                     {"erase1", '2'},
                     {"zone2", '3'},
                     {"erase2", '4'},
                     {"zone3", '5'},
                     {"erase3", '6'},
                     {"zone4", '7'},
                     {"erase4", '8'}});
}

Ops at1604_ops() {
    // Shared by verify and change-password, which accept the same names through at1604_index; a
    // name added there should be added here too.
    const char* const which = "[main|zone1..zone4|erase1..erase4] CODE";
    return {
        {"reset", reset_op("AT88SC1604", Vemo_AT88SC1604Reset)},
        {"read",
         read_op("AT88SC1604 read", "read memory (see areas)", {0xFFFF, 4096},
                 [](Context& c, unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                     return c.unit_call(Vemo_AT88SC1604Read, i32(at), u8(n), out, r);
                 })},
        {"write", write_op("AT88SC1604 write",
                           "program bits (a byte becomes old AND new; erase first)", 0xFFFF, 255,
                           [](Context& c, unsigned long at, const Bytes& d, char* r) {
                               return c.unit_call(Vemo_AT88SC1604Write, i32(at), u8(d.size()),
                                                  d.data(), r);
                           })},
        {"erase", erase_op("AT88SC1604 erase", "set bytes to FF", 0xFFFF,
                           [](Context& c, unsigned long at, std::size_t n, char* r) {
                               return c.unit_call(Vemo_AT88SC1604Erasure, i32(at), u8(n), r);
                           })},
        {"verify", indexed_code_op(which, "present a 2-byte password (default main)",
                                   {"AT88SC1604 verify", "verify: password accepted", 2, "CODE"},
                                   at1604_index, '0', Vemo_AT88SC1604VerifyPWD)},
        {"change-password",
         indexed_code_op(which, "set a 2-byte password",
                         {"AT88SC1604 change password", "change-password: done", 2, "CODE"},
                         at1604_index, '0', Vemo_AT88SC1604WritePWD)},
        {"personalise",
         {"pseudo|leave|final", "pseudo-personalise, leave it, or personalise for good", 1, 1,
          [](Context& c, const Args& a) {
              const unsigned char m = mode_word(a[0]);
              return c.step(
                  "AT88SC1604 personalise",
                  [&](char* r) { return c.unit_call(Vemo_AT88SC1604Personalization, m, r); },
                  "personalise: done");
          }}},
        {"areas",
         {"[unequal|equal]", "the storage areas of the unequal-zone (default) or equal-zone card",
          0, 1,
          [](Context& c, const Args& a) {
              // The empty() test guards a[0], since the word is optional; without it the
              // unequal-zone card is listed.
              const bool equal =
                  !a.empty() && selector(a[0], "", {{"unequal", '0'}, {"equal", '1'}}) == '1';
              show_areas(c, texts::at88sc1604_areas(equal));
              return 0;
          }}},
    };
}

// AT88SC1608 addresses: user memory 0x000..0x7FF (zone = address / 256), or "config" ADDR for
// the 128-byte configuration zone.  A call stays within one zone and carries at most 0x80 bytes.
struct Place {
    // Decides both the zone character and the address limit: with config the address is an offset
    // in the 128-byte zone, otherwise it runs through all eight user zones.
    bool config;
    long address;
};

// "[config] ADDR X" (two or three words): the place; X is the last word.
Place at1608_place(const Args& a) {
    const bool config = a.size() == 3;
    // Three words must begin with "config" and two words must not. "config 0x10" without a last
    // word, or "user 0x10 4", ends in WrongWords, which mem() turns into the usage line.
    if (config != (a[0] == "config")) throw WrongWords{};
    // These limits keep at least one byte between the address and the end of its area, so the
    // length limits that read and write derive from it never fall to zero.
    return {config, number(a[config ? 1 : 0], 0, config ? 0x7F : 0x7FF, "ADDR")};
}

// User address 0x300 gives '3' and 0x7FF gives '7'; the configuration zone comes after them as
// '8', whatever the address.
unsigned char at1608_zone(const Place& p, unsigned long at) {
    return static_cast<unsigned char>(p.config ? '8' : '0' + at / 256);
}

// The names are generated: read1 to read8 become 0x30 to 0x37 and write1 to write8 become 0x38 to
// 0x3F, so write3 is 0x3A. The set number typed counts from 1, the index from 0.
unsigned char at1608_index(const std::string& w) {
    std::vector<std::pair<std::string, char>> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back({"read" + std::to_string(i + 1), static_cast<char>(0x30 + i)});
        names.push_back({"write" + std::to_string(i + 1), static_cast<char>(0x38 + i)});
    }
    // Another name for write8, with the same index 0x3F; it is also the fallback of verify and
    // change-password.
    names.push_back({"master", 0x3F});
    return selector(w, "", names);
}

// Splits [address, address + n) of user memory or the configuration zone into calls.
void at1608_split(const Place& p, std::size_t n,
                  const std::function<bool(unsigned char zone, unsigned char offset,
                                           std::size_t done, std::size_t len)>& f) {
    // For address 0xF0 and n 0x120 the calls are 16 bytes at zone '0' offset 0xF0, 128 at zone '1'
    // offset 0, 128 at zone '1' offset 0x80, and 16 at zone '2' offset 0.
    for (std::size_t done = 0; done < n;) {
        const unsigned long at = static_cast<unsigned long>(p.address) + done;
        // What is left of the current zone. The caller must keep address + n within the area: a
        // configuration address that reached 0x80 with bytes still to go would give 0 here, and
        // the loop would stop advancing.
        const std::size_t zone_left = p.config ? 0x80 - at : 256 - at % 256;
        const std::size_t len = std::min({n - done, zone_left, std::size_t{0x80}});
        // The offset counts from the start of the zone and so fits a byte. When `f` returns false
        // the split ends early without telling its caller, which therefore keeps its own success
        // flag.
        if (!f(at1608_zone(p, at), static_cast<unsigned char>(p.config ? at : at % 256), done, len))
            return;
        done += len;
    }
}

Ops at1608_ops() {
    const char* const which = "[read1..read8|write1..write8|master] PW";
    return {
        {"reset", reset_op("AT88SC1608", Vemo_AT88SC1608Reset,
                           "reset the chip (passwords and authentication are forgotten)")},
        {"read",
         {"[config] ADDR LEN",
          "user memory 0x000..0x7FF (zone = ADDR/256), or the configuration zone", 2, 3,
          [](Context& c, const Args& a) {
              const Place p = at1608_place(a);
              // The limit is what remains of the area: user address 0x700 allows 256 bytes,
              // configuration offset 0x70 allows 16.
              const long len = number(a.back(), 1, (p.config ? 0x80 : 0x800) - p.address, "LEN");
              Bytes data(static_cast<std::size_t>(len));
              bool ok = true;
              at1608_split(
                  p, data.size(),
                  [&](unsigned char zone, unsigned char offset, std::size_t done, std::size_t n) {
                      // The result serves twice: returned, it stops the split after a failure;
                      // kept in `ok`, it tells the code below whether `data` is complete.
                      ok = c.call("AT88SC1608 read", [&](char* r) {
                          return c.unit_call(Vemo_AT88SC1608Read, zone, offset,
                                             static_cast<unsigned char>(n), &data[done], r);
                      }) == 0;
                      return ok;
                  });
              if (!ok) return 1;
              c.out() << "AT88SC1608 read: " << len << " bytes of "
                      << (p.config ? "the configuration zone" : "user memory") << "\n";
              hex_dump(c.out(), data.data(), data.size(), static_cast<unsigned long>(p.address));
              // Needed to read the address field correctly, as offset 0x10 exists both in the
              // configuration zone and in user memory.
              c.field("zone", p.config ? "config" : "user");
              show_read(c, static_cast<unsigned long>(p.address), data.data(), data.size());
              return 0;
          }}},
        {"write",
         {"[config] ADDR HEX", "write user memory or the configuration zone", 2, 3,
          [](Context& c, const Args& a) {
              const Place p = at1608_place(a);
              // Data that would run past the end of the area is refused here, before any call. The
              // difference is at least 1 because at1608_place has limited the address.
              const Bytes d = data_bytes(a.back(), (p.config ? 0x80 : 0x800) - p.address);
              bool ok = true;
              // A long write takes several unit calls and is not undone as a whole: if a later one
              // fails, the parts before it have already been sent.
              at1608_split(
                  p, d.size(),
                  [&](unsigned char zone, unsigned char offset, std::size_t done, std::size_t n) {
                      ok = c.call("AT88SC1608 write", [&](char* r) {
                          return c.unit_call(Vemo_AT88SC1608Write, zone, offset,
                                             static_cast<unsigned char>(n), &d[done], r);
                      }) == 0;
                      return ok;
                  });
              if (!ok) return 1;
              // Printed here and not by c.step, because one success line has to cover all the
              // calls of the split.
              c.out() << "write: " << bytes_text(d.size()) << " written\n";
              return 0;
          }}},
        {"verify", indexed_code_op(which, "present a 3-byte password (default master = write8)",
                                   {"AT88SC1608 verify", "verify: password accepted", 3, "PW"},
                                   at1608_index, 0x3F, Vemo_AT88SC1608VerifyPWD)},
        {"change-password",
         indexed_code_op(which, "set a 3-byte password (after its set's write password)",
                         {"AT88SC1608 change password", "change-password: done", 3, "PW"},
                         at1608_index, 0x3F, Vemo_AT88SC1608WritePWD)},
        {"fuses",
         {"", "read the FAB, CMA and PER fuses", 0, 0,
          [](Context& c, const Args&) {
              // Filled in the order FAB, CMA, PER, each through its own pointer; the report and
              // the fields below use the same order.
              std::uint8_t f[3] = {};
              if (c.call("AT88SC1608 read fuses", [&](char* r) {
                      return c.unit_call(Vemo_AT88SC1608ReadFUSE, &f[0], &f[1], &f[2], r);
                  }))
                  return 1;
              c.printf("fuses: FAB %02X, CMA %02X, PER %02X\n", f[0], f[1], f[2]);
              print_text(c.out(), texts::fuse_report(f[0], f[1], f[2], texts::Lang::English));
              // Holds the raw bytes along with the explanation in both languages, while the
              // terminal output above has the English text alone.
              c.field("fuses", Value::Object{{"fab", hex(&f[0], 1)},
                                             {"cma", hex(&f[1], 1)},
                                             {"per", hex(&f[2], 1)},
                                             {"text", in_both([&](texts::Lang l) {
                                                  return texts::fuse_report(f[0], f[1], f[2], l);
                                              })}});
              return 0;
          }}},
        {"burn-fuse",
         {"", "blow the next fuse for good (after the secure code)", 0, 0,
          [](Context& c, const Args&) {
              return c.step("AT88SC1608 write fuse", Vemo_AT88SC1608WriteFUSE, "burn-fuse: done");
          }}},
        {"auth-init",
         {"Q0", "start an authentication with an 8-byte challenge", 1, 1,
          [](Context& c, const Args& a) {
              // The 8 bytes are passed on as given. Nothing is kept here between auth-init and
              // auth-verify, so the caller has to work out the matching Q1 and send it with
              // auth-verify afterwards.
              const Bytes q = exact_hex(a[0], 8, "Q0");
              return c.step(
                  "AT88SC1608 init authentication",
                  [&](char* r) { return c.unit_call(Vemo_AT88SC1608InitAuth, q.data(), r); },
                  "auth-init: done");
          }}},
        {"auth-verify",
         {"Q1", "answer the challenge with 8 bytes", 1, 1,
          [](Context& c, const Args& a) {
              const Bytes q = exact_hex(a[0], 8, "Q1");
              return c.step(
                  "AT88SC1608 verify authentication",
                  [&](char* r) { return c.unit_call(Vemo_AT88SC1608VerifyAuth, q.data(), r); },
                  "auth-verify: authenticated");
          }}},
    };
}

std::string upper(std::string s) {
    // The cast to unsigned char is required: toupper is undefined for negative values other than
    // EOF, which a plain char may hold.
    for (char& ch : s)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// One builder serves all seven AT24C chips. `type` tells the unit which chip is meant, and `size`
// is used only as the point where read addresses wrap.
Ops at24_ops(unsigned char type, std::size_t size, const std::string& name) {
    return {
        {"read",
         read_op(
             upper(name) + " read", "read (runs on past the last byte to the first)",
             {0xFFFF, 8192},
             [type](Context& c, unsigned long at, std::size_t n, std::uint8_t* out, char* r) {
                 // This call takes the length as an int, yet it still arrives in pieces of at most
                 // 255 bytes, because read_op does the splitting.
                 return c.unit_call(Vemo_AT24CXXRead, type, i32(at), i32(n), out, r);
             },
             size)},
        {"write",
         write_op(upper(name) + " write",
                  "one page write (bytes past the page's end wrap to its start)", 0xFFFF, 255,
                  [type](Context& c, unsigned long at, const Bytes& d, char* r) {
                      // Goes out as a single call, with no split at page boundaries, so the caller
                      // must choose ADDR and HEX to stay within a page.
                      return c.unit_call(Vemo_AT24CXXWrite, type, i32(at), i32(d.size()), d.data(),
                                         r);
                  })},
    };
}

// This chip is addressed by page, not by byte, so it has its own read and write and does not use
// read_op and write_op.
Ops at45_ops() {
    return {
        {"reset", reset_op("AT45DB041", Vemo_AT45DB041Reset)},
        {"read",
         {"PAGE", "read one 264-byte page", 1, 1,
          [](Context& c, const Args& a) {
              const long page = number(a[0], 0, 0xFFFF, "PAGE");
              // A whole page. The call takes a page number and no length, so the buffer must hold
              // all 264 bytes.
              std::uint8_t d[264] = {};
              if (c.call("AT45DB041 read page", [&](char* r) {
                      return c.unit_call(Vemo_AT45DB041Read, static_cast<int>(page), d, r);
                  }))
                  return 1;
              c.out() << "AT45DB041 page " << page << ":\n";
              // The rows count from 0 within the page; they are not addresses in the whole chip.
              hex_dump(c.out(), d, sizeof d, 0);
              c.field("page", page);
              c.field("data", hex(d, sizeof d, ""));
              return 0;
          }}},
        {"write",
         {"PAGE HEX", "write one page (up to 264 bytes; the rest of the page becomes FF)", 2, 2,
          [](Context& c, const Args& a) {
              const long page = number(a[0], 0, 0xFFFF, "PAGE");
              Bytes d = data_bytes(a[1], 264);
              // The write call has no length parameter and is handed a full page, so shorter data
              // must be padded: 10 bytes of HEX are followed by 254 bytes of FF. Without this the
              // call would read past the vector's end.
              d.resize(264, 0xFF);
              return c.step(
                  "AT45DB041 write page",
                  [&](char* r) {
                      return c.unit_call(Vemo_AT45DB041Write, static_cast<int>(page), d.data(), r);
                  },
                  "write: page " + std::to_string(page) + " written");
          }}},
    };
}

const std::map<std::string, Ops>& chips() {
    // Built once, at the first call, and constant afterwards, so the iterators and references
    // mem() takes from it stay valid while an operation runs.
    static const std::map<std::string, Ops> all = [] {
        std::map<std::string, Ops> m{{"sle4442", sle4442_ops()},   {"sle4428", sle4428_ops()},
                                     {"at88sc102", at102_ops()},   {"at88sc1604", at1604_ops()},
                                     {"at88sc1608", at1608_ops()}, {"at45db041", at45_ops()}};
        const char* const at24[] = {"at24c01", "at24c02", "at24c04", "at24c08",
                                    "at24c16", "at24c32", "at24c64"};
        // The type character and the size both follow from the position in the list: at24c01 is
        // '0' with 128 bytes, at24c16 is '4' with 2048 and at24c64 is '6' with 8192. The names
        // must therefore stay in order of size.
        for (int i = 0; i < 7; ++i)
            m[at24[i]] =
                at24_ops(static_cast<unsigned char>('0' + i), std::size_t{128} << i, at24[i]);
        return m;
    }();
    return all;
}

// The operations come out in alphabetical order, as the map sorts them, and not in the order in
// which the tables list them.
std::string operations_of(const std::string& type, const Ops& ops) {
    std::string s = "operations of " + type + ":";
    for (const auto& [name, op] : ops)
        s += "\n    " + name + (op.usage.empty() ? "" : " " + op.usage) + "  - " + op.help;
    return s;
}

// Finds the chip, then the operation, then checks the word count, and each failure throws a
// UsageError that lists the choices at that level. No unit call comes before these checks. Names
// are matched exactly, so "SLE4442" in capitals is not found.
int mem(Context& c, const Args& a) {
    std::string types;
    for (const auto& [name, ops] : chips())
        types += (types.empty() ? "" : " ") + name;
    if (a.empty()) throw UsageError{"usage: mem TYPE OPERATION ...; TYPE: " + types};
    auto chip = chips().find(a[0]);
    if (chip == chips().end()) throw UsageError{"'" + a[0] + "' is not one of " + types};
    // This is how "mem TYPE" lists a chip's operations: the list travels as a usage error, so the
    // command ends with status 2 and not 0.
    if (a.size() < 2) throw UsageError{operations_of(a[0], chip->second)};
    auto op = chip->second.find(a[1]);
    if (op == chip->second.end())
        throw UsageError{"'" + a[1] + "' is not an operation of " + a[0] + "; " +
                         operations_of(a[0], chip->second)};
    const Op& o = op->second;
    const std::string usage = "mem " + a[0] + " " + a[1] + (o.usage.empty() ? "" : " " + o.usage);
    // Drops TYPE and OPERATION, so operations count their arguments from a[0]. The size test above
    // guarantees that begin() + 2 is valid.
    const Args words(a.begin() + 2, a.end());
    // Has to come before run(), whose code indexes the words without looking at their number.
    need_args(words, o.lo, o.hi, usage);
    try {
        return o.run(c, words);
    } catch (const WrongWords&) {
        // Translated here because the usage text is known at this point and main() catches
        // UsageError, not WrongWords.
        throw UsageError{"usage: " + usage};
    }
}

// A namespace-scope object whose constructor enters "mem" during static initialisation, so that
// main() can find the command by name without referring to this code. The chip table is not built
// until mem() first runs.
CommandRegistrar registrar({
    {"mem", "TYPE OPERATION [ARGS]",
     "memory card at the IC-card position: read ADDR LEN, write ADDR HEX, verify CODE, and the "
     "chip's own operations (mem TYPE lists them); numbers decimal or 0x-hex",
     mem},
});

}  // namespace
}  // namespace vemo::cli
