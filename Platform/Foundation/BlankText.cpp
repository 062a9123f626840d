/*
 * Decides blankness: an absent text, or one that trims to nothing, counts as blank.
 */
#include "Platform/Foundation/BlankText.h"

#include "Platform/Foundation/NSString.h"

bool isBlank(const std::optional<std::string>& text)
{
    return !text || NSString::stringByTrimmingCharactersInSet(*text, CharacterSet::whitespaceAndNewline).empty();
}
