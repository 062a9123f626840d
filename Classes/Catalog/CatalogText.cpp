/*
 * Implements the catalogue's text helpers on the platform string calls. A title is rewritten only
 * when it matches the wording of a caption key in some language.
 */
#include "Classes/Catalog/CatalogText.h"

#include "Classes/Frame/Language.h"
#include "Platform/Foundation/NSString.h"

namespace CatalogText {

std::string trimmed(const std::optional<std::string>& value)
{
    return value ? NSString::stringByTrimmingCharactersInSet(*value, CharacterSet::whitespaceAndNewline)
                 : std::string();
}

std::vector<std::string> splitList(const std::optional<std::string>& list)
{
    if (!list)
        return {};
    return NSString::componentsSeparatedByString(*list, ",");
}

std::string titleInCurrentLanguage(const std::string& shown)
{
    // The keys are tried in this order, and the first key whose wording matches decides the
    // result.
    for (const char* key : { "CATALOG_", "TAG" })
        if (Language::isTextOfKeyInAnyLanguage(shown, key))
            return text(key);
    return shown;
}

}  // namespace CatalogText
