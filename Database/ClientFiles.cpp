/*
 * Works out where the signed-in client's files live on disk. One constant table pairs each
 * file-type code with its local folder, its server folder and its fallback image. Each lookup
 * scans that table and answers empty text, or the generic image, for a code it lacks. Every client
 * path starts from the session's client folder, so it comes back empty when the session has no
 * client id that can name a folder. Directory creation checks each component of the name against
 * the client-id rule before it touches the file system.
 */
#include "Database/ClientFiles.h"

#include "Database/ClientFolder.h"
#include "Database/SessionRecord.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"

namespace ClientFiles {

namespace {

    struct FileTypeRow {
        FileType code;
        const char* localFolder;
        const char* serverFolder;
        const char* defaultImage;
    };

    // Order does not matter here: fileTypeRow scans the whole array and takes the row whose code
    // matches.
    constexpr FileTypeRow kFileTypes[] = {
        { FileType::ProductImage, "ProductImages", "product", "fileDefault.png" },
        { FileType::CatalogImage, "CatalogImages", "CatalogImages", "fileDefault.png" },
        { FileType::ConfigImage, "ConfigImages", "icon", "fileDefault.png" },
        { FileType::LibraryCover, "LibraryImages", "library/cover_image", "fileDefault.png" },
        { FileType::Pdf, "Pdf", "library/pdf", "icon-default_pdf" },
        { FileType::Video, "Video", "library/vedio", "icon-default_video" },
        { FileType::Excel, "Excel", "library/excel", "fileDefault.png" },
        { FileType::Word, "Word", "library/word", "fileDefault.png" },
        { FileType::Keynote, "Keynote", "library/keynote", "icon-default_slide" },
    };

    const FileTypeRow* fileTypeRow(FileType code)
    {
        for (const auto& row : kFileTypes) {
            if (row.code == code)
                return &row;
        }
        return nullptr;
    }

    std::string documentsPath() { return NSString::stringByAppendingPathComponent(NSHomeDirectory(), "Documents"); }

}  // namespace

std::string clientFolderPath()
{
    // A missing id is passed on as empty text, and whatever pathForClientID answers nullopt for
    // ends up as an empty path.
    const auto clientID = CurrentSession::record().clientID;
    return ClientFolder::pathForClientID(clientID.value_or(std::string())).value_or(std::string());
}

FileType fileTypeFromCode(std::int64_t code)
{
    // Only the closed range 1 to 10 is cast to a code; 0, -1 and 11 all give None.
    if (code >= fileTypeCode(FileType::ProductImage) && code <= fileTypeCode(FileType::ClientFolder))
        return static_cast<FileType>(code);
    return FileType::None;
}

std::string filePathWithNameFiletype(std::string_view name, FileType fileType)
{
    std::string folder = clientFolderPath();
    // No client folder, no path: an empty path opens and writes nothing.
    if (folder.empty())
        return std::string();
    // A code without a row, such as None or ClientFolder, leaves the folder as it is, so the name
    // goes straight into the client folder.
    if (const auto* row = fileTypeRow(fileType))
        folder = NSString::stringByAppendingPathComponent(folder, row->localFolder);
    return NSString::stringByAppendingPathComponent(folder, name);
}

FileType getFileType(std::string_view type)
{
    if (type == "PDF")
        return FileType::Pdf;
    if (type == "VEDIO")
        return FileType::Video;
    if (type == "EXCEL")
        return FileType::Excel;
    if (type == "WORD")
        return FileType::Word;
    // Any other text, including lower-case "pdf", falls through to Keynote.
    return FileType::Keynote;
}

std::string localFolderForFileType(FileType fileType)
{
    const auto* row = fileTypeRow(fileType);
    return row ? row->localFolder : "";
}

std::string serverFolderForFileType(FileType fileType)
{
    const auto* row = fileTypeRow(fileType);
    return row ? row->serverFolder : "";
}

std::string defaultImageNameForFileType(FileType fileType)
{
    const auto* row = fileTypeRow(fileType);
    // Unlike the folder lookups, a code without a row still gets the generic image name instead of
    // empty text.
    return row ? row->defaultImage : "fileDefault.png";
}

void createDirectoryifNeed(std::string_view name)
{
    // The name is a client folder and the folders under it ("acme/Images/"):
    // every component must be one that stays inside Documents.
    const auto components = NSString::componentsSeparatedByString(name, "/");
    for (size_t i = 0; i < components.size(); ++i) {
        // An empty component is allowed at any place after the first, as a trailing slash
        // produces. The first component must always pass the client-id check.
        const bool trailing = i > 0 && components[i].empty();
        if (!trailing && !ClientFolder::isValidClientID(components[i]))
            return;
    }
    const std::string path = NSString::stringByAppendingPathComponent(documentsPath(), name);
    auto& fm = NSFileManager::defaultManager();
    // When anything already exists at the path, file or folder, nothing is created.
    if (!fm.fileExistsAtPath(path))
        fm.createDirectoryAtPathWithIntermediateDirectories(path, true);
}

std::string applicationDocumentsPathURL()
{
    auto paths = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true);
    // Falls back to <home>/Documents when the search finds nothing. Creation with intermediate
    // folders is requested on every call, whether or not the folder exists.
    std::string path = paths.empty() ? documentsPath() : paths.front();
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(path, true);
    return path;
}

std::string applicationLibraryPathURL()
{
    auto paths = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true);
    std::string path
        = paths.empty() ? NSString::stringByAppendingPathComponent(NSHomeDirectory(), "Library") : paths.front();
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(path, true);
    return path;
}

}  // namespace ClientFiles
