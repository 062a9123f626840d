/*
 * Free functions that the library screens call to act on one file: find its place in the shown
 * list, present its info sheet, send its download request, ask and answer whether to update it,
 * offer email, print or open-in, and show short notices. They hold no state of their own. Each
 * call builds its alert, sheet, composer or controller and either shows it or hands it back, and
 * the caller keeps whatever must live on. Visible text is looked up by key through text(). The
 * update question carries its file's index in the alert tag, so updateAnswer must be given the
 * same shown list that the index referred to.
 */
#include "Classes/Library/LibraryFileActions.h"

#include "Classes/Frame/Language.h"
#include "Classes/Library/FileDescriptionViewController.h"
#include "Classes/Library/LibraryText.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/RequestDownload.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIActionSheet.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "Platform/UIKit/UIPrintInteractionController.h"

namespace LibraryFileActions {

namespace {

    // The question's tag carries the index of the file it is about.
    constexpr long kUpdateQuestionTag = 2500;

}  // namespace

// Linear scan that returns the first position whose file_id matches, so with duplicates the
// earliest one wins. It returns nullopt when nothing matches or the list is empty.
std::optional<long> indexOfFile(const FileList& shown, int fileId)
{
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->file_id == fileId)
            return static_cast<long>(i);
    }
    return std::nullopt;
}

// The delegate is passed as a weak_ptr, so the sheet does not keep the screen alive. deletable
// only shows or hides the sheet's delete button.
std::shared_ptr<FileDescriptionViewController> presentDetails(
    UIViewController& screen, const FileRef& file, std::weak_ptr<FileDescripionDelegate> delegate, bool deletable)
{
    auto sheet = FileDescriptionViewController::initWithNibNameBundle("FileDescriptionViewController");
    sheet->setFileEntity(file);
    sheet->setDelagate(std::move(delegate));
    sheet->setModalPresentationStyle(UIModalPresentationFormSheet);
    sheet->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    screen.presentViewControllerAnimatedCompletion(sheet, true, nullptr);
    sheet->delButton()->setHidden(!deletable);
    // The frame is set only after presenting, because a form sheet's view gets its container
    // superview then. The container is moved to 220,150 at the sheet's own size, or the view
    // itself if no container exists yet.
    const CGRect place
        = CGRectMake(220, 150, FileDescriptionViewController::kWidth, FileDescriptionViewController::kHeight);
    if (auto container = sheet->view()->superview())
        container->setFrame(place);
    else
        sheet->view()->setFrame(place);
    return sheet;
}

// A file without a name is sent as an empty name in the one-entry list. Progress is asked for in
// percentages, and the returned id is whatever the model's sendRequest gives back.
int requestDownload(const corvelle_library_files_Entity& file, const std::optional<std::string>& type,
    const std::shared_ptr<NetworkRecDelegate>& receiver)
{
    auto message = std::make_shared<RequestDownload>();
    message->fileNameList = { file.file_name.value_or(std::string()) };
    message->setReceiveDelegete(receiver);
    message->fileId = file.file_id;
    message->imgType = LibraryText::typeCodeOf(type);
    message->progressType = ProgressType::Percentages;
    const int downloadId = SaleslibraryModel::sharedInstance()->sendRequest(message);
    NSLog("the downloadId is %d", downloadId);
    return downloadId;
}

void askToUpdate(std::weak_ptr<UIAlertViewDelegate> delegate, long index)
{
    auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), text("HASUPDATE"), std::move(delegate),
        text("UPDATE"), std::vector<std::string> { text("CANCEL") });
    // The tag encodes the file index; for example, index 3 gives tag 2503.
    alert->setTag(kUpdateQuestionTag + index);
    // Update sits where a cancel would: Return updates, Escape opens the copy on the device.
    alert->setDefaultButtonIndex(0);
    alert->setEscapeButtonIndex(alert->firstOtherButtonIndex());
    alert->show();
}

// Any tag from 2500 up counts, so every other alert must use a lower tag.
bool isUpdateQuestion(const UIAlertView& alert) { return alert.tag() >= kUpdateQuestionTag; }

