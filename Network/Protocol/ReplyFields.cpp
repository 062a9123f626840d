/*
 * Reply readers take a field from a parsed JSON object and give zero, false or nothing where the
 * field is missing or of the wrong kind, so a decoder needs no checks of its own. `content` and
 * `successContent` hand out the reply's "content" member only when it has the expected type, and
 * the second also only when the result counts as a success. `encode` builds a `RequestBody` from
 * the message's head, adds the parameters in the order given, and writes the body's head back onto
 * the message.
 */
#include "Network/Protocol/ReplyFields.h"

#include "Network/Protocol/RequestBody.h"
#include "Network/Protocol/RequestInterfaceBase.h"

namespace ReplyFields {

int intOf(const Value& object, std::string_view key) { return object[key].intValue(); }

// Any non-zero number counts as true, so both 1 and -3 give true.
bool boolOf(const Value& object, std::string_view key) { return intOf(object, key) != 0; }

double doubleOf(const Value& object, std::string_view key) { return object[key].doubleValue(); }

float floatOf(const Value& object, std::string_view key) { return object[key].floatValue(); }

Date dateOf(const Value& object, std::string_view key) { return Date { doubleOf(object, key) }; }

std::optional<std::string> unchanged(const Value& value)
{
    if (auto s = value.stringView())
        return std::string(*s);
    // A number is turned into its text, so a field sent once as 5 and once as "5" reads the same.
    if (value.isNumber())
        return value.stringValue();
    return std::nullopt;
}

std::optional<std::string> unchanged(const Value& object, std::string_view key) { return unchanged(object[key]); }

// The fallback is used only when the field is missing or is neither text nor a number; an empty
// string that is present is kept.
std::string stringOr(const Value& object, std::string_view key, std::string_view fallback)
{
    auto v = unchanged(object, key);
    return v ? *v : std::string(fallback);
}

const Value* content(const std::optional<Value>& reply, Value::Type type)
{
    if (!reply || !reply->isDictionary())
        return nullptr;
    // The pointer points into the reply and stays valid only while that reply lives unchanged.
    const Value* c = reply->find("content");
    return c && c->type() == type ? c : nullptr;
}

const Value* successContent(const NetBaseRst& result, const std::optional<Value>& reply, Value::Type type)
{
    if (!isSuccess(result))
        return nullptr;
    return content(reply, type);
}

const Value* arrayAt(const Value& array, size_t index)
{
    // An index past the end, or an element that is not itself an array, gives null instead of a
    // read.
    if (index >= array.count())
        return nullptr;
    const Value& element = array[index];
    return element.isArray() ? &element : nullptr;
}

namespace {

    using Parameters = std::initializer_list<std::pair<const char*, std::optional<std::string>>>;

    std::optional<std::string> finish(RequestInterfaceBase& message, RequestBody& body, Parameters parameters)
    {
        for (const auto& [key, value] : parameters)
            body.addElemValueForKey(value, std::string(key));
        auto text = body.requestStr();
        // The head is copied back after the body text is made, so it replaces the message's head;
        // an absent head becomes an empty one.
        message.requestHead = body.strHead.value_or("");
        return text;
    }

}  // namespace

std::optional<std::string> encode(RequestInterfaceBase& message, Parameters parameters)
{
    RequestBody body(message.requestHead);
    return finish(message, body, parameters);
}

std::optional<std::string> encode(RequestInterfaceBase& message, const Envelope& envelope, Parameters parameters)
{
    RequestBody body(message.requestHead);
    // The envelope keys go in first and in a fixed order, session, method, account, client, and
    // the command's own parameters follow them.
    body.addElemValueForKey(envelope.sessionId, std::string("jsessionId"));
    body.addElemValueForKey(message.methodName, std::string("methodName"));
    body.addElemValueForKey(envelope.accountId, std::string("accountId"));
    body.addElemValueForKey(envelope.clientId, std::string("clientId"));
    return finish(message, body, parameters);
}

}  // namespace ReplyFields
