/*
 * Shows the library's files as a grid of covers under a head bar that holds a search field, a
 * filter menu, a sort menu and a download-all button. Every change of search text, menu choice,
 * category, tab or download state goes through reloadDataWithPostNotiChangeTab, which rebuilds the
 * grid's list in filterAndSortArray and may tell the category tree to reload. Cell taps, action
 * buttons and the head-bar button start, pause, update, open or delete files through the shared
 * sales library model. Questions shown with showAlert carry a tag that
 * alertViewClickedButtonAtIndex dispatches on. Network replies and download progress come back
 * through ReciveHttpRespondInfo and ReciveDownloadPercent, and a file-table sync records which
 * files on the device were renamed on the server.
 */
#include "Classes/Library/LibraryDetailController.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Library/LibraryCatalogController.h"
#include "Classes/Library/LibraryCoverFilling.h"
#include "Classes/Library/LibraryDetailCell.h"
#include "Classes/Library/LibraryFileActions.h"
#include "Classes/Library/LibraryText.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Classes/Library/VideoViewController.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/PerformRequests.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIProgressView.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

// Filter menu entries. Their indices are the ones orderingDidSelectedSelectedIndex reads: 1 shows
// only new files, 2 only marked files, and 3 hides files already on the device. On tab 1 the last
// entry is left off.
const char* const kFilterKeys[] = { "SHOWALL", "NEWADDED", "MARKED", "HIDEDOWNLOADED" };
// Sort menu entries. Each is turned into a sort type through kSortTypeOfEntry before it is used.
const char* const kSortKeys[] = { "BYDEFAULT", "BYTITLE", "BYDATE", "BYTYPE" };
// The sort type of each sort-menu entry.
const int kSortTypeOfEntry[] = { 0, 3, 1, 2 };

// Alert tags. alertViewClickedButtonAtIndex dispatches on them. showAlert also keeps the alert
// tagged kTagCancelDownloads so that it can be taken away later.
constexpr long kTagOK = 1001;
constexpr long kTagDownloadAll = 1002;
constexpr long kTagUpdateAll = 1003;
constexpr long kTagWifiSingle = 1004;
constexpr long kTagWifiAll = 1005;
constexpr long kTagCancelDownloads = 1006;

// Linear search; the pending-update list is scanned this way once per file for each check.
bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Shared model holding the download list, the pause list and the record of which files are on the
// device.
std::shared_ptr<SaleslibraryModel> manager() { return SaleslibraryModel::sharedInstance(); }

}  // namespace

LibraryDetailController::LibraryDetailController() = default;

// Unhooks the controller from model callbacks, notifications and the delayed delete call. It also
// takes the edit-mode tap recognizer off the window it was added to, because that window outlives
// this controller.
LibraryDetailController::~LibraryDetailController()
{
    manager()->removeFromCallBackList(this);
    NSNotificationCenter::defaultCenter().removeObserver(this);
    PerformRequests::cancelPreviousPerformRequests(this);
    if (m_tapGesture) {
        if (auto v = m_tapGesture->view())
            v->removeGestureRecognizer(m_tapGesture);
    }
}

// ---------------------------------------------------------------- building

void LibraryDetailController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Closures capture a weak pointer, so the gesture, button and notification handlers never keep
    // the controller alive; they do nothing once it is gone.
    auto self = protect<LibraryDetailController>();
    std::weak_ptr<LibraryDetailController> weak = self;
    // With the category panel hidden the grid and head bar span the full 1024 points. With the
    // panel shown they start at x = 244 and are 780 wide.
    const bool hidden = m_masterHide;
    const CGFloat x = hidden ? 0 : 244;
    const CGFloat width = hidden ? 1024 : 780;

    // The controls open on "show all", so the filter flags start in the matching state.
    m_showOnlyNewFiles = false;
    m_showOnlyMarkedFiles = false;
    m_showCollectionInLibrary = true;
    m_showCellShaking = false;
    auto root = view();
    auto background = std::make_shared<UIImageView>(root->bounds());
    background->setImage(UIImage::imageNamed("background"));
    // The view is made screen-high and only then fitted into the pane; the
    // background follows it rather than reach down over the tab bar.
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(background);

    // The grid sits under the 50-point head bar. Its data source and delegate are this controller,
    // which answers from m_libfilesArray.
    m_productShowView = std::make_shared<GridView>(CGRectMake(x, 50, width, 588));
    m_productShowView->setLeftContentInset(hidden ? 25 : 20);
    m_productShowView->setRightContentInset(hidden ? 25 : 20);
    m_productShowView->setAlwaysBounceVertical(true);
    m_productShowView->setDataSource(std::static_pointer_cast<GridViewDataSource>(self));
    m_productShowView->setDelegate(std::static_pointer_cast<GridViewDelegate>(self));
    root->addSubview(m_productShowView);
    // Horizontal drags anywhere in the view are summed in panMove to show or hide the category
    // panel.
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& r) {
        if (auto s = weak.lock())
            s->panMove(r);
    });
    root->addGestureRecognizer(pan);
    m_panDistance = 0;

    // The head bar holds the search field, the two menus and the download-all
    // button; their places are the bar's own, so that beside the category panel
    // (the bar 244 points in) the menus stand where they stand without it,
    // clear of the search field, and download-all keeps to the right end.
    m_headView = std::make_shared<UIView>(CGRectMake(x, 0, width, 50));
    root->addSubview(m_headView);
    // On tab 1 the end iterator is pulled back by one. That leaves SHOWALL, NEWADDED and MARKED,
    // so filter index 3 cannot be chosen there.
    std::vector<std::string> filters(std::begin(kFilterKeys), std::end(kFilterKeys) - (m_libraryTab == 1 ? 1 : 0));
    // The hidden and shown x positions differ by exactly the panel width: 615 − 371 = 244. The
    // same holds for the sort menu (790/546) and the download-all button (970/726).
    m_filterController = OrderingController::initWithOrderButtonFrameOrderingsNamesDelegateInView(
        CGRectMake(hidden ? 615 : 371, 8, 160, 34), filters, std::static_pointer_cast<OrderingControllerDelegate>(self),
        m_headView);
    m_orderController = OrderingController::initWithOrderButtonFrameOrderingsNamesDelegateInView(
        CGRectMake(hidden ? 790 : 546, 8, 160, 34),
        std::vector<std::string>(std::begin(kSortKeys), std::end(kSortKeys)),
        std::static_pointer_cast<OrderingControllerDelegate>(self), m_headView);
    for (const auto& menu : { m_filterController, m_orderController }) {
        auto button = menu->orderingButton();
        m_headView->addSubview(button);
        // White, as on every button of the skin: dark grey cannot be read on its blue.
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
        // The right cap of 24 points and the title's right inset of 20 keep the title clear of the
        // right end of the stretched image.
        button->setBackgroundImageForState(
            PublicFunction::resizeImageWithCapInsets(
                SkinManager::skinFromImageName(std::string("btn_sort.png")), UIEdgeInsetsMake(5, 5, 5, 24)),
            UIControlStateNormal);
        button->titleEdgeInsets = UIEdgeInsetsMake(0, 0, 0, 20);
    }

    m_searchBar = std::make_shared<UISearchBar>(CGRectMake(15, 7, 300, 34));
    m_searchBar->setPlaceholder(text("LIBRARYSEARCHHOLD"));
    m_searchBar->showsScopeBar = false;
    m_searchBar->showsBookmarkButton = false;
    m_searchBar->showsSearchResultsButton = false;
    m_searchBar->setBackgroundColor(UIColor::clearColor());
    m_searchBar->setBackgroundImage(UIImage::imageNamed("bg_searchbar"));
    m_searchBar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(self));
    m_headView->addSubview(m_searchBar);

    // The icon depends on the tab here. setBtnStatusToCancel swaps it to the cancel icon while a
    // download-all is running.
    m_btnDownloadAll = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnDownloadAll->setFrame(CGRectMake(hidden ? 970 : 726, 8, 34, 34));
    PublicFunction::initializeToButtonHeight34(m_btnDownloadAll);
    m_btnDownloadAll->setImageForState(
        UIImage::imageNamed(m_libraryTab == 1 ? "icon_update.png" : "icon_download.png"), UIControlStateNormal);
    m_btnDownloadAll->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto s = weak.lock())
            s->downloadAll();
    });
    m_headView->addSubview(m_btnDownloadAll);
    // m_isBtnCancel marks a running download-all. It changes what a press of the button asks, and
    // it gates the download error alerts in ReciveHttpRespondInfo.
    m_isBtnCancel = false;
    m_alreadyShowDownloadError = false;

    // Shadow strip drawn just under the head bar, across the full width.
    m_shadowView = std::make_shared<UIImageView>(CGRectMake(0, 50, 1024, 15));
    std::static_pointer_cast<UIImageView>(m_shadowView)->setImage(UIImage::imageNamed("bg-Shadow"));
    m_shadowView->setOpaque(false);
    root->addSubview(m_shadowView);

    // The first-load setup resets selections and adds notification observers. Running it only once
    // keeps a reloaded view from registering the observers twice.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void LibraryDetailController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    m_selectedRow = 0;
    // −1 means no category is chosen; filterAndSortArray and the button updates read it that way.
    m_selectedCategory = -1;
    reloadDataWithPostNotiChangeTab(true, false);
    std::weak_ptr<LibraryDetailController> weak = protect<LibraryDetailController>();
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, kDisplayCatalogNotification, [weak](const NSNotification& n) {
        if (auto s = weak.lock())
            s->displayCatalog(n);
    });
    center.addObserver(this, kStopViewVideoNotification, [weak](const NSNotification& n) {
        if (auto s = weak.lock())
            s->stopViewVideo(n);
    });
    center.addObserver(this, kAppWillEnterBackgoundNotification, [weak](const NSNotification&) {
        if (auto s = weak.lock())
            s->willEnterBackground();
    });
    center.addObserver(this, kAppWillEnterForegroudNotification, [weak](const NSNotification&) {
        if (auto s = weak.lock())
            s->willEnterForeground();
    });
}

