// What of a message the log may show: request bodies, replies and URLs with
// their passwords and session ids masked. Secrets are found by the members'
// names as JSON reads them, whatever their letter case, so no spelling of a
// name (an escape, white space or a line break around the colon, "Password"
// for "password") lets its value through; nor does JSON text carried in a
// string member (an upload's "syncData"), which is read and masked in turn.

#include "Network/Protocol/NetworkModel.h"

#include "JSON/QDJSON.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// `lower` is written in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size()
        && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) { return lowerASCII(a) == b; });
}

bool containsIgnoringCase(std::string_view text, std::string_view lower)
{
    return std::search(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
        return lowerASCII(a) == b;
    }) != text.end();
}

// Members whose values open the account: a password, or a session id that
// stands for one until the session ends.
bool isSecretKey(std::string_view key)
{
    return equalsIgnoringCase(key, "password") || equalsIgnoringCase(key, "sessionid")
        || equalsIgnoringCase(key, "jsessionid");
}

constexpr std::string_view kMask = "******";

// Whether a text may name a secret member: the name written out, or an
// escape, which can spell any name without showing it (and which JSON text
// carried in a string always holds).
bool maySpellSecret(std::string_view text)
{
    return text.find('\\') != std::string_view::npos || containsIgnoringCase(text, "password")
        || containsIgnoringCase(text, "essionid");
}

bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a string member's text is itself JSON text to be read: it begins,
// past white space, as an object or an array. Any other text is shown as it
// is, a word "password" in a note included.
bool carriesJSON(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), isJSONSpace);
    return first != text.end() && (*first == '{' || *first == '[');
}

std::optional<std::string> maskedWhole(const std::string& text);

// Replaces the value of every secret member, at any depth and in JSON text
// carried in strings, with stars.
void maskPasswords(Value& value)
{
    if (value.isDictionary()) {
        ValueDictionary& members = value.mutableDictionary();
        for (const std::string& key : members.keys()) {
            if (isSecretKey(key))
                members.set(key, Value(kMask));
            else if (Value* member = members.find(key))
                maskPasswords(*member);
        }
    } else if (value.isArray()) {
        for (Value& element : value.mutableArray())
            maskPasswords(element);
    } else if (auto text = value.stringView(); text && carriesJSON(*text) && maySpellSecret(*text)) {
        // Text that cannot be read is not shown: a secret in it could not be told from the rest.
        const std::optional<std::string> masked = maskedWhole(std::string(*text));
        value = Value(masked ? *masked : std::string(kMask));
    }
}

// JSON text read whole and written again with every secret masked: what the
// reading passes over (anything past a zero byte) is not shown. Nothing when
// it cannot be read.
std::optional<std::string> maskedWhole(const std::string& text)
{
    auto value = QDJsonParser().objectWithString(text);
    if (!value)
        return std::nullopt;
    maskPasswords(*value);
    return QDJsonWriter().stringWithObject(*value);
}

// JSON text as it may be logged: secrets masked, and a text that may hold
// one but cannot be read as JSON not shown at all.
std::string loggableJSON(const std::string& text, const char* unreadable)
{
    if (!maySpellSecret(text))
        return text;
    return maskedWhole(text).value_or(unreadable);
}

// A reply's log line shows at most this many bytes: a table reply runs to
// megabytes, and logging it whole costs more than storing it.
constexpr size_t kLoggedReplyBytes = 400;

// The start of a long text, cut on a character boundary.
std::string_view headOf(std::string_view text, size_t limit)
{
    size_t end = std::min(limit, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Where the string whose quote is at `at` ends: just past its closing quote,
// or the text's size when the text ends inside it (`closed` false); npos for
// a control character, which JSON does not allow inside a string.
size_t endOfString(std::string_view text, size_t at, bool* closed = nullptr)
{
    if (closed)
        *closed = false;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') {
            if (closed)
                *closed = true;
            return i + 1;
        }
        if (c < 0x20)
            return std::string_view::npos;
        if (c == '\\')
            ++i;
    }
    return text.size();
}

