/*
 * Turns JSON text into a Value tree by recursive descent over a cursor c that runs to m_end.
 * Finished values are pushed on m_elements or, when they belong to an object, on m_entries with
 * their key; each array or object takes the values its members pushed since it began and places
 * itself in turn, so a successful parse leaves the one top value at the front. Errors go to the
 * inherited trace, each failing level adding its own on top. objectReadingArray hands one
 * top-level array member to an ArrayReader element by element instead of keeping it in the tree.
 */
#include "JSON/QDJsonParser.h"

#include "JSON/QDJsonText.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/TextEncoding.h"
#include "Platform/Foundation/ValueArena.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <limits>

namespace {

using QDJsonText::findStringStop;

// The C locale's white space.
inline bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r'; }

inline bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Keys this short are held inside the key and need no sharing.
constexpr size_t kInlineKey = 7;
// Slots of the shared-key table; a power of two, since a slot is chosen by masking with kKeySlots
// - 1.
constexpr size_t kKeySlots = 512;
// How many consecutive slots keyFor tries before giving up on sharing a key.
constexpr size_t kKeyProbes = 8;

}  // namespace

// Any value parses first; only then is a scalar such as "42" refused with error 4.
std::optional<Value> QDJsonParser::objectWithString(std::optional<std::string_view> text)
{
    auto value = fragmentWithString(text);
    if (!value)
        return std::nullopt;
    if (!value->isDictionary() && !value->isArray()) {
        addErrorWithCodeDescription(QDJsonErrorFragment, "Valid fragment, but not JSON");
        return std::nullopt;
    }
    return value;
}

std::optional<Value> QDJsonParser::fragmentWithString(std::optional<std::string_view> text)
{
    // Clearing the reader keeps an earlier objectReadingArray from diverting any member of this
    // parse.
    m_reader = nullptr;
    return parse(text);
}

std::optional<Value> QDJsonParser::objectReadingArray(
    std::optional<std::string_view> text, std::string_view member, ArrayReader& reader)
{
    // Only an object has members: anything else is refused before a reader
    // could be called.
    if (text) {
        // Leading white space is skipped so "  {" still passes; empty or all-blank text is refused
        // here with error 4 rather than error 11.
        size_t first = 0;
        while (first < text->size() && isSpace((*text)[first]))
            ++first;
        if (first == text->size() || (*text)[first] != '{') {
            // Cleared by hand, since parse, which normally clears the trace, is not reached.
            clearErrorTrace();
            addErrorWithCodeDescription(QDJsonErrorFragment, "Valid fragment, but not JSON");
            return std::nullopt;
        }
    }
    m_readMember = member;
    m_reader = &reader;
    m_readMemberSeen = false;
    auto value = parse(text);
    // Reset on success and failure alike, so the reader is not kept past this call.
    m_reader = nullptr;
    return value;
}

std::optional<Value> QDJsonParser::parse(std::optional<std::string_view> text)
{
    // Each call starts a fresh trace, so errorTrace describes only this call.
    clearErrorTrace();
    if (!text) {
        addErrorWithCodeDescription(QDJsonErrorInput, "Input was 'nil'");
        return std::nullopt;
    }
    // Reset because a failed earlier parse returns without leaving the levels it entered.
    m_depth = 0;
    m_elements.clear();
    m_entries.clear();
    // The shared-key table starts empty each call: a slot with size 0 is free.
    m_keys.assign(kKeySlots, SharedKey());
    // The text is read as a C string: it ends at its first zero byte.
    std::string_view bytes = *text;
    // Example: "[1]\0junk" is read as "[1]" and succeeds.
    if (const void* nul = std::memchr(bytes.data(), 0, bytes.size()))
        bytes = bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));
    c = bytes.data();
    m_end = bytes.data() + bytes.size();

    // The tree's nodes are made from chunks: a node costs a pointer bump, and
    // freeing the tree returns a chunk at a time.
    ValueArena arena;
    std::optional<Value> value;
    // The top value is scanned with no key, so it lands on m_elements, which holds only it when
    // scanning succeeds.
    bool ok = scanValue(nullptr);
    if (ok) {
        value = std::move(m_elements.front());
        skipWhitespace();
        // Only white space may follow the value: "[1] x" fails with error 10.
        if (!atEnd()) {
            addErrorWithCodeDescription(QDJsonErrorGarbage, "Garbage after JSON");
            ok = false;
        }
    }
    // The cursor and working stacks are dropped on every path, so nothing keeps pointing into the
    // caller's text.
    c = m_end = nullptr;
    m_elements.clear();
    m_entries.clear();
    m_keys.clear();  // the shared keys belong to the tree from here on
    if (!ok)
        return std::nullopt;
    return value;
}