void LibraryDetailController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Registered on appear and removed on disappear. Replies and progress routed through the model
    // therefore reach this controller only while it is on screen.
    manager()->registerCallBackList(std::static_pointer_cast<NetworkRecDelegate>(protect<LibraryDetailController>()));
    // Passes ChangeTab true on the notification it posts, unlike the other reloads.
    reloadDataWithPostNotiChangeTab(true, true);
    updateBtnDownlaodOrUpdate();
    if (m_searchBar)
        m_searchBar->resignFirstResponder();
}

void LibraryDetailController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    manager()->removeFromCallBackList(this);
}

// Refreshes every text the controller sets itself. The grid is reloaded without notifying the
// catalog.
void LibraryDetailController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    if (m_searchBar)
        m_searchBar->setPlaceholder(text("LIBRARYSEARCHHOLD"));
    if (m_filterController)
        m_filterController->updateLanguage();
    if (m_orderController)
        m_orderController->updateLanguage();
    reloadDataWithPostNotiChangeTab(false, false);
}

// Drops the head-bar and grid objects. viewDidLoad builds them again.
void LibraryDetailController::viewDidUnload()
{
    BaseViewController::viewDidUnload();
    m_productShowView.reset();
    m_searchBar.reset();
    m_btnDownloadAll.reset();
    m_filterController.reset();
    m_orderController.reset();
    m_tapGesture.reset();
}

// ------------------------------------------------------- the displayed list

void LibraryDetailController::reloadDataWithPostNotiChangeTab(bool post, bool changeTab)
{
    auto self = protect<LibraryDetailController>();
    // IDs of files with a pending update. isInFilesIDS, and so fileCanBeUpdated, read this list,
    // so it is refreshed before every rebuild.
    m_libFilesArrayIDS = DataAccessManager::sharedDataModel()->getAllLibFileUpdateIDs();
    filterAndSortArray();
    if (m_productShowView)
        m_productShowView->reloadData();
    // The catalog controller gets a reload notice with the ChangeTab flag in its user info and
    // this controller as sender.
    if (post) {
        Value info = Value::dictionary();
        info.set("ChangeTab", Value(changeTab));
        NSNotificationCenter::defaultCenter().postNotificationName(
            kReloadLibraryCatalogNotification, Value(), info, self);
    }
}

bool LibraryDetailController::isFavorite(const corvelle_library_files_Entity& file) const
{
    // A file counts as marked exactly when a favourite record with its file id exists.
    return DataAccessManager::sharedDataModel()->getLibraryFavoriteByFavoriteId(file.file_id) != nullptr;
}

bool LibraryDetailController::isInFilesIDS(const corvelle_library_files_Entity& file) const
{
    return contains(m_libFilesArrayIDS, file.file_id);
}

