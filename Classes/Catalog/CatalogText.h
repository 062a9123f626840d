#pragma once

// Small text helpers the catalogue screens share: the blank test the screens
// apply to names and values, the split of a comma-separated value list, and
// the catalogue's titles carried over a change of language.

#include <optional>
#include <string>
#include <vector>

namespace CatalogText {

// Trimmed of white space and line ends.
std::string trimmed(const std::optional<std::string>& value);
// "a,b" -> {"a", "b"}; "" -> {""}; an absent list -> {}.
std::vector<std::string> splitList(const std::optional<std::string>& list);

// A title after the language changed: the catalogue's own captions ("CATALOG_",
// "TAG") in the current language, as the screen would title itself now; a
// product's, a category's or a tag's name as it is.
std::string titleInCurrentLanguage(const std::string& shown);

}  // namespace CatalogText