// Whether a run of letters, digits and signs is a number, true, false or
// null; or, for a run the text's end cuts (`cut`), the start of one.
bool isScalar(std::string_view run, bool cut)
{
    for (std::string_view literal : { "true", "false", "null" }) {
        if (run == literal || (cut && literal.starts_with(run)))
            return true;
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, walked a character at a time.
    enum State { Start, Minus, Zero, Whole, Point, Fraction, E, ESign, Exponent } state = Start;
    for (char c : run) {
        const bool digit = c >= '0' && c <= '9';
        switch (state) {
        case Start:
            state = c == '-' ? Minus : c == '0' ? Zero : digit ? Whole : Start;
            if (state == Start)
                return false;
            break;
        case Minus:
            if (!digit)
                return false;
            state = c == '0' ? Zero : Whole;
            break;
        case Zero:
        case Whole:
        case Fraction:
            if ((c == 'e' || c == 'E'))
                state = E;
            else if (c == '.' && state != Fraction)
                state = Point;
            else if (!digit || state == Zero)
                return false;
            break;
        case Point:
            if (!digit)
                return false;
            state = Fraction;
            break;
        case E:
            if (c != '+' && c != '-' && !digit)
                return false;
            state = digit ? Exponent : ESign;
            break;
        case ESign:
        case Exponent:
            if (!digit)
                return false;
            state = Exponent;
            break;
        }
    }
    return cut ? state != Start : state == Zero || state == Whole || state == Fraction || state == Exponent;
}

bool isScalarCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-'
        || c == '.';
}

