/*
 * Shows the library files in m_libfilesArray in a GridView, four covers per row. Each cover marks
 * whether its file is downloaded, being transferred, has an update pending, or is a favourite. A
 * tap on a cover is routed to pause, resume, file details, an update prompt or a viewer, depending
 * on the file's state. m_libFilesArrayIDS caches the ids of files with pending updates; it is read
 * on load and again after each finished download. The controller registers with SaleslibraryModel
 * to get download progress and replies, and the destructor unregisters it. Viewers are opened
 * through m_viewers, which also closes the video when the stop notification arrives.
 */
#include "Classes/Catalog/ProductRelatedFileController.h"

#include "Classes/Frame/Language.h"
#include "Classes/Library/LibraryCoverFilling.h"
#include "Classes/Library/LibraryDetailCell.h"
#include "Classes/Library/LibraryFileActions.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Classes/Library/VideoViewController.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIProgressView.h"

#include <algorithm>

namespace {

std::shared_ptr<SaleslibraryModel> manager() { return SaleslibraryModel::sharedInstance(); }

}  // namespace

ProductRelatedFileController::ProductRelatedFileController() = default;

ProductRelatedFileController::~ProductRelatedFileController()
{
    // The manager does not own its listeners; a screen that goes must leave its list.
    manager()->removeFromCallBackList(this);
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

// ---------------------------------------------------------------- building

void ProductRelatedFileController::viewDidLoad()
{
    PopBaseController::viewDidLoad();
    auto self = protect<ProductRelatedFileController>();
    // The pending-update ids are read before the grid is built, so the first reload already shows
    // the update marks.
    m_libFilesArrayIDS = DataAccessManager::sharedDataModel()->getAllLibFileUpdateIDs();

    // The background is added before the grid, so the grid draws above it.
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 44, 1024, 768));
    background->setImage(UIImage::imageNamed("background"));
    view()->addSubview(background);
    if (lblTittle)
        lblTittle->setText(text("RELATEDMATERIALS"));

    m_libraryFileScrollView = std::make_shared<GridView>(CGRectMake(0, 55, 1024, 638));
    m_libraryFileScrollView->setLeftContentInset(15);
    m_libraryFileScrollView->setRightContentInset(15);
    m_libraryFileScrollView->setDataSource(std::static_pointer_cast<GridViewDataSource>(self));
    m_libraryFileScrollView->setDelegate(std::static_pointer_cast<GridViewDelegate>(self));
    m_libraryFileScrollView->reloadData();
    view()->addSubview(m_libraryFileScrollView);
    // The notification and manager registrations happen only on the first load, so the controller
    // is never listed twice.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void ProductRelatedFileController::viewAfterFirstDidLoad()
{
    PopBaseController::viewAfterFirstDidLoad();
    auto weak = weakSelf<ProductRelatedFileController>();
    NSNotificationCenter::defaultCenter().addObserver(
        this, kStopViewVideoNotification, [weak](const NSNotification& n) {
            if (auto s = weak.lock())
                s->stopViewVideo(n);
        });
    manager()->registerCallBackList(
        std::static_pointer_cast<NetworkRecDelegate>(protect<ProductRelatedFileController>()));
}

void ProductRelatedFileController::viewDidUnload()
{
    PopBaseController::viewDidUnload();
    m_libraryFileScrollView.reset();
}

void ProductRelatedFileController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    PopBaseController::updateLanguage();
    if (lblTittle)
        lblTittle->setText(text("RELATEDMATERIALS"));
}

void ProductRelatedFileController::reloadGrid()
{
    if (m_libraryFileScrollView)
        m_libraryFileScrollView->reloadData();
}

bool ProductRelatedFileController::isInFilesIDS(const corvelle_library_files_Entity& file) const
{
    // Linear search of the cached pending-update ids by file_id.
    return std::find(m_libFilesArrayIDS.begin(), m_libFilesArrayIDS.end(), file.file_id) != m_libFilesArrayIDS.end();
}

// -------------------------------------------------------------------- grid

NSUInteger ProductRelatedFileController::numberOfItemsInGridView(GridView&) { return m_libfilesArray.size(); }

std::optional<CGSize> ProductRelatedFileController::portraitGridCellSizeForGridView(GridView& gridView)
{
    // Four covers a row, two rows in view.
    const CGSize box = gridView.frame().size;
    // For the 1024 x 638 grid this gives cells of 246 x 319.
    return CGSizeMake(box.width / 4 - 10, box.height / 2);
}

