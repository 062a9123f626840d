/*
 * Fills a reusable book cell from a library file and keeps its download overlay current. coverCell
 * hands out a reused or new cell. showFile sets the book picture, ribbon, info button, title
 * width, cover and labels, and records the file on the cell. showTransfer shows or hides the
 * progress bar and overlay from the download flag and the model's pause list. showPercent pushes a
 * new percentage to the grid cell at each index whose file name matches the request.
 */
#include "Classes/Library/LibraryCoverFilling.h"

#include "Classes/Frame/Language.h"
#include "Classes/Library/LibraryDetailCell.h"
#include "Classes/Library/LibraryText.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Database/corvelle_library_files_Entity.h"
#include "Network/Protocol/RequestInfoBase.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIProgressView.h"

#include <string>

namespace LibraryCoverFilling {

// Reuses a queued cell when the grid has one under kCellIdentifier; otherwise it builds one 180 by
// 240, the size the title and button positions below assume.
std::shared_ptr<LibraryDetailCell> coverCell(GridView& grid)
{
    if (auto cell = std::dynamic_pointer_cast<LibraryDetailCell>(
            grid.dequeueReusableCellWithIdentifier(LibraryDetailCell::kCellIdentifier)))
        return cell;
    return LibraryDetailCell::initWithFrameReuseIdentifier(
        CGRectMake(0, 0, 180, 240), LibraryDetailCell::kCellIdentifier);
}

void showFile(LibraryDetailCell& cell, const FileRef& file, bool updatable, bool onDisk)
{
    // The width 105 keeps the title, which starts at x 20 and ends at 125, left of the info button
    // that setUpViews places at x 130 in a 180-wide cell. When the button is hidden, the title may
    // run to 160.
    CGFloat titleWidth = 105;
    if (updatable) {
        cell.backGroundImageView()->setImage(UIImage::imageNamed("book_i"));
        cell.setRibbon(2);
        cell.infoButton()->setHidden(false);
    } else if (onDisk) {
        cell.backGroundImageView()->setImage(UIImage::imageNamed("book_i"));
        cell.setRibbon(file->isNew ? 1 : 0);
        cell.infoButton()->setHidden(false);
    } else {
        cell.backGroundImageView()->setImage(UIImage::imageNamed("book"));
        cell.setRibbon(file->isNew ? 1 : 0);
        cell.infoButton()->setHidden(true);
        titleWidth = 140;
    }
    cell.titleLabel()->setFrame(CGRectMake(20, 170, titleWidth, 40));
    cell.loadFileImageAsyncWithNameTypeAnimation(file->cover_image, LibraryText::typeCodeOf(file->type), false);
    cell.formatLabel()->setText(LibraryText::formatOf(*file));
    // A missing title is set as an empty string, so a reused cell never keeps the previous file's
    // title.
    cell.titleLabel()->setText(file->title.value_or(std::string()));
    // The cell hands this file back to its delegate on taps and button presses.
    cell.setFile(file);
}

void showTransfer(
    LibraryDetailCell& cell, SaleslibraryModel& manager, const corvelle_library_files_Entity& file, bool downloading)
{
    // A file counts as paused only when it is not downloading and its name is in the model's pause
    // list. Downloading wins when both hold.
    const bool paused = !downloading && manager.isInPauseList(file.file_name);
    cell.progressView()->setHidden(!downloading && !paused);
    cell.pauseView()->setHidden(!downloading && !paused);
    if (!downloading && !paused)
        return;
    // The percentage is read from the model by file name. showPercent later overwrites it as each
    // request update arrives.
    cell.progressView()->setProgress(manager.getDownloadPercentage(file.file_name));
    cell.pauseView()->setImage(UIImage::imageNamed(downloading ? "book_download" : "book_paused"));
    cell.downloadingLabel()->setText(text(downloading ? "DOWNLOADING" : "PAUSED"));
    // The white caption stands on a strip of the overlay's own colour, darkened:
    // on the pale veil it could not be read, and the strip keeps the format
    // beneath from showing through beside it.
    cell.downloadingLabel()->setBackgroundColor(downloading
            ? UIColor::colorWithRedGreenBlueAlpha(20 / 255.0, 66 / 255.0, 38 / 255.0, 1)
            : UIColor::colorWithRedGreenBlueAlpha(70 / 255.0, 54 / 255.0, 6 / 255.0, 1));
}

void showPercent(GridView& grid, const std::vector<FileRef>& shown, const DownLoadRequestInfo& info)
{
    // A request without a file name matches no cell.
    if (!info.fileName)
        return;
    // Every index is checked rather than stopping at the first match, so each shown entry with
    // this name is updated. An index whose grid cell is not a LibraryDetailCell is skipped.
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->file_name != info.fileName)
            continue;
        if (auto cell = std::dynamic_pointer_cast<LibraryDetailCell>(grid.cellForItemAtIndex(i)))
            cell->progressView()->setProgress(info.downloadPercent);
    }
}

}  // namespace LibraryCoverFilling
