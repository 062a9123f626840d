/*
 * Builds the JSON body of a request. Each key and value pair goes into a dictionary, and
 * requestStr wraps it as {"root":{"parameters":...}}, first moving any "jsessionId" out of the
 * parameters and onto the head.
 */
#include "Network/Protocol/RequestBody.h"

#include "JSON/QDJsonWriter.h"

bool RequestBody::addElemValueForKey(const std::optional<std::string>& value, const std::optional<std::string>& key)
{
    // If either part is missing, the body is left unchanged and the call reports false.
    if (!value || !key)
        return false;
    requestDic.set(*key, Value(*value));
    return true;
}

std::optional<std::string> RequestBody::requestStr()
{
    if (const Value* session = requestDic.find("jsessionId")) {
        // The id is appended to the head, followed by "?". For example, head "X" and id "abc" give
        // "Xabc?". It is then removed from the parameters.
        strHead = strHead.value_or("") + session->stringValue() + "?";
        requestDic.remove("jsessionId");
    }
    Value root = Value::dictionary({ { "parameters", requestDic } });
    Value outer = Value::dictionary({ { "root", std::move(root) } });
    QDJsonWriter writer;
    return writer.stringWithObject(outer);
}

std::optional<std::string> RequestElem::elemStr() const
{
    if (!strKey || !strValue)
        return std::nullopt;
    return *strKey + "=" + *strValue;
}
