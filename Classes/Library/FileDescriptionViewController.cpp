/*
 * Shows the detail sheet for one library file. The sheet builds its own controls in code, fills
 * them from `m_fileEntity` when the view loads, and marks the file as a favourite in the database.
 * Once the sheet appears, a tap recognizer is placed on its window so that a tap outside the sheet
 * dismisses it. The recognizer is removed again on dismissal, unload or destruction. The action
 * and delete buttons dismiss the sheet and hand the file to the delegate; the favourite button
 * changes the database itself and then notifies the delegate. Controls and recognizer capture only
 * weak references, so none of them keeps the sheet alive.
 */
#include "Classes/Library/FileDescriptionViewController.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Library/LibraryText.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>

// The name is ignored; the sheet's layout always comes from `buildInterface`.
std::shared_ptr<FileDescriptionViewController> FileDescriptionViewController::initWithNibNameBundle(const std::string&)
{
    return std::make_shared<FileDescriptionViewController>();
}

// The delete button is made here, unlike the other controls, which exist only once
// `buildInterface` runs.
FileDescriptionViewController::FileDescriptionViewController()
    : m_delButton(UIButton::buttonWithType(UIButtonTypeCustom))
{
}

// The window holds the recognizer, whose closure holds only a weak reference, so it is removed
// here rather than left behind on the window.
FileDescriptionViewController::~FileDescriptionViewController()
{
    if (auto window = m_tapWindow.lock(); window && m_tapGesture)
        window->removeGestureRecognizer(m_tapGesture);
}

// The sheet's own layout, standing for its interface file.
void FileDescriptionViewController::buildInterface()
{
    // The sheet is `kWidth` by `kHeight`; the controls sit at fixed positions inside it.
    auto root = view();
    root->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    root->setBackgroundColor(UIColor::whiteColor());
    // Every label shares the same clear background and dark grey text and is added to the root
    // view as it is made.
    auto label = [&](CGRect frame, const std::shared_ptr<UIFont>& font) {
        auto l = std::make_shared<UILabel>(frame);
        l->setFont(font);
        l->setBackgroundColor(UIColor::clearColor());
        l->setTextColor(UIColor::darkGrayColor());
        root->addSubview(l);
        return l;
    };
    m_imageView = std::make_shared<UIImageView>(CGRectMake(20, 20, 150, 210));
    root->addSubview(m_imageView);
    m_nameLabel = label(CGRectMake(190, 20, 409, 50), UIFont::boldSystemFontOfSize(20));
    m_nameLabel->setNumberOfLines(2);
    m_dateLabel = label(CGRectMake(190, 76, 409, 22), UIFont::systemFontOfSize(15));
    m_formatLabel = label(CGRectMake(190, 100, 409, 22), UIFont::systemFontOfSize(15));
    m_videoDurationLabel = label(CGRectMake(190, 124, 409, 22), UIFont::systemFontOfSize(15));

    // Button actions capture only this weak reference, so a tap after the sheet is gone does
    // nothing.
    auto weak = weakSelf<FileDescriptionViewController>();
    m_actionButton = UIButton::buttonWithType(UIButtonTypeCustom);
    m_actionButton->setFrame(CGRectMake(190, 190, 120, 34));
    m_actionButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->actionButtonPressed();
    });
    root->addSubview(m_actionButton);

    m_favButton = UIButton::buttonWithType(UIButtonTypeCustom);
    m_favButton->setFrame(CGRectMake(330, 190, 34, 34));
    m_favButton->setBackgroundImageForState(UIImage::imageNamed("btn-addfav"), UIControlStateNormal);
    m_favButton->setBackgroundImageForState(UIImage::imageNamed("btn-favAdded"), UIControlStateSelected);
    m_favButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl& control, UIEvent*) {
        if (auto self = weak.lock())
            self->markButtonPressed(static_cast<UIButton&>(control));
    });
    root->addSubview(m_favButton);

    m_delButton->setFrame(CGRectMake(560, 190, 34, 34));
    m_delButton->setImageForState(UIImage::imageNamed("file-del.png"), UIControlStateNormal);
    m_delButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->deleteButtonPressed();
    });
    root->addSubview(m_delButton);

    m_descTextView = std::make_shared<UITextView>(CGRectMake(20, 250, 579, 180));
    root->addSubview(m_descTextView);
}

void FileDescriptionViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    buildInterface();
    // `m_fileEntity` must be set before the view loads; without it the controls stay empty.
    if (!m_fileEntity)
        return;
    const auto& f = *m_fileEntity;
    const PublicFunction::FileType type = LibraryText::typeCodeOf(f.type);
    PublicFunction::ImageViewFitImgImg(
        m_imageView, PublicFunction::getLocalImageFiletype(f.cover_image.value_or(std::string()), type));
    m_nameLabel->setText(f.title.value_or(std::string()));
    m_formatLabel->setText(f.infoShow());
    m_videoDurationLabel->setText(f.duration());
    m_dateLabel->setText(PublicFunction::formatDate(f.date));

    m_descTextView->setText(f.description.value_or(std::string()));
    // An empty or missing description is replaced by the localised "no description" text in
    // italics.
    if (m_descTextView->text().empty()) {
        m_descTextView->setText(text("NODESCRIPTION"));
        m_descTextView->setFont(UIFont::italicSystemFontOfSize(14));
    }
    m_descTextView->setTextColor(UIColor::darkGrayColor());
    m_descTextView->setContentInset(UIEdgeInsetsMake(3, 10, 3, 10));
    m_descTextView->setEditable(false);
    m_descTextView->setContentSize(CGSizeMake(550, 180));

    auto data = DataAccessManager::sharedDataModel();
    // The file counts as marked when a favourite row exists under its `file_id`.
    m_isMarked = data->getLibraryFavoriteByFavoriteId(f.file_id) != nullptr;

    PublicFunction::initializeToButtonHeight34(m_actionButton);
    // For a file not present locally, the button offers a download and the favourite images keep
    // their defaults.
    if (!SaleslibraryModel::sharedInstance()->isExists(f.file_id)) {
        m_actionButton->setTitleForState(text("DOWNLOAD"), UIControlStateNormal);
        return;
    }
    const auto updates = data->getAllLibFileUpdateIDs();
    const bool pending = std::find(updates.begin(), updates.end(), f.file_id) != updates.end();
    // A file listed among pending updates offers "UPDATE"; otherwise it offers "OPEN".
    m_actionButton->setTitleForState(text(pending ? "UPDATE" : "OPEN"), UIControlStateNormal);
    // When marked, the normal and selected images swap. Toggling `selected` in `markButtonPressed`
    // therefore always shows the opposite of the current state.
    m_favButton->setBackgroundImageForState(
        UIImage::imageNamed(m_isMarked ? "btn-favAdded" : "btn-addfav"), UIControlStateNormal);
    m_favButton->setBackgroundImageForState(
        UIImage::imageNamed(m_isMarked ? "btn-addfav" : "btn-favAdded"), UIControlStateSelected);
}

void FileDescriptionViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    auto window = view()->window();
    // Needs a window to attach to, and adds at most one recognizer until
    // `closeAndRemoveRecognizer` clears it.
    if (!window || m_tapGesture)
        return;
    auto weak = weakSelf<FileDescriptionViewController>();
    m_tapGesture = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& r) {
        if (auto self = weak.lock())
            self->handleTapBehind(r);
    });
    // Touches still reach the views under the tap, so the sheet's own buttons keep working.
    m_tapGesture->setCancelsTouchesInView(false);
    window->addGestureRecognizer(m_tapGesture);
    // Kept weakly, so the recognizer can be removed later without keeping the window alive.
    m_tapWindow = window;
}

void FileDescriptionViewController::viewDidUnload()
{
    UIViewController::viewDidUnload();
    // The delete button is kept: it was made at construction, not by `buildInterface`.
    m_nameLabel.reset();
    m_dateLabel.reset();
    m_formatLabel.reset();
    m_videoDurationLabel.reset();
    m_favButton.reset();
    m_actionButton.reset();
    m_descTextView.reset();
    m_imageView.reset();
    closeAndRemoveRecognizer();
}

// Safe to call more than once; after the first call there is no recognizer to remove.
void FileDescriptionViewController::closeAndRemoveRecognizer()
{
    if (auto window = m_tapWindow.lock(); window && m_tapGesture)
        window->removeGestureRecognizer(m_tapGesture);
    m_tapGesture.reset();
}

void FileDescriptionViewController::handleTapBehind(UIGestureRecognizer& recognizer)
{
    // Only finished taps count, not touches that are still moving or were cancelled.
    if (recognizer.state() != UIGestureRecognizerStateEnded)
        return;
    // Holds the sheet alive, since dismissing it may release its last other owner.
    auto self = shared_from_this();
    // A null view gives window coordinates, which are converted back into the sheet's own
    // coordinates.
    const CGPoint inWindow = recognizer.locationInView(static_cast<const UIView*>(nullptr));
    const CGPoint inSheet = view()->convertPointFromView(inWindow, static_cast<const UIView*>(nullptr));
    // A tap inside the sheet's bounds is ignored; a tap anywhere else in the window dismisses it.
    if (CGRectContainsPoint(view()->bounds(), inSheet))
        return;
    closeAndRemoveRecognizer();
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void FileDescriptionViewController::actionButtonPressed()
{
    auto self = shared_from_this();
    auto delegate = delagate();
    // Without a delegate that handles the action, the tap does nothing and the sheet stays open.
    if (!delegate || !delegate->respondsToActionButtonPressed())
        return;
    dismissViewControllerAnimatedCompletion(true, nullptr);
    // The delegate gets the same entity the sheet showed, after the dismissal has been started.
    delegate->actionButtonPressed(m_fileEntity);
    closeAndRemoveRecognizer();
}

void FileDescriptionViewController::deleteButtonPressed()
{
    NSLog("delete pressed");
    auto self = shared_from_this();
    auto delegate = delagate();
    // As with the action button, nothing happens unless the delegate handles deletion.
    if (!delegate || !delegate->respondsToDescriptionViewDeleteButtonPressed())
        return;
    dismissViewControllerAnimatedCompletion(true, nullptr);
    delegate->descriptionViewDeleteButtonPressed(m_fileEntity);
    closeAndRemoveRecognizer();
}

void FileDescriptionViewController::markButtonPressed(UIButton& button)
{
    NSLog("mark pressed");
    auto self = shared_from_this();
    // A sheet without a file has no favourite to change.
    if (!m_fileEntity)
        return;
    auto data = DataAccessManager::sharedDataModel();
    // `selected` is flipped only when the database change is made; a failed save leaves the button
    // and `m_isMarked` unchanged.
    if (m_isMarked) {
        data->deleteLibraryFavoriteByFavoriteId(m_fileEntity->file_id);
        m_isMarked = false;
        button.setSelected(!button.isSelected());
    } else if (data->saveToDatabaseLibraryFavoriteName(m_fileEntity->file_id, m_fileEntity->file_name)) {
        m_isMarked = true;
        button.setSelected(!button.isSelected());
    }
    // The delegate is told even when the save failed.
    if (auto delegate = delagate(); delegate && delegate->respondsToMarkButtonPressed())
        delegate->markButtonPressed();
}