// Only buttons 0 and 1 give an answer. For example, tag 2503 yields index 3, which must be below
// shown.size() or the result is nullopt, so the list must still hold the same files as when the
// question was asked. Button 0 asks for a fetch, while button 1 loads the file's update record by
// file_id into onDevice instead.
std::optional<UpdateAnswer> updateAnswer(const UIAlertView& alert, long buttonIndex, const FileList& shown)
{
    if (!isUpdateQuestion(alert) || (buttonIndex != 0 && buttonIndex != 1))
        return std::nullopt;
    const long index = alert.tag() - kUpdateQuestionTag;
    if (index >= static_cast<long>(shown.size()))
        return std::nullopt;
    UpdateAnswer answer;
    answer.file = shown[static_cast<size_t>(index)];
    answer.fetch = buttonIndex == 0;
    if (!answer.fetch)
        answer.onDevice = DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(answer.file->file_id);
    return answer;
}

std::vector<std::string> shareChoiceTitles() { return { text("EMAIL"), text("PRINT"), text("OPENINOTHERAPP") }; }

// The tapped index is compared with the ShareChoice values, so those must line up with the order
// in shareChoiceTitles. Any other index does nothing.
void takeShareStep(long buttonIndex, const ShareSteps& steps)
{
    switch (buttonIndex) {
    case static_cast<long>(ShareChoice::Email):
        steps.email();
        break;
    case static_cast<long>(ShareChoice::Print):
        steps.print();
        break;
    case static_cast<long>(ShareChoice::OpenIn):
        steps.openIn();
        break;
    default:
        break;
    }
}

// No title, cancel or destructive button is given, so the three share choices are the only
// buttons.
std::shared_ptr<UIActionSheet> makeShareSheet(std::weak_ptr<UIActionSheetDelegate> delegate)
{
    return std::make_shared<UIActionSheet>(
        std::nullopt, std::move(delegate), std::nullopt, std::nullopt, shareChoiceTitles());
}

// Either controller may be null; each one present is dismissed.
void dismissShareControllers(const std::shared_ptr<UIPrintInteractionController>& printer,
    const std::shared_ptr<UIDocumentInteractionController>& opener, bool animated)
{
    if (printer)
        printer->dismissAnimated(animated);
    if (opener)
        opener->dismissMenuAnimated(animated);
}

// Without a message key the message is empty, and OK is the only button.
void showNotice(const std::string& titleKey, const std::optional<std::string>& messageKey,
    std::weak_ptr<UIAlertViewDelegate> delegate)
{
    auto alert = std::make_shared<UIAlertView>(
        text(titleKey), messageKey ? text(*messageKey) : std::string(), std::move(delegate), text("OK"));
    alert->show();
}

// When mail cannot be sent, it shows NOEMAILCONFIG and returns false, so callers only need to
// stop.
bool canMailOrTellWhy()
{
    if (MFMailComposeViewController::canSendMail())
        return true;
    showNotice("NOTIFICATION", std::string("NOEMAILCONFIG"));
    return false;
}

std::shared_ptr<MFMailComposeViewController> mailComposer(const Data& document, const std::string& mimeType,
    const std::string& fileName, const std::string& subject,
    std::weak_ptr<MFMailComposeViewControllerDelegate> delegate)
{
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setMailComposeDelegate(std::move(delegate));
    composer->addAttachmentDataMimeTypeFileName(document, mimeType, fileName);
    composer->setSubject(subject);
    // A form sheet, as the composer comes on a tablet: the document stays on view below it.
    composer->setModalPresentationStyle(UIModalPresentationFormSheet);
    return composer;
}

// Any other result, such as a cancel or a saved draft, gives no key, so there is nothing to show.
std::optional<std::string> mailResultNotice(MFMailComposeResult result)
{
    if (result == MFMailComposeResultSent)
        return std::string("FILEHAVSBEENEMAILED");
    if (result == MFMailComposeResultFailed)
        return std::string("MAILFAILED");
    return std::nullopt;
}

// Only builds the controller; presenting it is left to the caller, as LibraryFileViewers::handOver
// does.
std::shared_ptr<UIDocumentInteractionController> openInController(
    const std::string& fileURL, std::weak_ptr<UIDocumentInteractionControllerDelegate> delegate)
{
    auto controller = UIDocumentInteractionController::interactionControllerWithURL(fileURL);
    controller->setDelegate(std::move(delegate));
    return controller;
}

}  // namespace LibraryFileActions