void LibraryDetailController::filterAndSortArray()
{
    auto data = DataAccessManager::sharedDataModel();
    if (!m_isSearching) {
        switch (m_sortType) {
        case 1:
            m_searchResultArray = data->getAllLibFilesOrderByDate();
            break;
        case 2:
            m_searchResultArray = data->getAllLibFilesOrderByType();
            break;
        default:
            m_searchResultArray = data->getAllLibFiles();
            break;
        }
    }
    // Each file's favourite mark is read once per rebuild.
    std::unordered_map<int, bool> favourites;
    // Looks the mark up once and caches it, since both the grouping and the "marked" filter ask
    // for it.
    auto favourite = [&](const corvelle_library_files_Entity& f) {
        auto found = favourites.find(f.file_id);
        if (found == favourites.end())
            found = favourites.emplace(f.file_id, isFavorite(f)).first;
        return found->second;
    };
    if (m_sortType == 0) {
        // Favourites, then new files, then pending updates, then the rest; each group keeps its order.
        FileList groups[4];
        for (const auto& f : m_searchResultArray) {
            if (!f)
                continue;
            // A file that is neither marked nor new but has a pending update lands in group 2. A
            // marked file goes to group 0 even if it is also new.
            const int group = favourite(*f) ? 0 : f->isNew != 0 ? 1 : isInFilesIDS(*f) ? 2 : 3;
            groups[group].push_back(f);
        }
        m_searchResultArray.clear();
        for (auto& g : groups)
            m_searchResultArray.insert(m_searchResultArray.end(), g.begin(), g.end());
    }
    // m_searchResultArray keeps the grouped, unfiltered list. A later search-mode rebuild, such as
    // after searchBarTextDidBeginEditing, starts again from it.
    m_libfilesArray = m_searchResultArray;
    auto m = manager();
    // Tab 1 keeps only files that are on the device, downloading or paused.
    if (m_libraryTab == 1) {
        std::erase_if(m_libfilesArray, [&](const FileRef& f) {
            return !(m->isExists(f->file_id) || m->isInDownloadList(f->file_name) || m->isInPauseList(f->file_name));
        });
    }
    // Snapshot taken before the category narrowing, so this list still spans every category.
    m_catalogDisplayFileArray = m_libfilesArray;
    if (m_selectedCategory != -1)
        std::erase_if(
            m_libfilesArray, [&](const FileRef& f) { return !fileIsInCategoryCategoryID(*f, m_selectedCategory); });
    // Only one menu filter applies. "New" wins over "marked", which wins over hiding downloaded
    // files; the menu sets at most one of the three anyway.
    auto filter = [&](FileList& list) {
        if (m_showOnlyNewFiles)
            std::erase_if(list, [](const FileRef& f) { return f->isNew == 0; });
        else if (m_showOnlyMarkedFiles)
            std::erase_if(list, [&](const FileRef& f) { return !favourite(*f); });
        else if (!m_showCollectionInLibrary)
            std::erase_if(list, [&](const FileRef& f) { return m->isExists(f->file_id); });
    };
    filter(m_libfilesArray);
    filter(m_catalogDisplayFileArray);
}

bool LibraryDetailController::fileIsInCategoryCategoryID(
    const corvelle_library_files_Entity& file, int categoryId) const
{
    // Walks up the parent chain from the file's own category. Example: the file is in category 7,
    // 7's parent is 4 and 4's parent is 0. Asking for 4 returns true; asking for 9 stops at 0 and
    // returns false.
    if (file.category == categoryId)
        return true;
    auto data = DataAccessManager::sharedDataModel();
    // The server's parent links may form a loop; each category is visited once.
    std::set<int> visited { file.category };
    int current = file.category;
    while (true) {
        const int parent = data->getLibParentCategoryIDByCategoryID(current);
        // A parent of 0 ends the chain. A parent already seen means a loop, which also ends the
        // walk with false.
        if (parent == 0 || !visited.insert(parent).second)
            return false;
        if (parent == categoryId)
            return true;
        current = parent;
    }
}

// ------------------------------------------------------------------ grid

NSUInteger LibraryDetailController::numberOfItemsInGridView(GridView&) { return m_libfilesArray.size(); }

std::optional<CGSize> LibraryDetailController::portraitGridCellSizeForGridView(GridView&)
{
    // Every cover cell has the same fixed size.
    return CGSizeMake(200, 300);
}

std::shared_ptr<GridViewCell> LibraryDetailController::gridViewCellForItemAtIndex(GridView& gridView, NSUInteger index)
{
    auto cell = LibraryCoverFilling::coverCell(gridView);
    // An index past the list, possible if the grid asks during a rebuild, gets an empty cell
    // rather than a read out of range.
    if (index >= m_libfilesArray.size())
        return cell;
    const FileRef& f = m_libfilesArray[index];
    auto m = manager();
    // The cover shows whether the file can be updated and whether it is on the device. The
    // transfer area shows download state from the model.
    LibraryCoverFilling::showFile(*cell, f, fileCanBeUpdated(*f), m->isExists(f->file_id));
    LibraryCoverFilling::showTransfer(*cell, *m, *f, m->isInDownloadList(f->file_name));
    // Delete buttons and shaking follow edit mode, which only a long press on tab 1 turns on.
    cell->deleteButton()->setHidden(!m_isEditing);
    cell->setShaking(m_showCellShaking);
    cell->markImageView()->setImage(isFavorite(*f) ? UIImage::imageNamed("btn-favAdded") : nullptr);
    // The cell keeps its index and this delegate, so its taps come back to
    // didSelectedCellCellIndex and the other cell callbacks.
    cell->setDetailDelegate(std::static_pointer_cast<LibraryDetailCellDelegate>(protect<LibraryDetailController>()));
    cell->setCellIndex(static_cast<long>(index));
    return cell;
}

// ----------------------------------------------------------------- cells

void LibraryDetailController::didSelectedCellCellIndex(const FileRef& file, long cellIndex)
{
    // The checks run in a fixed order. A downloading file is paused, and a paused one resumes,
    // before the update question is considered. So a file whose new version is on its way is
    // paused, not asked about again. During tab-1 edit mode, taps on updatable or stored files do
    // nothing, leaving the delete buttons as the only action.
    if (!file)
        return;
    auto self = protect<LibraryDetailController>();
    auto m = manager();
    const bool editing = m_libraryTab == 1 && m_isEditing;
    if (m->isInDownloadList(file->file_name)) {
        pauseDownload(file);
        updateBtnDownlaodOrUpdate();
    } else if (m->isInPauseList(file->file_name)) {
        selectedFileToDownload(file);
        reloadDataWithPostNotiChangeTab(true, false);
        updateBtnDownlaodOrUpdate();
    } else if (fileCanBeUpdated(*file)) {
        if (!editing)
            selectFileToUpdateWithIndex(cellIndex);
    } else if (m->isExists(file->file_id)) {
        if (!editing)
            openOnDevice(file);
    } else {
        selectShowInfo(file);
    }
    // Deselects the tapped cell and redraws, so the new download or pause state shows at once.
    if (m_productShowView) {
        m_productShowView->deselectItemAtIndexAnimated(static_cast<NSUInteger>(cellIndex), false);
        m_productShowView->reloadData();
    }
}

