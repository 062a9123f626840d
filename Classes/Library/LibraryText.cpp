/*
 * Derives a library file's format, type code and path safety from its fields, taking a missing
 * value as empty text.
 */
#include "Classes/Library/LibraryText.h"

#include "Classes/Frame/PublicFunction.h"
#include "Database/corvelle_library_files_Entity.h"
#include "Platform/Foundation/NSPathUtilities.h"

namespace LibraryText {

std::string formatOf(const corvelle_library_files_Entity& file)
{
    const std::string info = file.info.value_or(std::string());
    // With no "/" in the text, find gives npos and the whole text is kept.
    return info.substr(0, info.find('/'));
}

ClientFiles::FileType typeCodeOf(const std::optional<std::string>& type)
{
    return PublicFunction::getFileType(type.value_or(std::string()));
}

bool isSafeName(const std::optional<std::string>& name) { return name && NSPathIsSafeComponent(*name); }

}  // namespace LibraryText
