/*
 * Reads and writes zip archives through minizip, holding at most one archive open for reading and
 * one for writing, with the password shared by both. The reading path is `UnzipOpenFile` or
 * `UnzipOpenFilePassword`, then `UnzipFileToOverWrite`, then `UnzipCloseFile`. Unpacking walks
 * every entry and checks its name, folder and size against `limits` and `allowedFolders` before
 * streaming it to disk. The writing path is `CreateZipFile2`, then any number of
 * `addFileToZipNewname` calls, then `CloseZipFile2`. Problems go to the log and, when it is alive
 * and implements them, to the delegate.
 */
#include "Classes/Frame/ZipWrapper.h"

#include "Platform/Foundation/NSDateTimeZone.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The handles are kept untyped on the object; these give them back minizip's types at each call.
unzFile asUnz(void* p) { return static_cast<unzFile>(p); }
zipFile asZip(void* p) { return static_cast<zipFile>(p); }

// Turns a local wall-clock time into a `Date` in seconds since 1970 GMT. It counts seconds as if
// the time were GMT and then subtracts the zone's offset. For example, 13:05:09 adds
// 13*3600+5*60+9 = 47109 seconds to the day's start, and in a zone one hour ahead of GMT the
// 3600-second offset moves the result one hour earlier.
Date localDate(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t local = CivilTime::daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // The offset is looked up for this local time itself, so a date on the other side of a
    // daylight-saving change gets its own offset.
    const long offset = NSTimeZone::localTimeZone()->secondsFromGMTForLocalTime(local);
    return Date { static_cast<double>(local - offset) };
}

// Deleter for the `unique_ptr` that owns an output file. A null handle from a failed `fopen` is
// passed over.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};

}  // namespace

ZipWrapper::ZipWrapper() = default;

// Writing is closed before reading; each close does nothing beyond clearing the password when its
// archive is not open.
ZipWrapper::~ZipWrapper()
{
    CloseZipFile2();
    UnzipCloseFile();
}

Date ZipWrapper::Date1980() { return localDate(1980, 1, 1, 0, 0, 0); }

// Every message is logged; the delegate sees it only while its `weak_ptr` can still be locked and
// it says it implements `ErrorMessage`.
void ZipWrapper::reportError(const std::string& message)
{
    NSLog("%@", message);
    if (auto d = delegate.lock(); d && d->implementsErrorMessage())
        d->ErrorMessage(message);
}

// With no folders listed, everything is allowed. Otherwise the path must begin with a listed
// folder followed by '/'. With "skin" listed, "skin/a.png" passes, while "skin" alone and
// "skins/a.png" do not.
bool ZipWrapper::isAllowed(const std::string& relative) const
{
    if (allowedFolders.empty())
        return true;
    for (const auto& folder : allowedFolders) {
        if (relative.size() > folder.size() && relative.compare(0, folder.size(), folder) == 0
            && relative[folder.size()] == '/')
            return true;
    }
    return false;
}

// Any archive already open for reading is closed first, which also drops a stored password. The
// entry count is only logged; a failed count does not fail the open.
bool ZipWrapper::UnzipOpenFile(const std::string& path)
{
    UnzipCloseFile();
    m_unzFile = unzOpen64(path.c_str());
    if (!m_unzFile)
        return false;
    unz_global_info64 info {};
    if (unzGetGlobalInfo64(asUnz(m_unzFile), &info) == UNZ_OK)
        NSLog("%d entries in the zip file", static_cast<int>(info.number_entry));
    return true;
}

// The password is stored after opening, because the open clears it through `UnzipCloseFile`.
bool ZipWrapper::UnzipOpenFilePassword(const std::string& path, const std::string& password)
{
    if (!UnzipOpenFile(path))
        return false;
    m_password = password;
    return true;
}