// A value with a key becomes an object entry on m_entries; one without becomes an array element or
// the top value on m_elements.
template <typename... Args> void QDJsonParser::place(ValueKey* key, Args&&... args)
{
    if (key)
        m_entries.emplace(std::piecewise_construct, std::forward_as_tuple(std::move(*key)),
            std::forward_as_tuple(std::forward<Args>(args)...));
    else
        m_elements.emplace(std::forward<Args>(args)...);
}

void QDJsonParser::skipWhitespace()
{
    while (c < m_end && isSpace(*c))
        ++c;
}

// Dispatches on the first non-blank byte, which is consumed before the switch, so each scanRest
// helper starts just past its opening character.
bool QDJsonParser::scanValue(ValueKey* key)
{
    skipWhitespace();
    if (atEnd()) {
        addErrorWithCodeDescription(QDJsonErrorEnd, "Unexpected end of string");
        return false;
    }
    char ch = *c++;
    switch (ch) {
    case '"': {
        std::string_view s;
        if (!scanRestOfString(s))
            return false;
        place(key, s);
        return true;
    }
    case '{':
        return scanRestOfDictionary(key);
    case '[':
        return scanRestOfArray(key);
    case 't':
        if (!scanLiteral("rue", 3, "Expected 'true'"))
            return false;
        place(key, true);
        return true;
    case 'f':
        if (!scanLiteral("alse", 4, "Expected 'false'"))
            return false;
        place(key, false);
        return true;
    case 'n':
        if (!scanLiteral("ull", 3, "Expected 'null'"))
            return false;
        place(key);
        return true;
    // Refused outright rather than left to the generic error, so it gets error 2.
    case '+':
        addErrorWithCodeDescription(QDJsonErrorNumber, "Leading + disallowed in number");
        return false;
    default:
        if (ch == '-' || isDigit(ch)) {
            // Steps back so scanNumber sees the minus sign or first digit itself.
            --c;
            return scanNumber(key);
        }
        addErrorWithCodeDescription(QDJsonErrorParse, "Unrecognised leading character");
        return false;
    }
}

bool QDJsonParser::scanLiteral(const char* rest, size_t length, const char* error)
{
    // The length check keeps memcmp within the text: "tr" at the end fails with the given error
    // instead of reading past m_end.
    if (static_cast<size_t>(m_end - c) >= length && std::memcmp(c, rest, length) == 0) {
        c += length;
        return true;
    }
    addErrorWithCodeDescription(QDJsonErrorParse, error);
    return false;
}

// Reads elements up to ']' for both ordinary and reader-fed arrays; take(index) scans element
// index and reports whether it succeeded.
template <typename Take> bool QDJsonParser::scanElements(Take take)
{
    size_t index = 0;
    while (!atEnd()) {
        skipWhitespace();
        // Checked before every element, so "[]" closes without calling take; the close also leaves
        // the level the caller entered.
        if (!atEnd() && *c == ']') {
            ++c;
            leaveLevel();
            return true;
        }
        if (!take(index++))
            return false;
        skipWhitespace();
        // A comma is consumed when present, and one followed only by white space and ']' fails
        // with error 9: "[1, ]" is refused.
        if (!atEnd() && *c == ',') {
            ++c;
            skipWhitespace();
            if (!atEnd() && *c == ']') {
                addErrorWithCodeDescription(QDJsonErrorTrailingComma, "Trailing comma disallowed in array");
                return false;
            }
        }
    }
    // Reached when the text runs out before ']', e.g. "[1,2".
    addErrorWithCodeDescription(QDJsonErrorEnd, "End of input while parsing array");
    return false;
}