void LibraryDetailController::openOnDevice(const FileRef& file)
{
    auto data = DataAccessManager::sharedDataModel();
    // Opening a stored file clears its "new" mark, so it leaves group 1 in the default sort and
    // the "new only" filter.
    if (file->isNew) {
        file->isNew = 0;
        // The mark only badges the file as new; unstored, the badge comes back, nothing more.
        (void)data->saveLibraryFileToDatabase(file);
    }
    selectDownloadedFileType(file->file_name, data->getFileTypeByFileName(file->file_name));
}

void LibraryDetailController::didSelectedInfoButton(const FileRef& file) { selectShowInfo(file); }

void LibraryDetailController::selectShowInfo(const FileRef& file)
{
    if (!file)
        return;
    auto self = protect<LibraryDetailController>();
    // The last flag is true on tab 1 or when the file is on the device.
    LibraryFileActions::presentDetails(*this, file, std::static_pointer_cast<FileDescripionDelegate>(self),
        m_libraryTab == 1 || manager()->isExists(file->file_id));
}

void LibraryDetailController::actionButtonPressed(const FileRef& file)
{
    if (!file)
        return;
    auto self = protect<LibraryDetailController>();
    // Not on the device means download it. Updatable means ask, using the file's position in
    // m_libfilesArray; a file not in that list gets no question. Anything else is opened.
    if (!manager()->isExists(file->file_id)) {
        selectedFileToDownload(file);
        reloadDataWithPostNotiChangeTab(true, false);
        updateBtnDownlaodOrUpdate();
    } else if (fileCanBeUpdated(*file)) {
        if (auto index = LibraryFileActions::indexOfFile(m_libfilesArray, file->file_id))
            selectFileToUpdateWithIndex(*index);
    } else {
        openOnDevice(file);
    }
}

void LibraryDetailController::descriptionViewDeleteButtonPressed(const FileRef& file)
{
    std::weak_ptr<LibraryDetailController> weak = protect<LibraryDetailController>();
    // Deletion runs half a second later under a selector name. The destructor's
    // cancelPreviousPerformRequests(this) can then drop it if the controller goes away first.
    PerformRequests::performAfterDelay(
        this, "didSelectedDeleteButton:",
        [weak, file] {
            if (auto s = weak.lock())
                s->didSelectedDeleteButton(file);
        },
        0.5);
}

void LibraryDetailController::markButtonPressed()
{
    // Favourites changed, so the grouping and the "marked" filter are redone.
    reloadDataWithPostNotiChangeTab(false, false);
    updateBtnDownlaodOrUpdate();
}

std::shared_ptr<UINavigationController> LibraryDetailController::rootNavigation()
{
    return std::dynamic_pointer_cast<UINavigationController>(LibraryFileViewers::rootViewControllerOf(*this));
}

void LibraryDetailController::selectDownloadedFileType(const std::optional<std::string>& fileName,
    const std::optional<std::string>& type, const std::optional<std::string>& title)
{
    auto self = protect<LibraryDetailController>();
    LibraryFileViewers::From from { *this, rootNavigation(), std::static_pointer_cast<PdfViewControllerDelegate>(self),
        std::static_pointer_cast<UIDocumentInteractionControllerDelegate>(self) };
    from.previewFirst = true;
    from.title = title;
    // A refusal comes back as a text key and is shown in a plain notification alert.
    if (auto refusal = m_viewers.open(from, fileName, type))
        showAlert(text("NOTIFICATION"), text(*refusal), { text("OK") }, kTagOK);
}

void LibraryDetailController::dismissReaderViewController(PdfViewController&)
{
    if (auto navigation = rootNavigation())
        navigation->popViewControllerAnimated(true);
}

void LibraryDetailController::documentInteractionControllerDidEndPreview(UIDocumentInteractionController&)
{
    // Lets the viewers drop the document controller once its preview has ended.
    m_viewers.dropDocumentController();
}

void LibraryDetailController::stopViewVideo(const NSNotification&) { m_viewers.closeVideo(); }

void LibraryDetailController::didSelectedDeleteButton(const FileRef& file)
{
    if (!file)
        return;
    auto self = protect<LibraryDetailController>();
    auto data = DataAccessManager::sharedDataModel();
    std::optional<std::string> name = file->file_name;
    std::optional<std::string> type = file->type;
    // For a file with a pending update, the device still holds the old version. The old name and
    // type are used for the path, and the update record is removed.
    if (fileCanBeUpdated(*file)) {
        if (auto update = data->getLibFileUpdateByFileID(file->file_id)) {
            name = update->oldFileName;
            type = update->oldFileType;
        }
        data->deleteFileUpdateWithFileID(file->file_id);
    }
    auto& files = NSFileManager::defaultManager();
    // A name from the server that could leave its folder is never made into a path.
    const std::string path = LibraryText::isSafeName(name)
        ? PublicFunction::filePathWithNameFiletype(*name, LibraryText::typeCodeOf(type))
        : std::string();
    // A stored copy is deleted along with its favourite record. With no copy on disk, the file is
    // taken as still transferring and its download is cancelled by its current name.
    if (!path.empty() && files.fileExistsAtPath(path)) {
        files.removeItemAtPath(path);
        if (isFavorite(*file))
            data->deleteLibraryFavoriteByFavoriteId(file->file_id);
    } else {
        manager()->cancelDownloadFile(file->file_name);
    }
    // Either way the model no longer counts the file as on the device.
    manager()->removeExistsFiles(file->file_id);
    reloadDataWithPostNotiChangeTab(true, false);
    updateBtnDownlaodOrUpdate();
}

// ------------------------------------------------------------- edit mode

void LibraryDetailController::didCellLongPressed()
{
    // Edit mode exists only on tab 1, and a second long press while editing does nothing.
    if (m_libraryTab != 1 || m_isEditing)
        return;
    auto self = protect<LibraryDetailController>();
    auto window = view()->window();
    if (!window)
        return;
    std::weak_ptr<LibraryDetailController> weak = self;
    // The tap recognizer goes on the window, so a tap anywhere outside the cells ends edit mode.
    // Not cancelling touches lets those taps still reach the views under them.
    m_tapGesture = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& r) {
        if (auto s = weak.lock())
            s->handleSingleTap(r);
    });
    m_tapGesture->setCancelsTouchesInView(false);
    m_tapGesture->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(self));
    window->addGestureRecognizer(m_tapGesture);
    m_isEditing = true;
    m_showCellShaking = true;
    reloadDataWithPostNotiChangeTab(false, false);
    // Visible cells lose their background colour at once; the others get it as they are built.
    for (const auto& cell : m_productShowView->visibleCells()) {
        if (auto background = cell->backgroundView())
            background->setBackgroundColor(UIColor::clearColor());
    }
}