// Unpacks every entry into `folder` and returns false at the first refused or failed entry.
// Entries written before that one stay on disk, and the one that failed is removed. Returns false
// at once when no archive is open.
bool ZipWrapper::UnzipFileToOverWrite(const std::string& folder, bool overwrite)
{
    if (!m_unzFile)
        return false;
    auto& files = NSFileManager::defaultManager();
    // The count the archive declares is refused before anything is written.
    unz_global_info64 global {};
    // The declared count is clamped to `INT32_MAX` only so that it fits the `%d` of the message.
    if (unzGetGlobalInfo64(asUnz(m_unzFile), &global) == UNZ_OK && global.number_entry > limits.entries) {
        reportError(stringWithFormat(
            "Refused zip file of %d entries", static_cast<int>(std::min<uint64_t>(global.number_entry, INT32_MAX))));
        return false;
    }
    uint64_t entries = 0;
    uint64_t total = 0;
    int status = unzGoToFirstFile(asUnz(m_unzFile));
    if (status != UNZ_OK)
        reportError("Failed");
    while (status == UNZ_OK) {
        // Entries are counted again while walking, skipped ones included, against the same cap as
        // the declared count.
        if (++entries > limits.entries) {
            reportError("Refused zip file: too many entries");
            return false;
        }
        // A password set by `UnzipOpenFilePassword` is used for every entry.
        const int opened = m_password ? unzOpenCurrentFilePassword(asUnz(m_unzFile), m_password->c_str())
                                      : unzOpenCurrentFile(asUnz(m_unzFile));
        if (opened != UNZ_OK) {
            reportError("Error occurs");
            return false;
        }
        unz_file_info64 info {};
        char rawName[1024] = {};
        // One byte less than the buffer is offered, so the name always ends in a zero that
        // `strnlen` can find.
        if (unzGetCurrentFileInfo64(asUnz(m_unzFile), &info, rawName, sizeof rawName - 1, nullptr, 0, nullptr, 0)
            != UNZ_OK) {
            reportError("Error occurs while getting file info");
            unzCloseCurrentFile(asUnz(m_unzFile));
            return false;
        }
        // A name that fills the buffer was cut short and names another file.
        const std::string entryName(rawName, ::strnlen(rawName, sizeof rawName));
        // Either slash at the end marks a folder entry; folders are created but never read.
        const bool isFolder = !entryName.empty() && (entryName.back() == '/' || entryName.back() == '\\');
        // Yields no value for a name that would resolve outside the destination; that entry is
        // refused just below.
        auto relative = NSPathSafeRelativePath(entryName);
        // A stored name of 1023 bytes or more did not fit the buffer, so the name read is only a
        // prefix of the real one.
        if (info.size_filename >= sizeof rawName - 1) {
            reportError(stringWithFormat("Refused zip entry with an overlong name: %@", entryName));
            unzCloseCurrentFile(asUnz(m_unzFile));
            return false;
        }
        if (!relative) {
            reportError(stringWithFormat("Refused zip entry outside the destination: %@", entryName));
            unzCloseCurrentFile(asUnz(m_unzFile));
            return false;
        }
        // Archivers add folders of their own (a Mac's "__MACOSX/"): an entry that
        // stays inside the destination but outside the wanted folders is left out.
        if (!isAllowed(isFolder ? *relative + "/" : *relative)) {
            NSLog("Skipped zip entry outside the unpacked folders: %@", entryName);
            unzCloseCurrentFile(asUnz(m_unzFile));
            // A skipped entry counts toward `limits.entries` but adds nothing to `total`.
            status = unzGoToNextFile(asUnz(m_unzFile));
            continue;
        }
        // The remaining room is `totalBytes - total`, which cannot wrap because `total` never
        // passes `totalBytes`. With 64 MiB allowed and 60 MiB written, an entry declaring 5 MiB is
        // refused because 5 > 4.
        if (!isFolder
            && (info.uncompressed_size > limits.entryBytes || info.uncompressed_size > limits.totalBytes - total)) {
            reportError(stringWithFormat("Refused zip entry %@: larger than an archive may unpack", entryName));
            unzCloseCurrentFile(asUnz(m_unzFile));
            return false;
        }
        // Joins the normalised relative path onto the destination; a folder entry's target is the
        // folder itself.
        const std::string target = NSString::stringByAppendingPathComponent(folder, *relative);
        const std::string targetFolder = isFolder ? target : NSString::stringByDeletingLastPathComponent(target);
        // The parent folder is made even for a file. Its result is not checked; a failure surfaces
        // when `fopen` cannot create the file.
        files.createDirectoryAtPathWithIntermediateDirectories(targetFolder, true);

        // Writing is asked of the delegate only for a file that exists when `overwrite` is false.
        // Without a delegate that implements `OverWriteOperation`, the file is replaced.
        bool write = overwrite || isFolder || !files.fileExistsAtPath(target);
        if (!write) {
            auto d = delegate.lock();
            write = !(d && d->implementsOverWriteOperation()) || d->OverWriteOperation(target);
        }
        if (write && !isFolder) {
            // "wb" truncates an existing file, so a refused or broken entry cannot leave old and
            // new bytes mixed.
            std::unique_ptr<FILE, FileCloser> out(std::fopen(target.c_str(), "wb"));
            bool failed = !out;
            if (failed)
                reportError(stringWithFormat("Failed to create the file %@", target));
            uint64_t written = 0;
            char buffer[4096];
            while (!failed) {
                // Reads at most 4096 bytes at a time: a negative result is an error and 0 ends the
                // entry.
                const int read = unzReadCurrentFile(asUnz(m_unzFile), buffer, sizeof buffer);
                if (read < 0) {
                    reportError("Failed to reading zip file");
                    failed = true;
                } else if (read == 0) {
                    break;
                } else if ((written += static_cast<uint64_t>(read)) > limits.entryBytes
                    || written > limits.totalBytes - total) {
                    // The declared size can lie; what is read is what counts.
                    reportError(stringWithFormat("Refused zip entry %@: larger than an archive may unpack", entryName));
                    failed = true;
                } else if (std::fwrite(buffer, 1, static_cast<size_t>(read), out.get()) != static_cast<size_t>(read)) {
                    reportError(stringWithFormat("Failed to write the file %@", target));
                    failed = true;
                }
            }
            // Released before closing so that the deleter does not close it again; a failed
            // `fclose` can mean the last bytes never reached the disk.
            if (out && std::fclose(out.release()) != 0)
                failed = true;
            // The check of the whole entry's CRC comes with closing it.
            if (!failed && unzCloseCurrentFile(asUnz(m_unzFile)) != UNZ_OK) {
                reportError(stringWithFormat("Failed to reading zip file: %@ is damaged", entryName));
                failed = true;
            }
            // Any failure removes the target, so a partial file is never left under the entry's
            // name.
            if (failed) {
                unzCloseCurrentFile(asUnz(m_unzFile));
                files.removeItemAtPath(target);
                return false;
            }
            // Only bytes actually written count toward the archive total.
            total += written;
            // minizip's `tm_mon` runs 0 to 11 and its `tm_year` is the full year, hence the +1 on
            // the month only.
            const auto& d = info.tmu_date;
            const Date date
                = localDate(static_cast<int>(d.tm_year), static_cast<int>(d.tm_mon) + 1, static_cast<int>(d.tm_mday),
                    static_cast<int>(d.tm_hour), static_cast<int>(d.tm_min), static_cast<int>(d.tm_sec));
            if (!files.setModificationDateOfItemAtPath(target, date))
                NSLog("Failed to set attributes");
        } else {
            // Folder entries and files the delegate declined are closed without reading.
            unzCloseCurrentFile(asUnz(m_unzFile));
        }
        status = unzGoToNextFile(asUnz(m_unzFile));
    }
    // The loop leaves only when a move fails, so reaching the end of the list is the normal way to
    // succeed.
    return status == UNZ_END_OF_LIST_OF_FILE || status == UNZ_OK;
}