bool QDJsonParser::scanRestOfArray(ValueKey* key)
{
    // The level is entered before any element is read, so 513 nested '[' fail with error 7 under
    // the default limit of 512.
    if (!enterLevel())
        return false;
    // Elements pushed from base on belong to this array alone, since every nested container has
    // already folded its own pushes into one value.
    const size_t base = m_elements.size();
    const bool read = scanElements([&](size_t) {
        if (scanValue(nullptr))
            return true;
        addErrorWithCodeDescription(QDJsonErrorParse, "Expected value while parsing array");
        return false;
    });
    if (!read)
        return false;
    const std::span<Value> elements = m_elements.from(base);
    m_elements.taken(base);
    ValueArray array = ValueArray::relocatingFrom(elements);
    place(key, std::move(array));
    return true;
}

// Called for the reader's member at the top level; a second occurrence of that member fails
// instead of feeding the reader twice.
bool QDJsonParser::scanReadArray(ValueKey* key)
{
    if (m_readMemberSeen) {
        addErrorWithCodeDescription(QDJsonErrorParse, "Member read element by element appears twice");
        return false;
    }
    m_readMemberSeen = true;
    skipWhitespace();
    // A member that is not an array stays in the object as an ordinary value.
    if (atEnd() || *c != '[')
        return scanValue(key);
    ++c;
    if (!enterLevel())
        return false;
    ArrayReader& reader = *m_reader;
    // Each element is read on top of the elements being gathered and handed
    // over from there, then freed before the next is read.
    auto handOver = [&](auto&& give) {
        // The element just scanned is the last on m_elements; taking it off means only one element
        // is held at a time.
        Value value = m_elements.takeLast();
        if (give(value))
            return true;
        addErrorWithCodeDescription(QDJsonErrorParse, "Element refused by its reader");
        return false;
    };
    size_t count = 0;
    const bool read = scanElements([&](size_t index) {
        // Tracks how many elements were seen, so ended gets 3 for a three-element array and 0 for
        // [].
        count = index + 1;
        // An element that is itself an array, when the reader asks for it, is opened here and each
        // of its elements goes to element(index, value); otherwise the whole element goes to
        // whole(index, value).
        if (!atEnd() && *c == '[' && reader.readsElementwise(index)) {
            ++c;
            if (!enterLevel())
                return false;
            return scanElements([&](size_t) {
                if (!scanValue(nullptr)) {
                    addErrorWithCodeDescription(QDJsonErrorParse, "Expected value while parsing array");
                    return false;
                }
                return handOver([&](const Value& value) { return reader.element(index, value); });
            });
        }
        if (!scanValue(nullptr)) {
            addErrorWithCodeDescription(QDJsonErrorParse, "Expected value while parsing array");
            return false;
        }
        return handOver([&](const Value& value) { return reader.whole(index, value); });
    });
    if (!read)
        return false;
    // Called only once every element was accepted; a refusal or parse error skips it.
    reader.ended(count);
    // The member is left out of the object: its elements went to the reader.
    return true;
}

