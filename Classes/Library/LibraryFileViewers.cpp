/*
 * Opens a downloaded library file in the viewer that suits its type, and keeps the viewers that
 * must outlive the call: the video player, the office preview and the document hand-over
 * controller. open returns nullopt when something was shown, and otherwise a text key naming the
 * problem, leaving the alert to the caller. The kind string decides first: video and PDF get their
 * own viewers, while other files go to the office preview or to another app.
 */
#include "Classes/Library/LibraryFileViewers.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Library/LibraryFileActions.h"
#include "Classes/Library/LibraryText.h"
#include "Classes/Library/PPTLoadingViewController.h"
#include "Classes/Library/PdfDocument.h"
#include "Classes/Library/PdfViewController.h"
#include "Classes/Library/VideoViewController.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Lower-cases the extension first, so "Deck.PPTX" matches "pptx". A path with no extension matches
// nothing.
bool isOfficePath(const std::string& path)
{
    static constexpr std::array<const char*, 6> kOffice { "pptx", "ppt", "xls", "xlsx", "doc", "docx" };
    std::string ext = NSString::pathExtension(path);
    std::transform(
        ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(kOffice.begin(), kOffice.end(), [&](const char* e) { return ext == e; });
}

}  // namespace

// Prefers the app delegate's window. The screen's own window is used only when its view is already
// loaded, so the lookup never loads it. Returns null if neither has a window.
std::shared_ptr<UIViewController> LibraryFileViewers::rootViewControllerOf(UIViewController& screen)
{
    std::shared_ptr<UIWindow> window;
    if (auto app = CorvelleAppDelegate::sharedAppDelegate())
        window = app->window();
    if (!window && screen.isViewLoaded())
        window = screen.view()->window();
    return window ? window->rootViewController() : nullptr;
}

std::optional<std::string> LibraryFileViewers::open(
    const From& from, const std::optional<std::string>& fileName, const std::optional<std::string>& type)
{
    // A name from the server that could leave its folder is never made into a path.
    if (!LibraryText::isSafeName(fileName))
        return std::nullopt;
    const std::string name = *fileName;
    const std::string path = PublicFunction::filePathWithNameFiletype(name, LibraryText::typeCodeOf(type));
    // A title from the caller wins; otherwise the database title for the file name is used, or an
    // empty string if there is none.
    const std::string title = from.title
        ? *from.title
        : DataAccessManager::sharedDataModel()->getTitleByFileName(name).value_or(std::string());
    const std::string kind = type.value_or(std::string());
    if (kind == "VEDIO") {
        m_video = std::make_shared<VideoViewController>();
        m_video->createWithFilenameAndFilePath(title, path);
        // The player view is added onto the root view controller's view rather than pushed. If no
        // root is found, the player is kept but not shown.
        if (auto root = rootViewControllerOf(from.screen))
            root->view()->addSubview(m_video->view());
        return std::nullopt;
    }
    if (kind == "PDF") {
        auto document = PdfDocument::withDocumentFilePathPassword(path, std::nullopt);
        if (!document)
            return "THEFILEISCORRUPTED";
        // A PDF that stays locked would open to an empty reader ("1 of 0") with no reason given.
        if (!PdfDocumentRefCreate(document->fileURL(), document->password())) {
            // Tells a locked file from a broken one: an encrypted PDF gives PDFNEEDSPASSWORD, and
            // anything else gives THEFILEISCORRUPTED.
            auto pdf = CGPDFDocumentCreateWithURL(document->fileURL());
            return pdf && CGPDFDocumentIsEncrypted(pdf) ? "PDFNEEDSPASSWORD" : "THEFILEISCORRUPTED";
        }
        auto reader = PdfViewController::initWithReaderDocumentDocumentName(document, title);
        reader->setDelegate(from.readerDelegate);
        // Without a navigation controller, the reader is built but not shown, and nullopt is still
        // returned.
        if (from.navigation)
            from.navigation->pushViewControllerAnimated(reader, true);
        return std::nullopt;
    }
    // When safeSizeOfPath fails, the file skips the office preview and goes straight to another
    // app. Only if that also fails is FILETOOLARGEALERT returned.
    if (!PublicFunction::safeSizeOfPath(path))
        return handOver(from, path, name) ? std::nullopt : std::optional<std::string>("FILETOOLARGEALERT");
    if (isOfficePath(path)) {
        auto preview = std::make_shared<PPTLoadingViewController>();
        preview->setFileName(title);
        preview->setFilePath(path);
        m_officeViewer = preview;
        if (from.navigation)
            from.navigation->pushViewControllerAnimated(preview, true);
        return std::nullopt;
    }
    return handOver(from, path, name) ? std::nullopt : std::optional<std::string>("PLEASEDOWNLOADKEYNOTE");
}

bool LibraryFileViewers::handOver(const From& from, const std::string& path, const std::string& name)
{
    // The old controller is dropped before a new one is made, so only the latest hand-over is
    // held.
    m_documentController.reset();
    m_documentController = LibraryFileActions::openInController("file://" + path, from.handOverDelegate);
    m_documentController->name = name;
    if (from.previewFirst)
        m_documentController->presentPreviewAnimated(true);
    // The menu is anchored at 500,-200 in the screen's view. If it cannot be shown, the controller
    // is released and false is returned, which open turns into its error key.
    if (m_documentController->presentOpenInMenuFromRectInViewAnimated(
            CGRectMake(500, -200, 200, 200), from.screen.view(), true))
        return true;
    m_documentController.reset();
    return false;
}

// Removes the player view only if it was loaded, so closing never loads it, then releases the
// player. A second call finds no player and does nothing.
void LibraryFileViewers::closeVideo()
{
    if (!m_video)
        return;
    if (m_video->isViewLoaded())
        m_video->view()->removeFromSuperview();
    m_video.reset();
}
