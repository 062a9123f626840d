/*
 * Fixture helpers for the library screen tests. SetUp signs in and switches the Wi-Fi question
 * off. The static helpers write file rows, categories and pending updates to the shared database,
 * write file bodies to the paths the app derives for each name and type, and build a minimal PDF.
 * answerDownload closes the loop with the network double: it finds the recorded download message
 * for a file name and answers its waiting tag with one of three replies. RecordingScreen is a
 * delegate that only records what it receives. downloadOf builds a request shaped like the ones
 * the screens send.
 */
#pragma once

// The screen fixture for the sales library: a signed-in online session of
// client "ACME" on Wi-Fi, and helpers that put library files and categories
// into its database and file bodies into its folders, the way a
// synchronisation and the downloads leave them.

#include "Classes/Frame/PublicFunction.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/HttpNetworkCtrl.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/RequestDownload.h"
#include "Platform/Foundation/NSFileManager.h"
#include "support/ScreenTest.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A screen that asked for downloads: what it was told, in order.
class RecordingScreen : public NetworkRecDelegate {
public:
    // Replies are kept in the order they arrive.
    void ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply) override { replies.push_back(reply); }
    void ReciveDownloadPercent(const std::shared_ptr<DownLoadRequestInfo>& info) override
    {
        // Only the percentage is recorded, not the file name it belongs to.
        percents.push_back(info->downloadPercent);
    }
    std::vector<std::shared_ptr<NetBaseRst>> replies;
    std::vector<float> percents;
};

// The download of one library file, as the library's screens ask for it.
inline std::shared_ptr<RequestDownload> downloadOf(const std::string& name, int fileId, const std::string& type)
{
    auto message = std::make_shared<RequestDownload>();
    message->fileId = fileId;
    // The type string is mapped with the same getFileType that pathOf uses, so the request and the
    // file path agree on the file type.
    message->imgType = PublicFunction::getFileType(type);
    message->progressType = ProgressType::Percentages;
    message->fileNameList = { name };
    return message;
}

class LibraryFixture : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        signIn("ACME", "sales1");
        // Marking the session as on Wi-Fi lets downloads start without the Wi-Fi question. A test
        // has to set it back to true to see that question.
        LoginMode::sharedInstance()->setIsNotWifi(false);
    }

    // Brace initialisation fills the fields in this order. For example, { 6, "Floor plan",
    // "floorplan.png", "IMAGE", 0, 0, "PNG/0.1 M" } leaves only the date at its default.
    struct FileRow {
        int id;
        std::string title;
        std::string name;
        std::string type = "PDF";
        int category = 0;
        int isNew = 0;
        std::string info = "PDF/2.5 M";
        std::string date = "2026-01-05 10:00:00";
    };

    static std::shared_ptr<corvelle_library_files_Entity> entity(const FileRow& row)
    {
        auto f = std::make_shared<corvelle_library_files_Entity>();
        f->file_id = row.id;
        f->title = row.title;
        f->file_name = row.name;
        f->type = row.type;
        f->category = row.category;
        f->isNew = row.isNew;
        f->info = row.info;
        f->date = row.date;
        // Every row is saved as published, and each cover name is derived from the id, so id 6
        // gives "cover6.png".
        f->published = 1;
        f->cover_image = "cover" + std::to_string(row.id) + ".png";
        return f;
    }

    static void addFiles(const std::vector<FileRow>& rows)
    {
        EntityList<corvelle_library_files_Entity> list;
        for (const auto& row : rows)
            list.push_back(entity(row));
        // ASSERT_TRUE in a void helper returns only from the helper. The calling test goes on
        // after a failed save.
        ASSERT_TRUE(DataAccessManager::sharedDataModel()->saveToDatabaseLibraryFiles(list));
    }

    static void addCategory(int id, const std::string& name, int parent)
    {
        auto c = std::make_shared<corvelle_library_category_Entity>();
        c->categoryID = id;
        c->name = name;
        c->parent_id = parent;
        c->published = 1;
        // ordering is set equal to the category id.
        c->ordering = id;
        ASSERT_TRUE(DataAccessManager::sharedDataModel()->saveToDatabaseLibraryCategory(
            EntityList<corvelle_library_category_Entity> { c }));
    }

    // The old name and type describe the copy that stays on the device until the new version
    // arrives.
    static void addPendingUpdate(int id, const std::string& oldName, const std::string& oldType)
    {
        auto u = std::make_shared<corvelle_library_files_update_Entity>();
        u->fileID = id;
        u->oldFileName = oldName;
        u->oldFileType = oldType;
        ASSERT_TRUE(DataAccessManager::sharedDataModel()->saveToDatabaseLibraryUpdate(u));
    }

    static std::string pathOf(const std::string& name, const std::string& type)
    {
        return PublicFunction::filePathWithNameFiletype(name, PublicFunction::getFileType(type));
    }

    static void putOnDisk(const std::string& name, const std::string& type, const std::string& bytes = "bytes")
    {
        const std::string path = pathOf(name, type);
        // The parent folder, everything before the last '/', is created first, so that writing to
        // a fresh folder does not fail. The default body "bytes" is not a valid file of any type,
        // and an existing file is overwritten.
        NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(
            path.substr(0, path.rfind('/')), true);
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static bool onDisk(const std::string& name, const std::string& type)
    {
        return NSFileManager::defaultManager().fileExistsAtPath(pathOf(name, type));
    }

    static std::string readFile(const std::string& path)
    {
        // Gives an empty string when the file cannot be read.
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // A one-page PDF that the reader opens.
    static std::string onePagePdf()
    {
        std::ostringstream out;
        std::vector<long> offsets;
        out << "%PDF-1.4\n";
        const char* objects[] = { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>" };
        // Each object's byte offset is taken before the object is written. For example, object 1
        // starts right after the 9-byte header line, so its entry reads "0000000009 00000 n".
        for (int i = 0; i < 3; ++i) {
            offsets.push_back(static_cast<long>(out.tellp()));
            out << i + 1 << " 0 obj\n" << objects[i] << "\nendobj\n";
        }
        const long xref = static_cast<long>(out.tellp());
        // The table has four entries: the free entry for object 0 and one for each of the three
        // objects, which matches /Size 4. The 10-digit format keeps each entry the same length.
        out << "xref\n0 4\n0000000000 65535 f \n";
        for (long offset : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", offset);
            out << line;
        }
        out << "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
        return out.str();
    }

    static std::shared_ptr<SaleslibraryModel> manager() { return SaleslibraryModel::sharedInstance(); }

    // Answers the waiting download of `name` as the transport does: the file
    // is written first when it arrived.
    void answerDownload(const std::string& name, const std::string& status)
    {
        // The first recorded message with this name whose tag is still waiting gets the answer.
        // "200" and "404" have their own replies, and any other status, such as "999", becomes the
        // network-error reply. The main run loop is drained so that the reply has been handled
        // before the helper returns.
        for (const auto& m : frontDoor->messagesFor(CommandCode::Download)) {
            if (m.fileName != name)
                continue;
            for (int tag : frontDoor->waiting()) {
                if (tag != m.tag)
                    continue;
                frontDoor->answer(tag,
                    status == "200"       ? HttpNetworkCtrl::kDownloadSuccessReply
                        : status == "404" ? HttpNetworkCtrl::kFileMissingReply
                                          : HttpNetworkCtrl::kNetworkErrorReply);
                drainMainRunLoop();
                return;
            }
        }
        ADD_FAILURE() << "no download of " << name << " is waiting";
    }
};