bool QDJsonParser::scanRestOfDictionary(ValueKey* key)
{
    if (!enterLevel())
        return false;
    // Entries pushed from base on are this object's members, in text order.
    const size_t base = m_entries.size();
    while (!atEnd()) {
        skipWhitespace();
        // '}' is looked for before each key, so "{}" yields an empty dictionary.
        if (!atEnd() && *c == '}') {
            ++c;
            leaveLevel();
            const std::span<ValueDictionary::Entry> entries = m_entries.from(base);
            m_entries.taken(base);
            ValueDictionary dictionary = ValueDictionary::relocatingEntries(entries);
            place(key, std::move(dictionary));
            return true;
        }
        if (atEnd() || *c != '"') {
            addErrorWithCodeDescription(QDJsonErrorParse, "Object key string expected");
            return false;
        }
        ++c;
        std::string_view keyText;
        if (!scanRestOfString(keyText)) {
            // Adds a second error over the string's own, so the trace reads from the bad escape
            // out to the missing key.
            addErrorWithCodeDescription(QDJsonErrorParse, "Object key string expected");
            return false;
        }
        // Made now: the value's own strings reuse the buffer the key text may view.
        ValueKey entryKey = keyFor(keyText);
        skipWhitespace();
        if (atEnd() || *c != ':') {
            addErrorWithCodeDescription(QDJsonErrorParse, "Expected ':' separating key and value");
            return false;
        }
        ++c;
        // m_depth is 1 only inside the outermost object, so {"items":[...]} feeds the reader but
        // {"a":{"items":[...]}} keeps the nested member in the tree.
        const bool readByReader = m_reader && m_depth == 1 && entryKey == m_readMember;
        if (!(readByReader ? scanReadArray(&entryKey) : scanValue(&entryKey))) {
            // Each enclosing object of a failing value adds this error with its own key, so a deep
            // failure leaves one error per level.
            addErrorWithCodeDescription(
                QDJsonErrorParse, stringWithFormat("Object value expected for key: %@", entryKey));
            return false;
        }
        skipWhitespace();
        if (!atEnd() && *c == ',') {
            ++c;
            skipWhitespace();
            if (!atEnd() && *c == '}') {
                addErrorWithCodeDescription(QDJsonErrorTrailingComma, "Trailing comma disallowed in object");
                return false;
            }
        }
    }
    addErrorWithCodeDescription(QDJsonErrorEnd, "End of input while parsing object");
    return false;
}

// Keys of eight bytes or more are shared through the m_keys table, so a key repeated in every
// element of a large array is made once when it finds a slot.
ValueKey QDJsonParser::keyFor(std::string_view text)
{
    // Example: "id" and "name" stay inline; "customerName" goes through the table.
    if (text.size() <= kInlineKey)
        return ValueKey(text);
    // A shared key is eight bytes or more: its first and last eight bytes and
    // its size tell the keys of a reply apart, and cost two loads, not a loop.
    uint64_t head;
    uint64_t tail;
    // The text has at least eight bytes here, so both copies stay within it; for sizes 8 to 16
    // they overlap and cover every byte.
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
    uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (std::rotl(tail, 29) * 0xC2B2AE3D27D4EB4Full) ^ text.size();
    h ^= h >> 31;
    // A few probes find a key that collided; past them, or once the table is
    // full, the key is made on its own and nothing is kept.
    size_t slot = static_cast<size_t>(h ^ (h >> 32));
    // Slots wrap through the mask, so probing from slot 510 tries 510, 511, 0, 1 and so on.
    for (size_t probe = 0; probe < kKeyProbes; ++probe, ++slot) {
        SharedKey& shared = m_keys[slot & (kKeySlots - 1)];
        // Shared sizes are at least eight, so a size of 0 only ever marks a free slot.
        if (!shared.size) {
            shared = { head, tail, text.size(), ValueKey::lasting(text) };
            return shared.key;
        }
        // Head, tail and size match; only the bytes between the first and last eight still need
        // comparing, none when the key is 16 bytes or shorter.
        if (shared.head == head && shared.tail == tail && shared.size == text.size()
            && (text.size() <= 16 || std::memcmp(shared.key.view().data() + 8, text.data() + 8, text.size() - 16) == 0))
            return shared.key;
    }
    // With every probed slot held by another key, the key is made alone and not recorded.
    return ValueKey(text);
}