bool LibraryDetailController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch& touch)
{
    // Touches inside any visible cell are refused. A tap on a cell or its delete button therefore
    // does not end edit mode.
    if (!m_productShowView)
        return true;
    for (const auto& cell : m_productShowView->visibleCells()) {
        const CGPoint p = touch.locationInView(cell);
        if (CGRectContainsPoint(cell->bounds(), p))
            return false;
    }
    return true;
}

void LibraryDetailController::handleSingleTap(UIGestureRecognizer& recognizer)
{
    // Acts only once the tap is recognized, and only on tab 1, where edit mode lives.
    if (m_libraryTab != 1 || recognizer.state() != UIGestureRecognizerStateRecognized)
        return;
    auto self = protect<LibraryDetailController>();
    m_isEditing = false;
    m_showCellShaking = false;
    if (m_productShowView)
        m_productShowView->reloadData();
    if (m_tapGesture) {
        if (auto v = m_tapGesture->view())
            v->removeGestureRecognizer(m_tapGesture);
        // The recognizer is removed and released, so the next long press adds a fresh one.
        m_tapGesture.reset();
    }
}

void LibraryDetailController::willEnterBackground()
{
    // While editing, shaking stops in the background and starts again in the foreground. Edit mode
    // itself stays on.
    if (!m_isEditing)
        return;
    m_showCellShaking = false;
    if (m_productShowView)
        m_productShowView->reloadData();
}

void LibraryDetailController::willEnterForeground()
{
    if (!m_isEditing)
        return;
    m_showCellShaking = true;
    if (m_productShowView)
        m_productShowView->reloadData();
}

void LibraryDetailController::panMove(UIGestureRecognizer& recognizer)
{
    auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
    if (!pan)
        return;
    const auto state = recognizer.state();
    // Translation is added up while the sum stays strictly between −100 and 100. Once it leaves
    // that range, the next event of any state acts on it. Example: a sum of 130 shows the panel
    // and −130 hides it. A gesture that ends inside the range, or exactly at ±100, only resets the
    // sum.
    if ((state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged) && m_panDistance > -100
        && m_panDistance < 100) {
        m_panDistance += static_cast<float>(pan->translationInView(view().get()).x);
        return;
    }
    if (m_panDistance > 100) {
        m_masterHide = false;
        NSNotificationCenter::defaultCenter().postNotificationName(kShowLibraryMasterViewNotification);
    } else if (m_panDistance < -100) {
        m_masterHide = true;
        NSNotificationCenter::defaultCenter().postNotificationName(kHideLibraryMasterViewNotification);
    }
    m_panDistance = 0;
}

// ----------------------------------------------------- menus and search

void LibraryDetailController::orderingDidSelectedSelectedIndex(OrderingController& controller, unsigned selectedIndex)
{
    auto self = protect<LibraryDetailController>();
    // Menu choices past the fourth entry leave the sort type as it was.
    if (&controller == m_orderController.get()) {
        if (selectedIndex < 4)
            m_sortType = kSortTypeOfEntry[selectedIndex];
        // A running search is run again so its database order follows the new sort type.
        if (m_isSearching && m_searchBar)
            searchBarTextDidChange(*m_searchBar, m_searchBar->text());
        reloadDataWithPostNotiChangeTab(false, false);
        return;
    }
    if (&controller == m_filterController.get()) {
        // Index 0 ("show all") clears both "only" flags and shows stored files again.
        m_showOnlyNewFiles = selectedIndex == 1;
        m_showOnlyMarkedFiles = selectedIndex == 2;
        m_showCollectionInLibrary = selectedIndex != 3;
        reloadDataWithPostNotiChangeTab(true, false);
        updateBtnDownlaodOrUpdate();
    }
}

void LibraryDetailController::searchBarTextDidChange(UISearchBar&, const std::string& searchText)
{
    auto self = protect<LibraryDetailController>();
    // Empty text leaves search mode and drops the category choice. The query still runs, but
    // filterAndSortArray then reloads from the database because m_isSearching is false.
    if (searchText.empty()) {
        m_isSearching = false;
        m_selectedRow = 0;
        m_selectedCategory = -1;
    } else {
        m_isSearching = true;
    }
    // Sort types 0 and 3 both search in title order. Type 0 results are then still grouped by
    // filterAndSortArray.
    const char* order = m_sortType == 2 ? "type desc" : m_sortType == 1 ? "date desc" : "title";
    m_searchResultArray
        = DataAccessManager::sharedDataModel()->getLibFilesBysearchNameOrderBy(searchText, std::string(order));
    reloadDataWithPostNotiChangeTab(true, false);
    updateBtnDownlaodOrUpdate();
}

void LibraryDetailController::searchBarTextDidBeginEditing(UISearchBar& searchBar)
{
    // With text already present nothing changes. With none, search mode starts on the last built
    // list, with the category narrowing removed.
    if (!searchBar.text().empty())
        return;
    auto self = protect<LibraryDetailController>();
    m_isSearching = true;
    m_selectedCategory = -1;
    m_selectedRow = 0;
    reloadDataWithPostNotiChangeTab(true, false);
    updateBtnDownlaodOrUpdate();
}

void LibraryDetailController::displayCatalog(const NSNotification& notification)
{
    // Only the category tree posts this, with itself as the sender.
    if (!notification.sender)
        return;
    auto tree = std::static_pointer_cast<LibraryCatalogController>(notification.sender);
    if (tree->tabIndex() != m_libraryTab)
        return;
    auto self = protect<LibraryDetailController>();
    m_selectedRow = static_cast<int>(tree->m_selectRow());
    m_selectedCategory = static_cast<int>(tree->clickIndex());
    reloadDataWithPostNotiChangeTab(true, false);
    updateBtnDownlaodOrUpdate();
}

// ------------------------------------------------------------- downloads

bool LibraryDetailController::fileCanBeDownloaded(const corvelle_library_files_Entity& file) const
{
    auto m = manager();
    // Downloadable means neither on the device nor downloading, or else paused, so paused files
    // are resumed by download-all.
    return (!m->isExists(file.file_id) && !m->isInDownloadList(file.file_name)) || m->isInPauseList(file.file_name);
}

bool LibraryDetailController::fileCanBeUpdated(const corvelle_library_files_Entity& file) const
{
    // Only a file on the device with a pending update record can be updated.
    return isInFilesIDS(file) && manager()->isExists(file.file_id);
}

double LibraryDetailController::getFileSize(const corvelle_library_files_Entity& file)
{
    // The size is the part between the first and second '/' of infoShow, with " M" removed.
    // Example: "x/12.5 M/y" gives "12.5 M", then "12.5", then 12.5. With no '/' the size is 0.
    const std::string info = file.infoShow();
    const auto slash = info.find('/');
    if (slash == std::string::npos)
        return 0;
    std::string size = info.substr(slash + 1);
    size = size.substr(0, size.find('/'));
    if (auto m = size.find(" M"); m != std::string::npos)
        size.erase(m, 2);
    return NSString::doubleValue(size);
}

