// What the memory-card pages work out without a window: the bytes of hexadecimal boxes, the
// zones of a chip drawn on the card map, the words for an attempts counter, and the grid's bytes
// saved to and loaded from a file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>
#include <cstdint>
#include <map>
#include <vector>

#include "texts/language.h"
#include "texts/memory_card_text.h"

namespace vemo::demo::memory {

using vemo::texts::Lang;
using vemo::texts::Pair;
using Bytes = std::vector<std::uint8_t>;

// ---- Hexadecimal boxes ----------------------------------------------------------------------

// `count` bytes of `text`, two characters each by the hex-pair rule (an invalid or missing pair
// gives 0).
Bytes hex_bytes(const QString& text, int count);
// A four-character address: the first pair times 256 plus the second.
int hex_address(const QString& text);
// True when every character is a hexadecimal digit.
bool all_hex(const QString& text);

// ---- Card map ---------------------------------------------------------------------------------

enum class ZoneKind { Fixed, Secret, Counter, Data, Config };

// A zone of a chip as the card map draws it: `length` bytes from `start` (in the map's own
// address space).
struct Zone {
    Pair name;
    int start;
    int length;
    ZoneKind kind;
};

// The zones of a storage-area list: each area reaches up to the next one's address, the last one
// up to `total`.  The kind follows the area's name (counters, passwords, application data).
std::vector<Zone> zones_of(vemo::texts::AreaList areas, int total);
// The index of the zone holding `address`, or -1.
int zone_at(const std::vector<Zone>& zones, int address);

// ---- Attempts counters ------------------------------------------------------------------------

// A counter of wrong presentations: each attempt left is one bit still set in the low `bits`
// bits of the byte at `address`.
struct Counter {
    Pair name;
    int address;
    int bits;
};

int attempts_left(std::uint8_t counter, int bits);
// "2 attempts left", "1 attempt left", "locked".
QString attempts_words(int left, Lang lang);

// The counters as last read.  A read renews the counters whose bytes it holds; the others keep
// the value an earlier read found, shown with the time of that read.
class KnownAttempts {
  public:
    // A read of `data` from map address `start`, made at `when`.
    void read(const std::vector<Counter>& counters, int start, const Bytes& data, QTime when);
    // One line "name: words" for every counter among `counters` read so far, in their order; a
    // value from before the last read ends in the time it was read.  Empty before any read.
    QString report(const std::vector<Counter>& counters, Lang lang) const;

  private:
    struct Value {
        int left;
        QTime when;
        long read;  // which read found it
    };
    std::map<int, Value> values_;  // by the counter's address
    long reads_ = 0;
};

// ---- Grid files -------------------------------------------------------------------------------

enum class GridFormat { Binary, HexText };

// Hex text for names ending in .txt or .hex (any case), binary otherwise.
GridFormat format_for(const QString& path);
// Binary: the bytes as they are.  Hex text: two digits per byte separated by blanks,
// `per_line` bytes to a line, each line ended by a line feed.
QByteArray grid_file(const Bytes& bytes, GridFormat format, int per_line);

struct ParsedGrid {
    enum class Problem { None, NotHex, OddDigits, TooLong };
    Bytes bytes;
    Problem problem = Problem::None;
    qsizetype where = 0;  // NotHex: offset of the character; TooLong: the byte count
};
// Reads a grid file of at most `capacity` bytes.  Hex text may use any blanks and line ends
// between the pairs; a pair never spans a blank.
ParsedGrid parse_grid_file(const QByteArray& content, GridFormat format, int capacity);

}  // namespace vemo::demo::memory