// out may view the input or m_text, and a view of m_text holds only until the next string with an
// escape, so callers use it before scanning further.
bool QDJsonParser::scanRestOfString(std::string_view& out)
{
    // Most strings have no escape: they are read where they stand.
    const char* run = c;
    c = findStringStop(c, m_end);
    // When the stop is the closing quote, nothing needed decoding and out views the input
    // directly.
    if (c < m_end && *c == '"') {
        out = std::string_view(run, static_cast<size_t>(c - run));
        ++c;
        return true;
    }
    // The rest is gathered in a buffer that keeps its room between strings.
    std::string& text = m_text;
    // The run before the stop is copied first, then decoded escapes and further runs are appended
    // in order.
    text.assign(run, static_cast<size_t>(c - run));
    while (!atEnd()) {
        char ch = *c;
        if (ch == '"') {
            ++c;
            out = text;
            return true;
        }
        // Any stop other than a quote or backslash ends the loop with error 5.
        if (ch != '\\')
            break;
        ++c;
        // A backslash at the very end reads the terminating zero as its escape letter.
        char escape = atEnd() ? '\0' : *c++;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            text += escape;
            break;
        case 'b':
            text += '\b';
            break;
        case 'f':
            text += '\f';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        // A failure here adds error 6 over the errors scanUnicodeChar already left.
        case 'u':
            if (!scanUnicodeChar(text)) {
                addErrorWithCodeDescription(QDJsonErrorUnicode, "Broken unicode character");
                return false;
            }
            break;
        // Any other letter, such as x, fails with error 8 naming its byte.
        default:
            addErrorWithCodeDescription(QDJsonErrorEscape,
                stringWithFormat(
                    "Illegal escape sequence '0x%x'", static_cast<unsigned>(static_cast<unsigned char>(escape))));
            return false;
        }
        // Text ending right after an escape, before any closing quote, fails with error 11.
        if (atEnd()) {
            addErrorWithCodeDescription(QDJsonErrorEnd, "Unexpected EOF while parsing string");
            return false;
        }
        run = c;
        c = findStringStop(c, m_end);
        text.append(run, static_cast<size_t>(c - run));
    }
    // Reached at a control byte, reported with its value, or at the end of the text, reported as
    // 0x0.
    unsigned bad = atEnd() ? 0 : static_cast<unsigned char>(*c);
    addErrorWithCodeDescription(QDJsonErrorControl, stringWithFormat("Unescaped control character '0x%x'", bad));
    return false;
}