int LibraryDetailController::getNumberOfAllFilesToDownload() const
{
    // Counts over the displayed list only, so menu, search and category filters limit what
    // download-all and update-all cover.
    return static_cast<int>(std::count_if(
        m_libfilesArray.begin(), m_libfilesArray.end(), [&](const FileRef& f) { return fileCanBeDownloaded(*f); }));
}

int LibraryDetailController::getNumberOfAllFilesToUpdate() const
{
    return static_cast<int>(std::count_if(
        m_libfilesArray.begin(), m_libfilesArray.end(), [&](const FileRef& f) { return fileCanBeUpdated(*f); }));
}

double LibraryDetailController::sizeOfFiles(
    bool (LibraryDetailController::*counts)(const corvelle_library_files_Entity&) const) const
{
    double total = 0;
    for (const auto& f : m_libfilesArray) {
        // Sums getFileSize over the files the given test accepts. Example: two files of 0.3 and
        // 0.2 give 0.5, reported as 1.0.
        if ((this->*counts)(*f))
            total += getFileSize(*f);
    }
    // The question never names less than one megabyte.
    return std::max(total, 1.0);
}

double LibraryDetailController::getSizeOfAllFilesToDownload() const
{
    return sizeOfFiles(&LibraryDetailController::fileCanBeDownloaded);
}

double LibraryDetailController::getSizeOfAllFilesToUpdate() const
{
    return sizeOfFiles(&LibraryDetailController::fileCanBeUpdated);
}

bool LibraryDetailController::noDownloadingFile() const { return manager()->downloadFileNameArray().empty(); }

bool LibraryDetailController::noPausedDownloadingFile() const { return manager()->pauseFileArray().empty(); }

std::shared_ptr<UIAlertView> LibraryDetailController::showAlert(
    const std::string& title, const std::string& message, const std::vector<std::string>& buttons, long tag)
{
    // The first button becomes the alert's cancel button, at index 0, and the rest follow in
    // order. The list must not be empty.
    std::vector<std::string> others(buttons.begin() + 1, buttons.end());
    auto alert = std::make_shared<UIAlertView>(title, message,
        std::static_pointer_cast<UIAlertViewDelegate>(protect<LibraryDetailController>()), buttons.front(), others);
    alert->setTag(tag);
    alert->show();
    // Keeps the cancel-downloads prompt so updateBtnDownloadAll can take it away once nothing is
    // left to cancel.
    if (tag == kTagCancelDownloads) {
        m_alertCancel = alert;
        m_alertCancelIsShow = true;
    }
    return alert;
}

void LibraryDetailController::sendDownload(const FileRef& file, const std::optional<std::string>& type)
{
    LibraryFileActions::requestDownload(
        *file, type, std::static_pointer_cast<NetworkRecDelegate>(protect<LibraryDetailController>()));
}

void LibraryDetailController::selectedFileToDownload(const FileRef& file)
{
    if (!file)
        return;
    auto session = LoginMode::sharedInstance();
    // Offline sessions cannot download; they only get a notification alert.
    if (session->loginType() == LoginMode::kLoginTypeOffline) {
        showAlert(text("NOTIFICATION"), text("999"), { text("OK") }, kTagOK);
        return;
    }
    if (session->isNotWifi()) {
        // The file waits here for the mobile-data answer handled under kTagWifiSingle. Only one
        // file is held at a time.
        m_downloadFile = file;
        auto question
            = showAlert(text("NOTIFICATION"), text("WIFIALERT"), { text("OK"), text("CANCEL") }, kTagWifiSingle);
        // OK (use mobile data) sits where a cancel would: Return takes it, Escape declines.
        question->setDefaultButtonIndex(0);
        question->setEscapeButtonIndex(1);
        return;
    }
    // The type is looked up by file name instead of being taken from the entity.
    sendDownload(file, DataAccessManager::sharedDataModel()->getFileTypeByFileName(file->file_name));
}

void LibraryDetailController::pauseDownload(const FileRef& file)
{
    if (file)
        manager()->pauseDownloadFile(file->file_name);
}

void LibraryDetailController::selectFileToUpdateWithIndex(long index)
{
    // The answer comes back through alertViewClickedButtonAtIndex, where LibraryFileActions
    // recognizes the question.
    LibraryFileActions::askToUpdate(
        std::static_pointer_cast<UIAlertViewDelegate>(protect<LibraryDetailController>()), index);
}

std::string LibraryDetailController::allFilesMessage(int count, double size) const
{
    // The singular text takes only the size; the plural one takes the count, then the size.
    if (count == 1)
        return stringWithFormat(text("SINGLEFILENUMBERANDSIZE"), size);
    return stringWithFormat(text("FILENUMBERANDSIZE"), count, size);
}

void LibraryDetailController::downloadAll()
{
    auto self = protect<LibraryDetailController>();
    // Tab 1 asks about updates. During a download-all, a press asks whether to cancel. Otherwise
    // it asks about downloading. In each question the action is button 1 and cancel is button 0.
    if (m_libraryTab == 1) {
        showAlert(text("UPDATEALLFILES"), allFilesMessage(getNumberOfAllFilesToUpdate(), getSizeOfAllFilesToUpdate()),
            { text("CANCEL"), text("UPDATE") }, kTagUpdateAll);
        return;
    }
    if (m_isBtnCancel) {
        showAlert(text("CANCELDOWNLOADS"), std::string(), { text("STR_NO"), text("STR_YES") }, kTagCancelDownloads);
        return;
    }
    showAlert(text("DOWNLOADALLFILES"), allFilesMessage(getNumberOfAllFilesToDownload(), getSizeOfAllFilesToDownload()),
        { text("CANCEL"), text("DOWNLOAD") }, kTagDownloadAll);
}

void LibraryDetailController::downloadAllFiles()
{
    auto session = LoginMode::sharedInstance();
    if (session->loginType() == LoginMode::kLoginTypeOffline) {
        showAlert(text("NOTIFICATION"), text("999"), { text("OK") }, kTagOK);
        return;
    }
    // On mobile data the run waits for the kTagWifiAll answer, which enters the cancel state and
    // starts the downloads itself.
    if (session->isNotWifi()) {
        auto question = showAlert(text("NOTIFICATION"), text("WIFIALERT"), { text("OK"), text("CANCEL") }, kTagWifiAll);
        // OK (use mobile data) sits where a cancel would: Return takes it, Escape declines.
        question->setDefaultButtonIndex(0);
        question->setEscapeButtonIndex(1);
        return;
    }
    // The cancel state is set before sending, so failures that come back already fall under the
    // one-alert rule in ReciveHttpRespondInfo.
    setBtnStatusToCancel(true);
    startDownloadAll();
}

