/*
 * Turns comma-separated text into lines, one piece per line.
 */
#include "Database/RecordText.h"

#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"

namespace RecordText {

std::string linesOfPieces(const std::optional<std::string>& text)
{
    if (isBlank(text))
        return "";
    std::string out;
    // The last piece also gets a break, so "a,b" gives "a\nb\n".
    for (const auto& piece : NSString::componentsSeparatedByString(*text, ","))
        out += piece + "\n";
    return out;
}

}  // namespace RecordText