// Reads exactly four hex digits of either case: "00e9" gives 0xE9 and "D83D" gives 0xD83D.
bool QDJsonParser::scanHexQuad(unsigned& out)
{
    out = 0;
    for (int i = 0; i < 4; ++i) {
        if (atEnd()) {
            addErrorWithCodeDescription(QDJsonErrorUnicode, "Missing hex digit in quad");
            return false;
        }
        char ch = *c;
        unsigned digit;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<unsigned>(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            digit = static_cast<unsigned>(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            digit = static_cast<unsigned>(ch - 'A' + 10);
        else {
            addErrorWithCodeDescription(QDJsonErrorUnicode, "Missing hex digit in quad");
            return false;
        }
        ++c;
        out = out * 16 + digit;
    }
    return true;
}

bool QDJsonParser::scanUnicodeChar(std::string& out)
{
    unsigned high;
    if (!scanHexQuad(high)) {
        addErrorWithCodeDescription(QDJsonErrorUnicode, "Missing hex quad");
        return false;
    }
    if (high >= 0xDC00 && high <= 0xDFFF) {
        addErrorWithCodeDescription(QDJsonErrorUnicode, "Invalid high character in surrogate pair");
        return false;
    }
    // Anything outside the surrogate range is one code point, appended as is.
    if (high < 0xD800 || high > 0xDFFF) {
        TextEncoding::appendUTF8(out, high);
        return true;
    }
    if (m_end - c < 2 || c[0] != '\\' || c[1] != 'u') {
        addErrorWithCodeDescription(QDJsonErrorUnicode, "Missing low character in surrogate pair");
        return false;
    }
    c += 2;
    unsigned low;
    if (!scanHexQuad(low)) {
        addErrorWithCodeDescription(QDJsonErrorUnicode, "Missing hex quad");
        return false;
    }
    if (low < 0xDC00 || low > 0xDFFF) {
        addErrorWithCodeDescription(QDJsonErrorUnicode, "Invalid low surrogate char");
        return false;
    }
    TextEncoding::appendUTF8(out, 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00));
    return true;
}

// Checks the number's grammar before converting, so "-", "01", "1." and "1e" fail with error 2.
bool QDJsonParser::scanNumber(ValueKey* key)
{
    const char* start = c;
    bool negative = false;
    if (*c == '-') {
        negative = true;
        ++c;
        if (atEnd() || !isDigit(*c)) {
            addErrorWithCodeDescription(QDJsonErrorNumber, "No digits after initial minus");
            return false;
        }
    }
    // A leading zero must stand alone: "0" and "0.5" pass, "012" fails.
    if (*c == '0') {
        ++c;
        if (!atEnd() && isDigit(*c)) {
            addErrorWithCodeDescription(QDJsonErrorNumber, "Leading 0 disallowed in number");
            return false;
        }
    } else {
        while (!atEnd() && isDigit(*c))
            ++c;
    }
    const char* integerEnd = c;
    bool isInteger = true;
    if (!atEnd() && *c == '.') {
        isInteger = false;
        ++c;
        if (atEnd() || !isDigit(*c)) {
            addErrorWithCodeDescription(QDJsonErrorNumber, "No digits after decimal point");
            return false;
        }
        while (!atEnd() && isDigit(*c))
            ++c;
    }
    if (!atEnd() && (*c == 'e' || *c == 'E')) {
        isInteger = false;
        ++c;
        if (!atEnd() && (*c == '+' || *c == '-'))
            ++c;
        if (atEnd() || !isDigit(*c)) {
            addErrorWithCodeDescription(QDJsonErrorNumber, "No digits after exponent");
            return false;
        }
        while (!atEnd() && isDigit(*c))
            ++c;
    }

    if (isInteger) {
        const char* digits = negative ? start + 1 : start;
        size_t count = static_cast<size_t>(integerEnd - digits);
        // Up to 18 digits always fit in int64_t, so they are summed without overflow checks:
        // 999999999999999999 is below 2^63.
        if (count <= 18) {
            int64_t v = 0;
            for (const char* d = digits; d < integerEnd; ++d)
                v = v * 10 + (*d - '0');
            // "-0" keeps its sign, which only a decimal can hold.
            if (negative && v == 0)
                place(key, Value::decimal("-0"));
            else
                place(key, static_cast<long long>(negative ? -v : v));
            return true;
        }
        // Longer integers go through from_chars: "-9223372036854775808" fits a long long, and one
        // that fits neither type falls through to a decimal.
        if (negative) {
            long long v;
            auto [end, ec] = std::from_chars(start, integerEnd, v);
            if (ec == std::errc() && end == integerEnd) {
                place(key, v);
                return true;
            }
        } else {
            unsigned long long u;
            auto [end, ec] = std::from_chars(start, integerEnd, u);
            if (ec == std::errc() && end == integerEnd) {
                // Positive values that fit are kept signed; only those above the long long
                // maximum, up to 18446744073709551615, stay unsigned.
                if (u <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                    place(key, static_cast<long long>(u));
                else
                    place(key, u);
                return true;
            }
        }
    }
    // Fractions, exponents and integers past 64 bits are decimal numbers kept
    // as their text, so they are written back with every digit; one too large
    // for a double is refused rather than read as infinity.
    Value number = Value::decimal(std::string_view(start, static_cast<size_t>(c - start)));
    // Example: "1e400" is refused with error 2, while "1e300" is kept as its text.
    if (!std::isfinite(number.doubleValue())) {
        addErrorWithCodeDescription(QDJsonErrorNumber, "Failed creating decimal instance");
        return false;
    }
    place(key, std::move(number));
    return true;
}