void LibraryDetailController::startDownloadAll()
{
    auto self = protect<LibraryDetailController>();
    // Works on a copy, so a rebuild of m_libfilesArray during the sends leaves the loop's list
    // intact.
    const FileList files = m_libfilesArray;
    for (const auto& f : files) {
        if (fileCanBeDownloaded(*f))
            sendDownload(f, f->type);
    }
    reloadDataWithPostNotiChangeTab(true, false);
}

void LibraryDetailController::updateAllFiles()
{
    auto self = protect<LibraryDetailController>();
    // Each file goes through selectedFileToDownload, so the offline and mobile-data checks run per
    // file.
    const FileList files = m_libfilesArray;
    for (const auto& f : files) {
        // A file whose new version is already on its way is not asked for twice.
        if (fileCanBeUpdated(*f) && !manager()->isInDownloadList(f->file_name))
            selectedFileToDownload(f);
    }
    reloadDataWithPostNotiChangeTab(true, false);
    if (m_btnDownloadAll)
        m_btnDownloadAll->setHidden(true);
}

void LibraryDetailController::cancelAllDownloads()
{
    auto self = protect<LibraryDetailController>();
    const FileList files = m_libfilesArray;
    // Files that can be updated are left alone; only the other displayed files have their
    // downloads cancelled.
    for (const auto& f : files) {
        if (!fileCanBeUpdated(*f))
            manager()->cancelDownloadFile(f->file_name);
    }
    setBtnStatusToCancel(false);
    reloadDataWithPostNotiChangeTab(true, false);
}

void LibraryDetailController::setBtnStatusToCancel(bool cancel)
{
    m_isBtnCancel = cancel;
    if (!m_btnDownloadAll)
        return;
    // The cancel icon wins; otherwise the icon matches the tab, as in viewDidLoad.
    const char* image = cancel ? "icon_cancel.png" : m_libraryTab == 1 ? "icon_update.png" : "icon_download.png";
    m_btnDownloadAll->setImageForState(UIImage::imageNamed(image), UIControlStateNormal);
}

void LibraryDetailController::updateBtnDownlaodOrUpdate()
{
    if (m_libraryTab == 1)
        updateBtnUpdateAll();
    else
        updateBtnDownloadAll();
}

void LibraryDetailController::updateBtnDownloadAll()
{
    // Hidden while a category is chosen. Download-all covers only the unnarrowed list.
    if (!m_btnDownloadAll)
        return;
    if (m_selectedCategory != -1) {
        m_btnDownloadAll->setHidden(true);
        return;
    }
    // When nothing is downloading or paused, a running download-all is over. The cancel state
    // ends, the error-alert guard resets, and any open cancel prompt is closed. Its delegate is
    // cleared first so the dismissal does not call alertViewClickedButtonAtIndex.
    if (noDownloadingFile() && noPausedDownloadingFile() && m_isBtnCancel) {
        setBtnStatusToCancel(false);
        m_alreadyShowDownloadError = false;
        if (m_alertCancel && m_alertCancelIsShow) {
            auto prompt = m_alertCancel;
            // Taken away without an answer.
            prompt->setDelegate({});
            prompt->dismissWithClickedButtonIndexAnimated(0, true);
        }
        m_alertCancel.reset();
        m_alertCancelIsShow = false;
    }
    // During a run the button stays visible as the cancel button even if nothing is downloadable.
    if (m_isBtnCancel) {
        m_btnDownloadAll->setHidden(false);
        return;
    }
    // Otherwise it shows only when some displayed file can still be downloaded.
    const bool any = std::any_of(
        m_libfilesArray.begin(), m_libfilesArray.end(), [&](const FileRef& f) { return fileCanBeDownloaded(*f); });
    m_btnDownloadAll->setHidden(!any);
}

void LibraryDetailController::updateBtnUpdateAll()
{
    if (!m_btnDownloadAll)
        return;
    // Hidden first, so a chosen category leaves it hidden.
    m_btnDownloadAll->setHidden(true);
    if (m_selectedCategory != -1)
        return;
    const bool any = std::any_of(
        m_libfilesArray.begin(), m_libfilesArray.end(), [&](const FileRef& f) { return fileCanBeUpdated(*f); });
    m_btnDownloadAll->setHidden(!any);
}

void LibraryDetailController::alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex)
{
    auto self = protect<LibraryDetailController>();
    // Update questions from LibraryFileActions carry their own answers and are handled before the
    // tag switch. "fetch" downloads the new version. "onDevice" opens the old stored copy under
    // the file's title.
    if (LibraryFileActions::isUpdateQuestion(alertView)) {
        const auto answer = LibraryFileActions::updateAnswer(alertView, buttonIndex, m_libfilesArray);
        if (answer && answer->fetch) {
            // The pending-update record stays until the new version has arrived,
            // so a failed update leaves the old copy reachable.
            selectedFileToDownload(answer->file);
            reloadDataWithPostNotiChangeTab(true, false);
            updateBtnDownlaodOrUpdate();
        } else if (answer && answer->onDevice) {
            // The old version's name is no longer the library's: its title comes from the file.
            selectDownloadedFileType(answer->onDevice->oldFileName, answer->onDevice->oldFileType, answer->file->title);
        }
        return;
    }
    switch (alertView.tag()) {
    case kTagOK:
        NSLog("failed");
        break;
    case kTagDownloadAll:
        // Button 1 is the action button in the download-all and update-all questions.
        if (buttonIndex == 1)
            downloadAllFiles();
        break;
    case kTagUpdateAll:
        if (buttonIndex == 1)
            updateAllFiles();
        break;
    case kTagWifiSingle:
        // On the mobile-data questions, button 0 is OK, meaning go ahead anyway.
        if (buttonIndex == 0 && m_downloadFile)
            sendDownload(
                m_downloadFile, DataAccessManager::sharedDataModel()->getFileTypeByFileName(m_downloadFile->file_name));
        break;
    case kTagWifiAll:
        if (buttonIndex == 0) {
            setBtnStatusToCancel(true);
            startDownloadAll();
        }
        break;
    case kTagCancelDownloads:
        // The prompt is answered, so it is forgotten before any cancelling; updateBtnDownloadAll
        // then has nothing to dismiss.
        m_alertCancel.reset();
        m_alertCancelIsShow = false;
        if (buttonIndex == 1)
            cancelAllDownloads();
        break;
    default:
        break;
    }
}

// --------------------------------------------------------------- replies