// The end of the value that starts at `at` (an object or array with all it
// holds), the text's size when the text ends inside it, npos when no value
// starts there. What is inside is not checked: it is masked whole.
size_t endOfAnyValue(std::string_view text, size_t at)
{
    const char first = text[at];
    if (first == '"')
        return endOfString(text, at);
    if (first == '{' || first == '[') {
        size_t depth = 0;
        for (size_t i = at; i < text.size(); ++i) {
            if (text[i] == '"') {
                i = endOfString(text, i);
                if (i == std::string_view::npos || i == text.size())
                    return i;
                --i;
            } else if (text[i] == '{' || text[i] == '[') {
                ++depth;
            } else if ((text[i] == '}' || text[i] == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    size_t end = at;
    while (end < text.size() && isScalarCharacter(text[end]))
        ++end;
    return end == at ? std::string_view::npos : end;
}

std::string maskedStringHead(std::string_view written, bool closed);

// The start of a JSON text (the text's end may cut it anywhere) with the
// value of every secret member masked; nothing when it is not the start of
// a JSON text, where a secret's value could not be told from the rest.
std::optional<std::string> maskedHead(std::string_view head)
{
    enum class Want { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose, Nothing };
    std::vector<char> open;  // the '{' or '[' of each container the text is inside
    Want want = Want::Value;
    bool secret = false;  // the value wanted is a secret member's
    std::string out;
    out.reserve(head.size());
    const size_t n = head.size();
    auto valueEnded = [&] { want = open.empty() ? Want::Nothing : Want::CommaOrClose; };
    size_t i = 0;
    while (i < n) {
        const char c = head[i];
        if (isJSONSpace(c)) {
            out += c;
            ++i;
            continue;
        }
        if ((want == Want::KeyOrClose && c == '}') || (want == Want::ValueOrClose && c == ']')
            || (want == Want::CommaOrClose && (c == '}' || c == ']'))) {
            if (c != (open.back() == '{' ? '}' : ']'))
                return std::nullopt;
            open.pop_back();
            out += c;
            ++i;
            valueEnded();
            continue;
        }
        switch (want) {
        case Want::Nothing:
            return std::nullopt;
        case Want::CommaOrClose:
            if (c != ',')
                return std::nullopt;
            want = open.back() == '{' ? Want::Key : Want::Value;
            out += c;
            ++i;
            continue;
        case Want::Colon:
            if (c != ':')
                return std::nullopt;
            want = Want::Value;
            out += c;
            ++i;
            continue;
        case Want::Key:
        case Want::KeyOrClose: {
            if (c != '"')
                return std::nullopt;
            bool closed = false;
            const size_t end = endOfString(head, i, &closed);
            if (end == std::string_view::npos)
                return std::nullopt;
            // A name the end cuts has no value after it to hide.
            secret = false;
            if (closed) {
                // The name as JSON reads it, escapes and all.
                auto key = QDJsonParser().fragmentWithString(head.substr(i, end - i));
                if (!key || !key->isString())
                    return std::nullopt;
                secret = isSecretKey(key->stringValue());
            }
            out.append(head.substr(i, end - i));
            i = end;
            want = Want::Colon;
            continue;
        }
        case Want::Value:
        case Want::ValueOrClose:
            break;
        }
        if (secret) {
            secret = false;
            bool closed = false;
            const size_t end = c == '"' ? endOfString(head, i, &closed) : endOfAnyValue(head, i);
            if (end == std::string_view::npos)
                return std::nullopt;
            if (c == '"')
                out += '"';
            out.append(kMask);
            if (closed)
                out += '"';
            i = end;
            valueEnded();
            continue;
        }
        if (c == '{' || c == '[') {
            open.push_back(c);
            want = c == '{' ? Want::KeyOrClose : Want::ValueOrClose;
            out += c;
            ++i;
            continue;
        }
        size_t end;
        bool closed = true;
        if (c == '"') {
            end = endOfString(head, i, &closed);
        } else {
            end = endOfAnyValue(head, i);
            if (end != std::string_view::npos && !isScalar(head.substr(i, end - i), end == n))
                end = std::string_view::npos;
        }
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view written = head.substr(i, end - i);
        if (c == '"' && maySpellSecret(written))
            out += maskedStringHead(written, closed);
        else
            out.append(written);
        i = end;
        valueEnded();
    }
    return out;
}

// How much of a string the text's end cuts (from its opening quote) is
// whole: up to an escape the cut splits, the first half of a pair of
// escapes that spell one character included.
size_t wholeEscapes(std::string_view written)
{
    size_t i = 1;
    while (i < written.size()) {
        if (written[i] != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= written.size())
            return i;
        if (written[i + 1] != 'u') {
            i += 2;
            continue;
        }
        if (i + 6 > written.size())
            return i;
        unsigned unit = 0;
        std::from_chars(written.data() + i + 2, written.data() + i + 6, unit, 16);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 12 > written.size())
            return i;
        i += 6;
    }
    return written.size();
}

// A string value as written in the head of a reply (`closed` false when the
// head ends inside it), as it may be logged: JSON text it carries has its
// secrets masked, read whole or, cut, by its start; a string that cannot be
// read, or that carries JSON text that cannot be, is masked whole.
std::string maskedStringHead(std::string_view written, bool closed)
{
    const std::string masked = "\"" + std::string(kMask) + (closed ? "\"" : "");
    std::string whole(closed ? written : written.substr(0, wholeEscapes(written)));
    if (!closed)
        whole += '"';
    const auto decoded = QDJsonParser().fragmentWithString(whole);
    if (!decoded || !decoded->isString())
        return masked;
    const std::string text = decoded->stringValue();
    if (!carriesJSON(text) || !maySpellSecret(text))
        return std::string(written);
    const std::optional<std::string> inner = closed ? maskedWhole(text) : maskedHead(text);
    if (!inner)
        return masked;
    if (*inner == text)
        return std::string(written);
    std::optional<std::string> rewritten = QDJsonWriter().stringWithFragment(Value(*inner));
    if (!rewritten)
        return masked;
    // A string the end cut stays open, as it was shown.
    if (!closed)
        rewritten->pop_back();
    return *rewritten;
}

}  // namespace

std::string NetworkModel::loggableBody(const std::string& body)
{
    return loggableJSON(body, "(a request body holding a password)");
}

std::string NetworkModel::loggableReply(std::string_view reply)
{
    if (reply.size() <= kLoggedReplyBytes)
        return loggableJSON(std::string(reply), "(a reply holding a password)");
    const std::string_view head = headOf(reply, kLoggedReplyBytes);
    const std::string size = std::to_string(reply.size()) + " bytes";
    if (!maySpellSecret(head))
        return size + ", beginning " + std::string(head) + "...";
    auto masked = maskedHead(head);
    if (!masked)
        return size + " (a reply holding a password)";
    return size + ", beginning " + *masked + "...";
}

std::string NetworkModel::loggableURL(const std::string& url)
{
    // The session id travels in the head, after ";" and up to "?".
    const size_t start = url.find(';');
    if (start == std::string::npos)
        return url;
    const size_t end = std::min(url.find('?', start), url.size());
    if (end == start + 1)
        return url;
    return url.substr(0, start + 1) + "******" + url.substr(end);
}