std::shared_ptr<GridViewCell> ProductRelatedFileController::gridViewCellForItemAtIndex(
    GridView& gridView, NSUInteger index)
{
    auto cell = LibraryCoverFilling::coverCell(gridView);
    // An index past the end of the array gets a blank cover instead of reading out of range.
    if (index >= m_libfilesArray.size())
        return cell;
    const FileRef& f = m_libfilesArray[index];
    auto m = manager();
    const bool onDisk = m->isExists(f->file_id);
    LibraryCoverFilling::showFile(*cell, f, isInFilesIDS(*f), onDisk);
    cell->setCellIndex(static_cast<long>(index));
    // The transfer state is shown only while the file is queued and not yet on disk.
    LibraryCoverFilling::showTransfer(*cell, *m, *f, m->isInDownloadList(f->file_name) && !onDisk);
    cell->deleteButton()->setHidden(true);
    const bool favourite = DataAccessManager::sharedDataModel()->getLibraryFavoriteByFavoriteId(f->file_id) != nullptr;
    // The favourite mark is set only for library favourites; other covers get their image cleared.
    cell->markImageView()->setImage(favourite ? UIImage::imageNamed("btn-favAdded") : nullptr);
    cell->setDetailDelegate(
        std::static_pointer_cast<LibraryDetailCellDelegate>(protect<ProductRelatedFileController>()));
    return cell;
}

// ------------------------------------------------------------------ covers

void ProductRelatedFileController::didSelectedCellCellIndex(const FileRef& file, long cellIndex)
{
    if (!file)
        return;
    auto self = protect<ProductRelatedFileController>();
    auto m = manager();
    // The first matching state wins: downloading pauses, paused resumes, missing from disk shows
    // details, a pending update asks first, and anything else opens the file.
    if (m->isInDownloadList(file->file_name)) {
        pauseDownload(file);
    } else if (m->isInPauseList(file->file_name)) {
        selectedFileToDownload(file);
    } else if (!m->isExists(file->file_id)) {
        selectShowInfo(file);
    } else if (isInFilesIDS(*file)) {
        selectFileToUpdateWithIndex(cellIndex);
    } else {
        selectDownloadedFileType(
            file->file_name, DataAccessManager::sharedDataModel()->getFileTypeByFileName(file->file_name));
    }
    if (m_libraryFileScrollView) {
        // The tapped cover is deselected, and the whole grid reloads to show the new state.
        if (cellIndex >= 0)
            m_libraryFileScrollView->deselectItemAtIndexAnimated(static_cast<NSUInteger>(cellIndex), false);
        m_libraryFileScrollView->reloadData();
    }
}

void ProductRelatedFileController::didSelectedInfoButton(const FileRef& file) { selectShowInfo(file); }

void ProductRelatedFileController::selectShowInfo(const FileRef& file)
{
    if (!file)
        return;
    auto self = protect<ProductRelatedFileController>();
    LibraryFileActions::presentDetails(*this, file, std::static_pointer_cast<FileDescripionDelegate>(self), false);
}

void ProductRelatedFileController::actionButtonPressed(const FileRef& file)
{
    NSLog("press");
    if (!file)
        return;
    auto self = protect<ProductRelatedFileController>();
    // Unlike a cover tap, a file that is not on disk is downloaded directly here instead of
    // showing its details.
    if (!manager()->isExists(file->file_id)) {
        selectedFileToDownload(file);
        return;
    }
    if (isInFilesIDS(*file)) {
        // The update prompt needs the file's position in m_libfilesArray; a file that cannot be
        // found gets no prompt.
        if (auto index = LibraryFileActions::indexOfFile(m_libfilesArray, file->file_id))
            selectFileToUpdateWithIndex(*index);
        return;
    }
    selectDownloadedFileType(
        file->file_name, DataAccessManager::sharedDataModel()->getFileTypeByFileName(file->file_name));
}

void ProductRelatedFileController::markButtonPressed() { reloadGrid(); }

// --------------------------------------------------------------- downloads

void ProductRelatedFileController::showNotice(const std::string& message, bool isKey)
{
    // When isKey is true the message is a key to translate; otherwise, as with server messages, it
    // is shown as given.
    auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), isKey ? text(message) : message,
        std::static_pointer_cast<UIAlertViewDelegate>(protect<ProductRelatedFileController>()), text("OK"));
    alert->setTag(kNoticeTag);
    alert->show();
}