void LibraryDetailController::ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply)
{
    if (!reply)
        return;
    auto self = protect<LibraryDetailController>();
    // Download results refresh the grid. The login reply leads to a file-table sync, and the sync
    // replies drive the SyncModel downloading flag.
    switch (reply->cmdCode) {
    case CommandCode::Download: {
        auto download = std::dynamic_pointer_cast<DownloadRst>(reply);
        const std::string name = download && download->fileName ? *download->fileName : std::string();
        NSLog("the download file is %@", name);
        if (isSuccess(*reply)) {
            downloadFileFinish(name);
            return;
        }
        // During a download-all only the first failure is shown. Example: three files fail; the
        // first shows an alert and sets the flag, and the other two are silent until
        // updateBtnDownloadAll ends the run and clears it.
        if (!(m_isBtnCancel && m_alreadyShowDownloadError)) {
            if (m_isBtnCancel)
                m_alreadyShowDownloadError = true;
            showAlert(text("NOTIFICATION"), reply->message.value_or(std::string()), { text("OK") }, kTagOK);
        }
        reloadDataWithPostNotiChangeTab(true, false);
        updateBtnDownlaodOrUpdate();
        break;
    }
    case CommandCode::DownloadFinish:
        if (isSuccess(*reply))
            NSLog("request download finish success!");
        break;
    case CommandCode::Login:
        if (LoginMode::sharedInstance()->applyReloginReply(*reply))
            requestSyncFileTable();
        break;
    case CommandCode::SyncFileTable:
        getFileSyncTablesFinished(reply);
        break;
    case CommandCode::SyncDataFinish:
        SyncModel::sharedInstance()->setIsDownloading(false);
        break;
    default:
        break;
    }
}

void LibraryDetailController::downloadFileFinish(const std::string&)
{
    reloadDataWithPostNotiChangeTab(true, false);
    updateBtnDownlaodOrUpdate();
}

void LibraryDetailController::ReciveDownloadPercent(const std::shared_ptr<DownLoadRequestInfo>& info)
{
    if (!info)
        return;
    NSLog("the filename is %@,the percent is %f", info->fileName.value_or(std::string()), info->downloadPercent);
    // Progress goes straight to the matching cover in the displayed list.
    dataDownloadAtPercent(*info);
}

void LibraryDetailController::dataDownloadAtPercent(const DownLoadRequestInfo& info)
{
    if (m_productShowView)
        LibraryCoverFilling::showPercent(*m_productShowView, m_libfilesArray, info);
}

// -------------------------------------------------- the file-table refresh

void LibraryDetailController::checkFileStatus()
{
    // Online sessions sync at once. Other logged-in types log in again first, and the Login reply
    // starts the sync. With no login type, nothing is requested.
    const int type = LoginMode::sharedInstance()->loginType();
    if (type == LoginMode::kLoginTypeOnline)
        requestSyncFileTable();
    else if (type != LoginMode::kLoginTypeNone)
        requestLogin();
}

void LibraryDetailController::requestLogin()
{
    auto session = LoginMode::sharedInstance();
    auto message = std::make_shared<RequestLogin>();
    // Credentials are copied only if the session still has them; otherwise the request goes out
    // with empty fields.
    if (auto info = session->loginInfo()) {
        message->userName = info->accountId;
        message->passWord = info->passWord;
        message->clientID = info->clientId;
        message->deviceID = info->deviceId;
    }
    message->setReceiveDelegete(std::static_pointer_cast<NetworkRecDelegate>(protect<LibraryDetailController>()));
    NetworkModel::sharedInstance()->sendRequest(message);
}

void LibraryDetailController::requestSyncFileTable()
{
    auto sync = SyncModel::sharedInstance();
    // The shared downloading flag allows one sync at a time. It is cleared by
    // getFileSyncTablesFinished or by the SyncDataFinish reply.
    if (sync->isDownloading())
        return;
    auto message = std::make_shared<RequestSyncFileTable>();
    // "false" asks for a partial table rather than the full one.
    message->isFull = "false";
    message->setReceiveDelegete(std::static_pointer_cast<NetworkRecDelegate>(protect<LibraryDetailController>()));
    const int tag = NetworkModel::sharedInstance()->sendRequest(message);
    NSLog("the rst is %d", tag);
    sync->setIsDownloading(true);
}

void LibraryDetailController::getFileSyncTablesFinished(const std::shared_ptr<NetBaseRst>& reply)
{
    auto data = DataAccessManager::sharedDataModel();
    // The old entries are taken before the new tables are saved. Without this snapshot, the old
    // names of renamed files would be lost.
    std::map<int, FileRef> noted;
    for (const auto& f : data->getAllLibFiles())
        noted[f->file_id] = f;
    auto sync = SyncModel::sharedInstance();
    // Cleared before the success check, so a failed reply does not block later syncs.
    sync->setIsDownloading(false);
    auto tables = std::dynamic_pointer_cast<SyncFileTableRst>(reply);
    if (!tables || !isSuccess(*tables))
        return;
    if (!data->saveToDatabaseLibraryFiles(listOf(tables->libFileTable)))
        NSLog("Error on Icon sync!");
    if (!data->saveToDatabaseLibraryCategory(listOf(tables->libCategoryTable)))
        NSLog("Error on libraryCategory sync!");
    for (const std::string& idText : tables->libFileUpdateTable) {
        const int id = NSString::intValue(idText);
        auto now = data->getFilesByFileId(id);
        auto before = noted.find(id);
        // Only files present before and after the sync and stored on the device need a record.
        // Example: file 12 was stored as a.pdf and is now b.pdf, so a.pdf and its type are
        // recorded. Delete and the update question can then still find the old copy.
        if (!now || before == noted.end() || !manager()->isExists(id))
            continue;
        // An old name that could leave its folder is never kept to be opened or deleted later.
        if (now->file_name == before->second->file_name || !LibraryText::isSafeName(before->second->file_name))
            continue;
        auto update = std::make_shared<corvelle_library_files_update_Entity>();
        update->fileID = id;
        update->oldFileName = before->second->file_name;
        update->oldFileType = before->second->type;
        if (!data->saveToDatabaseLibraryUpdate(update))
            NSLog("noting the renamed file %d failed", id);
    }
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    // In edit mode, listeners are told to add their delete buttons again for the new file list.
    if (app && app->EditStatus())
        NSNotificationCenter::defaultCenter().postNotificationName(kAddDeleteFileBtnNotification);
    // When anything arrived, the server is told the file tables were taken. The flag stays on
    // until that reply's SyncDataFinish clears it.
    if (!tables->libFileTable.empty() || !tables->libCategoryTable.empty()) {
        auto finish = std::make_shared<RequestSyncDataFinish>();
        finish->tableType = "file";
        finish->setReceiveDelegete(std::static_pointer_cast<NetworkRecDelegate>(protect<LibraryDetailController>()));
        const int tag = NetworkModel::sharedInstance()->sendRequest(finish);
        NSLog("the request is %d", tag);
        sync->setIsDownloading(true);
    } else {
        sync->setIsDownloading(false);
    }
}
