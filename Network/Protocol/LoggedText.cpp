// What of a message the log may show: request bodies, replies and URLs with
// their passwords and session ids masked. Secrets are found by the members'
// names as JSON reads them, so no spelling of a name (an escape, white space
// or a line break around the colon) lets its value through.

#include "Network/Protocol/NetworkModel.h"

#include "JSON/QDJSON.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Members whose values open the account: a password, or a session id that
// stands for one until the session ends.
bool isSecretKey(std::string_view key) { return key == "password" || key == "sessionId" || key == "jsessionId"; }

constexpr std::string_view kMask = "******";

// Whether a text may name a secret member: the name written out, or an
// escape, which can spell any name without showing it.
bool maySpellSecret(std::string_view text)
{
    return text.find('\\') != std::string_view::npos || text.find("password") != std::string_view::npos
        || text.find("essionId") != std::string_view::npos;
}

// Replaces the value of every secret member, at any depth, with stars.
void maskPasswords(Value& value)
{
    if (value.isDictionary()) {
        ValueDictionary& members = value.mutableDictionary();
        for (const std::string& key : members.keys()) {
            if (isSecretKey(key))
                members.set(key, Value(std::string(kMask)));
            else if (Value* member = members.find(key))
                maskPasswords(*member);
        }
    } else if (value.isArray()) {
        for (Value& element : value.mutableArray())
            maskPasswords(element);
    }
}

// JSON text as it may be logged: secrets masked, and a text that may hold
// one but cannot be read as JSON not shown at all.
std::string loggableJSON(const std::string& text, const char* unreadable)
{
    if (!maySpellSecret(text))
        return text;
    auto value = QDJsonParser().objectWithString(text);
    if (!value)
        return unreadable;
    maskPasswords(*value);
    return QDJsonWriter().stringWithObject(*value).value_or(unreadable);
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

bool isJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
        if (c == '"') {
            end = endOfString(head, i);
        } else {
            end = endOfAnyValue(head, i);
            if (end != std::string_view::npos && !isScalar(head.substr(i, end - i), end == n))
                end = std::string_view::npos;
        }
        if (end == std::string_view::npos)
            return std::nullopt;
        out.append(head.substr(i, end - i));
        i = end;
        valueEnded();
    }
    return out;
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
