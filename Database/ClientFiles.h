#pragma once

// Where the signed-in client's files live: the client folder under Documents,
// the local and server folders of each file-type code, and the application's
// own folders. Plain functions without the interface kit, so the data layer
// and the protocol use them too; PublicFunction's members of the same names
// forward here.

#include <cstdint>
#include <string>
#include <string_view>

namespace ClientFiles {

// File-type codes: the same code names the local folder and the server path.
// The numbers are kept: the server's paths are laid out by them and the
// partial files of interrupted downloads wait in folders named by them.
enum class FileType : int {
    None = -1,  // no kind: the name sits in the client folder itself
    ProductImage = 1,
    CatalogImage = 2,
    ConfigImage = 3,
    LibraryCover = 4,
    Pdf = 5,
    Video = 6,
    Excel = 7,
    Word = 8,
    Keynote = 9,
    ClientFolder = 10,  // a file of the client folder itself (the skin archive)
};

// The number of a code, for the places that write it out.
constexpr int fileTypeCode(FileType fileType) { return static_cast<int>(fileType); }
// The code of a number; a number that is no code gives None.
FileType fileTypeFromCode(std::int64_t code);

// <home>/Documents/<client id in lower case>; empty when the session's id may
// not name a folder (ClientFolder::isValidClientID).
std::string clientFolderPath();
// Client folder / folder of the code / name; outside ProductImage to Keynote
// the name sits in the client folder. Empty without a client folder.
std::string filePathWithNameFiletype(std::string_view name, FileType fileType);
// "PDF" Pdf, "VEDIO" Video, "EXCEL" Excel, "WORD" Word, anything else
// Keynote (case-sensitive).
FileType getFileType(std::string_view type);
// The local folder and server folder of a code; empty outside ProductImage
// to Keynote.
std::string localFolderForFileType(FileType fileType);
std::string serverFolderForFileType(FileType fileType);
// The bundle image to show when the local image of a code is missing.
std::string defaultImageNameForFileType(FileType fileType);
// Creates <home>/Documents/<name> with its parents unless something is
// there; a name with a component that is no valid client id ("..",
// "", "a\b") makes nothing.
void createDirectoryifNeed(std::string_view name);

// The application's Documents and Library folders, made when missing.
std::string applicationDocumentsPathURL();
std::string applicationLibraryPathURL();

}  // namespace ClientFiles