void ProductRelatedFileController::selectedFileToDownload(const FileRef& file)
{
    if (!file)
        return;
    // In offline login mode no request is made, and a notice is shown instead.
    if (LoginMode::sharedInstance()->loginType() == LoginMode::kLoginTypeOffline) {
        showNotice("999", true);
        return;
    }
    LibraryFileActions::requestDownload(*file,
        DataAccessManager::sharedDataModel()->getFileTypeByFileName(file->file_name),
        std::static_pointer_cast<NetworkRecDelegate>(protect<ProductRelatedFileController>()));
    // The grid reloads so the cover shows the file as queued.
    reloadGrid();
}

void ProductRelatedFileController::pauseDownload(const FileRef& file)
{
    if (file)
        manager()->pauseDownloadFile(file->file_name);
}

void ProductRelatedFileController::selectFileToUpdateWithIndex(long index)
{
    LibraryFileActions::askToUpdate(
        std::static_pointer_cast<UIAlertViewDelegate>(protect<ProductRelatedFileController>()), index);
}

void ProductRelatedFileController::alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex)
{
    // updateAnswer gives nothing for alerts and buttons it does not handle, and those are ignored.
    const auto answer = LibraryFileActions::updateAnswer(alertView, buttonIndex, m_libfilesArray);
    if (!answer)
        return;
    auto self = protect<ProductRelatedFileController>();
    if (answer->fetch) {
        // The pending update is left for the download manager to drop once the
        // new version has arrived; a refused or failed download keeps the old copy in reach.
        selectedFileToDownload(answer->file);
    } else if (answer->onDevice) {
        // Keeping the current copy opens the old file under its old name and type.
        selectDownloadedFileType(answer->onDevice->oldFileName, answer->onDevice->oldFileType);
    }
}

void ProductRelatedFileController::ReciveDownloadPercent(const std::shared_ptr<DownLoadRequestInfo>& info)
{
    if (!info)
        return;
    NSLog("the filename is %@,the percent is %f", info->fileName.value_or(std::string()), info->downloadPercent);
    dataDownloadAtPercent(*info);
}

void ProductRelatedFileController::dataDownloadAtPercent(const DownLoadRequestInfo& info)
{
    if (m_libraryFileScrollView)
        LibraryCoverFilling::showPercent(*m_libraryFileScrollView, m_libfilesArray, info);
}

void ProductRelatedFileController::ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply)
{
    // Only download replies are handled; all other commands are ignored.
    if (!reply || reply->cmdCode != CommandCode::Download)
        return;
    auto self = protect<ProductRelatedFileController>();
    if (isSuccess(*reply)) {
        auto download = std::dynamic_pointer_cast<DownloadRst>(reply);
        // The file name is empty when the reply is not a DownloadRst or has no name;
        // downloadFileFinish does not use it.
        downloadFileFinish(download && download->fileName ? *download->fileName : std::string());
        return;
    }
    // A failed download shows the reply's own message untranslated.
    showNotice(reply->message.value_or(std::string()), false);
}

void ProductRelatedFileController::downloadFileFinish(const std::string&)
{
    // The manager has dropped the pending update of the file that arrived;
    // its cover loses the update mark and opens the new version.
    m_libFilesArrayIDS = DataAccessManager::sharedDataModel()->getAllLibFileUpdateIDs();
    reloadGrid();
}

// ----------------------------------------------------------------- viewers

std::shared_ptr<UINavigationController> ProductRelatedFileController::rootNavigation()
{
    // The root navigation controller is preferred, with the controller's own as the fallback.
    if (auto root = std::dynamic_pointer_cast<UINavigationController>(LibraryFileViewers::rootViewControllerOf(*this)))
        return root;
    return navigationController();
}

void ProductRelatedFileController::selectDownloadedFileType(
    const std::optional<std::string>& fileName, const std::optional<std::string>& type)
{
    auto self = protect<ProductRelatedFileController>();
    const LibraryFileViewers::From from { *this, rootNavigation(),
        std::static_pointer_cast<PdfViewControllerDelegate>(self),
        std::static_pointer_cast<UIDocumentInteractionControllerDelegate>(self) };
    // open returns a message key when the file cannot be shown, and that key is shown as a
    // translated notice.
    if (auto refusal = m_viewers.open(from, fileName, type))
        showNotice(*refusal, true);
}

void ProductRelatedFileController::dismissReaderViewController(PdfViewController&)
{
    // The reader is popped from the same navigation controller that rootNavigation gives when
    // opening.
    if (auto navigation = rootNavigation())
        navigation->popViewControllerAnimated(true);
}

void ProductRelatedFileController::stopViewVideo(const NSNotification&) { m_viewers.closeVideo(); }