// Returns true when no archive is open; otherwise returns whether minizip closed it. Either way
// the password is dropped.
bool ZipWrapper::UnzipCloseFile()
{
    m_password.reset();
    if (!m_unzFile)
        return true;
    const bool ok = unzClose(asUnz(m_unzFile)) == UNZ_OK;
    m_unzFile = nullptr;
    return ok;
}

// `APPEND_STATUS_CREATE` makes a new archive at `path`; any archive already open for writing is
// closed first.
bool ZipWrapper::CreateZipFile2(const std::string& path)
{
    CloseZipFile2();
    m_zipFile = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    return m_zipFile != nullptr;
}

// The password is stored after creating the archive, because `CreateZipFile2` clears it when it
// closes an earlier archive.
bool ZipWrapper::CreateZipFile2Password(const std::string& path, const std::string& password)
{
    if (!CreateZipFile2(path))
        return false;
    m_password = password;
    return true;
}

// Adds one file under the name `newname`, stamped with the file's local modification time. Returns
// false when no archive is open, the file cannot be read, or minizip fails to open, write or close
// the entry.
bool ZipWrapper::addFileToZipNewname(const std::string& file, const std::string& newname)
{
    if (!m_zipFile)
        return false;
    auto& files = NSFileManager::defaultManager();
    zip_fileinfo info {};
    // When the attributes cannot be read, the entry keeps the zeroed date from `info {}`.
    if (auto attributes = files.attributesOfItemAtPath(file)) {
        const auto seconds = static_cast<std::time_t>(attributes->fileModificationDate.secondsSince1970);
        std::tm local {};
        localtime_r(&seconds, &local);
        info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    }
    // The whole file is read into memory and written in one call.
    auto contents = files.contentsAtPath(file);
    if (!contents)
        return false;
    uLong crc = 0;
    // Traditional zip encryption needs the entry's CRC before any data is written, so it is
    // computed over the whole contents first; without a password, 0 is passed.
    if (m_password)
        crc = crc32(0L, reinterpret_cast<const Bytef*>(contents->data()), static_cast<uInt>(contents->size()));
    // Deflate at the default level, with window bits 15 and memory level 8. The last argument asks
    // for zip64 once the size reaches 0xffffffff bytes.
    int ret = zipOpenNewFileInZip3_64(asZip(m_zipFile), newname.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 15, 8, Z_DEFAULT_STRATEGY, m_password ? m_password->c_str() : nullptr,
        crc, contents->size() >= 0xffffffffu);
    if (ret != ZIP_OK)
        return false;
    ret = zipWriteInFileInZip(asZip(m_zipFile), contents->data(), static_cast<unsigned>(contents->size()));
    const int closed = zipCloseFileInZip(asZip(m_zipFile));
    return ret == ZIP_OK && closed == ZIP_OK;
}

// Unlike `UnzipCloseFile`, this returns false when nothing is open. The password is cleared only
// when an archive was open.
bool ZipWrapper::CloseZipFile2()
{
    if (!m_zipFile)
        return false;
    m_password.reset();
    const bool ok = zipClose(asZip(m_zipFile), nullptr) == ZIP_OK;
    m_zipFile = nullptr;
    return ok;
}
