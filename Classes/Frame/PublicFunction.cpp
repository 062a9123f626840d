/*
 * Implements the shared helper class. Most file, server, number, date and digest members pass
 * straight through to ClientFiles, ServerSettings, Formats and ImageThumbnail. The rest work
 * directly with the file system, the user defaults, uname and the interface kit. Folder helpers
 * walk the home directory's Documents and tmp folders and rename, move or delete entries by name.
 * Backup exclusion and image stretching choose their path from the uname release text, compared
 * numerically part by part. The view-changing helpers return early on a null view, button, label
 * or image view, and the log writer keeps one file per process behind a mutex.
 */
#include "Classes/Frame/PublicFunction.h"

#include "Classes/Frame/SharedUDID.h"
#include "Database/ClientFiles.h"
#include "Database/ClientFolder.h"
#include "Database/Formats.h"
#include "Network/Protocol/ImageThumbnail.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ServerInfo.h"
#include "Network/Protocol/ServerSettings.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/ExtendedAttributes.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Classes/Frame/SkinManager.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace {

std::string documentsPath() { return NSString::stringByAppendingPathComponent(NSHomeDirectory(), "Documents"); }

// Returns the uname release field, which is the text that every version check in this file
// compares.
std::string systemVersionText()
{
    struct utsname info { };
    // A failed uname gives "0", which sorts below every dotted version, so version checks take
    // their lowest branch.
    if (uname(&info) != 0)
        return "0";
    return info.release;
}

// Compares dotted version texts numerically ("5.0.1" < "5.1").
int compareVersions(std::string_view a, std::string_view b)
{
    // Parts are split on "." and read as integers, so "10" ranks above "9", unlike a plain text
    // comparison.
    auto pa = NSString::componentsSeparatedByString(a, ".");
    auto pb = NSString::componentsSeparatedByString(b, ".");
    const size_t n = std::max(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i) {
        // A missing part counts as 0, so "5.1" and "5.1.0" compare equal. For "5.0.1" against
        // "5.1", index 1 gives 0 < 1, so the result is -1.
        const long long x = i < pa.size() ? NSString::longLongValue(pa[i]) : 0;
        const long long y = i < pb.size() ? NSString::longLongValue(pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

// ---- Client folders, file types, server settings and URLs ----

std::string PublicFunction::filePathWithNameFiletype(std::string_view name, FileType fileType)
{
    return ClientFiles::filePathWithNameFiletype(name, fileType);
}

PublicFunction::FileType PublicFunction::getFileType(std::string_view type) { return ClientFiles::getFileType(type); }

std::shared_ptr<UIImage> PublicFunction::getLocalImageFiletype(std::string_view name, FileType fileType)
{
    return localImageAtPathFiletype(localImagePathFiletype(name, fileType), fileType);
}

std::string PublicFunction::localImagePathFiletype(std::string_view name, FileType fileType)
{
    // Codes from Pdf to Keynote share the cover folder. This range test depends on those enum
    // values being contiguous and in that order.
    const FileType folderType
        = fileType >= FileType::Pdf && fileType <= FileType::Keynote ? FileType::LibraryCover : fileType;
    return filePathWithNameFiletype(name, folderType);
}

std::shared_ptr<UIImage> PublicFunction::localImageAtPathFiletype(const std::string& path, FileType fileType)
{
    // A missing or unreadable file falls back to the bundle image chosen for the file type.
    if (auto image = UIImage::imageWithContentsOfFile(path))
        return image;
    return UIImage::imageNamed(ClientFiles::defaultImageNameForFileType(fileType));
}

void PublicFunction::createDirectoryifNeed(std::string_view name) { ClientFiles::createDirectoryifNeed(name); }

std::shared_ptr<ServerInfo> PublicFunction::GetServer() { return ServerSettings::GetServer(); }

void PublicFunction::resetUserSetting() { ServerSettings::resetUserSetting(); }

std::optional<std::string> PublicFunction::fileURLWithNameFiletype(
    const std::optional<std::string>& name, FileType fileType)
{
    return ServerSettings::fileURLWithNameFiletype(name, fileType);
}

std::string PublicFunction::editUserUrl()
{
    auto session = LoginMode::sharedInstance();
    auto server = GetServer();
    // The username parameter is account id, "@", client id. An absent id becomes an empty string,
    // and language code 2 selects "zh".
    return stringWithFormat("%@%@/index.php?option=com_news&view=check&username=%@@%@&from=app&lan=%@",
        server->imageScheme + "://", server->imageUrlStr(), session->acountID().value_or(std::string()),
        session->clientID().value_or(std::string()), Formats::currentLanguage() == 2 ? "zh" : "en");
}

std::string PublicFunction::forgetPassWordUrl()
{
    // Only the component name differs between languages: com_cforgetpw for language 2,
    // com_forgetpw otherwise.
    const char* format = Formats::currentLanguage() == 2 ? "%@%@/index.php?option=com_cforgetpw&view=newsletter"
                                                         : "%@%@/index.php?option=com_forgetpw&view=newsletter";
    auto server = GetServer();
    return stringWithFormat(format, server->imageScheme + "://", server->imageUrlStr());
}

void PublicFunction::clearUserDefault()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The keys are gathered from one snapshot before any removal, and synchronize then writes the
    // cleared state.
    for (const auto& key : defaults->dictionaryRepresentation().keys())
        defaults->removeObjectForKey(key);
    defaults->synchronize();
}

void PublicFunction::changeAllClientFolderToLower()
{
    auto& fm = NSFileManager::defaultManager();
    const std::string documents = documentsPath();
    auto items = fm.contentsOfDirectoryAtPath(documents);
    if (!items)
        return;
    for (const auto& item : *items) {
        const std::string lower = NSString::lowercaseString(item);
        // Only entries that are valid client ids and not already lower case are renamed, so
        // running this again moves nothing.
        if (lower != item && ClientFolder::isValidClientID(item))
            fm.moveItemAtPathToPath(NSString::stringByAppendingPathComponent(documents, item),
                NSString::stringByAppendingPathComponent(documents, lower));
    }
}

void PublicFunction::moveAllClientFolderToDocuments()
{
    auto& fm = NSFileManager::defaultManager();
    const std::string tmp = NSString::stringByAppendingPathComponent(NSHomeDirectory(), "tmp");
    const std::string documents = documentsPath();
    auto items = fm.contentsOfDirectoryAtPath(tmp);
    if (!items)
        return;
    for (const auto& item : *items) {
        // Valid client folders are moved out of tmp and lower-cased on the way, which is the same
        // naming that changeAllClientFolderToLower enforces in Documents.
        if (ClientFolder::isValidClientID(item))
            fm.moveItemAtPathToPath(NSString::stringByAppendingPathComponent(tmp, item),
                NSString::stringByAppendingPathComponent(documents, NSString::lowercaseString(item)));
    }
}

void PublicFunction::removeAllSkinImageFolders()
{
    auto& fm = NSFileManager::defaultManager();
    const std::string documents = documentsPath();
    auto items = fm.contentsOfDirectoryAtPath(documents);
    if (!items)
        return;
    for (const auto& item : *items) {
        // Every entry in Documents is probed for a SkinImages child, files included; for a file
        // the path does not exist and nothing is removed.
        const std::string skin = NSString::stringByAppendingPathComponent(
            NSString::stringByAppendingPathComponent(documents, item), "SkinImages");
        if (fm.fileExistsAtPath(skin))
            fm.removeItemAtPath(skin);
    }
}

std::string PublicFunction::hardwareModel()
{
    struct utsname info { };
    if (uname(&info) != 0)
        return std::string();
    return info.machine;
}

int64_t PublicFunction::getMaxSizeForDevice()
{
    // Takes a five-character prefix, so "iPad2,1" matches as "iPad2" and "x86_64" as "x86_6"; a
    // shorter name is compared whole.
    const std::string prefix = hardwareModel().substr(0, 5);
    // The caps are byte counts: 20971520 is 20 MiB, 41943040 is 40 MiB, and every other model gets
    // 5242880, which is 5 MiB.
    if (prefix == "iPad2")
        return 20971520;
    if (prefix == "iPad3" || prefix == "x86_6")
        return 41943040;
    return 5242880;
}

bool PublicFunction::safeSizeOfPath(std::string_view path)
{
    auto size = NSFileManager::defaultManager().fileSizeAtPath(std::string(path));
    // A missing file and an empty file both fail the check.
    if (!size || *size == 0)
        return false;
    return static_cast<int64_t>(*size) <= getMaxSizeForDevice();
}

std::string PublicFunction::applicationDocumentsPathURL() { return ClientFiles::applicationDocumentsPathURL(); }

std::string PublicFunction::applicationLibraryPathURL() { return ClientFiles::applicationLibraryPathURL(); }

bool PublicFunction::addSkipBackupAttributeToItemAtURL(std::string_view fileURLPath)
{
    const std::string path(fileURLPath);
    const std::string version = systemVersionText();
    // Releases at or above 5.1 use the backup-exclusion resource flag and log the outcome. The
    // error text is logged only on failure.
    if (compareVersions(version, "5.1") >= 0) {
        std::string error;
        const bool ok = ExtendedAttributes::setExcludedFromBackup(path, true, &error);
        if (ok)
            NSLog("Excluding %@ from backup successfully", NSString::lastPathComponent(path));
        else
            NSLog("Error excluding %@ from backup %@", NSString::lastPathComponent(path), error);
        return ok;
    }
    // Releases at or below 5.0.1 set the com.apple.MobileBackup extended attribute instead.
    if (compareVersions(version, "5.0.1") <= 0)
        return ExtendedAttributes::setAttribute(path, "com.apple.MobileBackup", Data { 1 });
    // A release strictly between 5.0.1 and 5.1, such as "5.0.2", changes nothing and reports
    // false.
    return false;
}

void PublicFunction::SkipBackup()
{
    addSkipBackupAttributeToItemAtURL(applicationDocumentsPathURL());
    addSkipBackupAttributeToItemAtURL(applicationLibraryPathURL());
}

// ---- Numbers, prices, discount rates ----

std::string PublicFunction::flagWithCurrency(const std::optional<std::string>& currency)
{
    return Formats::flagWithCurrency(currency);
}

std::string PublicFunction::intFormate(long value) { return Formats::intFormate(value); }

std::string PublicFunction::doubleFormate(double value) { return Formats::doubleFormate(value); }

std::string PublicFunction::priceWithCommaSeparatorAndCurrencyFlag(double value, std::string_view flag)
{
    return Formats::priceWithCommaSeparatorAndCurrencyFlag(value, flag);
}

// ---- Dates ----

std::string PublicFunction::currentTime() { return Formats::currentTime(); }

double PublicFunction::currentTimeInterval() { return Formats::currentTimeInterval(); }

std::string PublicFunction::getFormateString() { return Formats::getFormateString(); }

std::string PublicFunction::formatDate(const std::optional<std::string>& text) { return Formats::formatDate(text); }

std::string PublicFunction::changeToServerFormatFromLocal(const std::optional<std::string>& text)
{
    return Formats::changeToServerFormatFromLocal(text);
}

// ---- Text ----

std::string PublicFunction::encryptMD5(std::string_view text) { return Formats::encryptMD5(text); }

std::optional<std::string> PublicFunction::stringRemoveTagStrTag(
    const std::optional<std::string>& text, const std::optional<std::string>& tag)
{
    // An absent text or tag gives nothing.
    if (!text || !tag)
        return std::nullopt;
    // An empty tag returns the text unchanged, so it is never used as a search pattern.
    if (tag->empty())
        return text;
    return NSString::stringByReplacingOccurrencesOfStringWithString(*text, *tag, "");
}

bool PublicFunction::isContainChinese(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    for (char ch : *text) {
        const auto c = static_cast<unsigned char>(ch);
        // Any byte at or above 0x80 counts. In UTF-8 that is true for every non-ASCII character,
        // not only Chinese.
        if (c >= 0x80)
            return true;
    }
    return false;
}

std::optional<std::string> PublicFunction::getPreferredLanguage()
{
    Value languages = NSUserDefaults::standardUserDefaults()->objectForKey("AppleLanguages");
    // Takes the first element of the AppleLanguages list; a missing list or a non-string first
    // element leaves the result empty, which is logged as "(null)".
    const Value& first = languages[size_t { 0 }];
    std::optional<std::string> language;
    if (first.isString())
        language = first.stringValue();
    NSLog("Preferred Language:%@", language.value_or("(null)"));
    return language;
}

// ---- Device facts and diagnostics ----

float PublicFunction::getDeviceVersion() { return NSString::floatValue(systemVersionText()); }

std::string PublicFunction::getSharedUDID() { return SharedUDID::value(); }

std::optional<std::string> PublicFunction::getMacAddress()
{
    auto address = IdentifierAddition::hardwareAddressDigits();
    if (!address)
        return std::nullopt;
    return encryptMD5(*address + "TARNO");
}

void PublicFunction::showCurrentMemory()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    // The first two fields of /proc/self/statm are total and resident pages. If either cannot be
    // read, an error is logged and nothing else happens.
    if (!(statm >> pages >> resident)) {
        NSLog("Error: %s", "cannot read the process's memory statistics");
        return;
    }
    // Resident pages times the page size, divided by 1048576, gives MiB. For example, 25600 pages
    // of 4096 bytes is 100 MiB.
    const double mebibytes = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
    NSLog("Memory used: %fM", mebibytes);
}

void PublicFunction::LOGFunctionLineNumberFormat(
    std::string_view file, std::string_view function, int line, std::string_view message)
{
    // The statics keep one file for the whole process, and the mutex serialises opening and
    // writing across threads.
    static std::mutex lock;
    static FILE* logFile = nullptr;
    static bool opened = false;
    std::lock_guard<std::mutex> guard(lock);
    // The open is tried only once, and the file name comes from the time of the first entry. If
    // fopen fails, every later entry is dropped without retrying.
    if (!opened) {
        opened = true;
        const std::string name = NSDateFormatter("yyyyMMdd_HHmmss").stringFromDate(Clock::wallNow());
        const std::string path
            = NSString::stringByAppendingPathComponent(documentsPath(), stringWithFormat("%@.txt", name));
        logFile = std::fopen(path.c_str(), "a");
    }
    if (!logFile)
        return;
    const std::string stamp = NSDateFormatter("yyyy-MM-dd HH:mm:ss.SSS").stringFromDate(Clock::wallNow());
    const std::string entry = stringWithFormat("%s %s:%d %s \n%s\n\n", stamp, NSString::lastPathComponent(file), line,
        std::string(function), std::string(message));
    std::fputs(entry.c_str(), logFile);
    // The file is flushed after each entry, so the log is complete up to the last call even if the
    // process ends abruptly.
    std::fflush(logFile);
}

// ---- Interface: buttons, images, labels, alerts, animation ----

namespace {

void skinButton(
    const std::shared_ptr<UIButton>& button, const char* imageName, UIEdgeInsets caps, UIEdgeInsets titleInsets)
{
    // Styles the button and sets its background to the skin image stretched by the given caps. The
    // title insets shift the text within the button.
    if (!button)
        return;
    button->setTitleColorForState(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    button->titleLabel()->setTextAlignment(UITextAlignmentCenter);
    button->setBackgroundColor(UIColor::clearColor());
    button->titleEdgeInsets = titleInsets;
    button->setBackgroundImageForState(
        PublicFunction::resizeImageWithCapInsets(SkinManager::skinFromImageName(std::string(imageName)), caps),
        UIControlStateNormal);
}

}  // namespace

void PublicFunction::initializeToButtonHeight30(const std::shared_ptr<UIButton>& button)
{
    skinButton(button, "Button-default_H30.png", UIEdgeInsetsMake(0, 5, 0, 5), UIEdgeInsetsZero);
}

void PublicFunction::initializeToButtonHeight34(const std::shared_ptr<UIButton>& button)
{
    skinButton(button, "Button-default_H34.png", UIEdgeInsetsMake(0, 5, 0, 5), UIEdgeInsetsZero);
}

void PublicFunction::initializeToBackButtonHeight34(const std::shared_ptr<UIButton>& button)
{
    // The back button has its wide 16-point cap and 10-point title inset on the left; the forward
    // button mirrors them on the right.
    skinButton(button, "Button-backward_H34.png", UIEdgeInsetsMake(0, 16, 0, 5), UIEdgeInsetsMake(0, 10, 0, 0));
}

void PublicFunction::initializeToForwardButtonHeight34(const std::shared_ptr<UIButton>& button)
{
    skinButton(button, "Button-forward_H34.png", UIEdgeInsetsMake(0, 5, 0, 16), UIEdgeInsetsMake(0, 0, 0, 10));
}

std::shared_ptr<UIImage> PublicFunction::resizeImageWithCapInsets(
    const std::shared_ptr<UIImage>& image, UIEdgeInsets insets)
{
    if (!image)
        return nullptr;
    // From 5.0 on, all four caps are honoured. Below that, only the left and top caps are used,
    // truncated to whole points.
    if (getDeviceVersion() >= 5.0f)
        return image->resizableImageWithCapInsets(insets);
    return image->stretchableImageWithLeftCapWidthTopCapHeight(
        static_cast<long>(insets.left), static_cast<long>(insets.top));
}

bool PublicFunction::isRetinaDisplay() { return UIGraphicsGetScreenScale() == 2.0; }

std::shared_ptr<UIImage> PublicFunction::scaleImageToFitSize(const std::shared_ptr<UIImage>& image, CGSize size)
{
    if (!image)
        return nullptr;
    // On a 2x screen the target is doubled, because the image's size is measured in pixels here.
    if (isRetinaDisplay())
        size = CGSizeMake(size.width * 2, size.height * 2);
    const CGSize own = image->size();
    if (own.width <= size.width && own.height <= size.height)
        return image;
    // One factor keeps the aspect ratio. For example, a 400 by 300 image with a 200 by 200 target
    // gives min(0.5, 0.667) = 0.5, so the result is 200 by 150.
    return ImageThumbnail::redrawn(image, std::min(size.width / own.width, size.height / own.height));
}

void PublicFunction::ImageViewSetImgImg(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIImage>& image)
{
    if (!view)
        return;
    // The subviews are copied before removal, so the loop does not walk a list it is changing.
    // They are cleared even when the image is null.
    const auto subviews = view->subviews();
    for (const auto& subview : subviews)
        subview->removeFromSuperview();
    if (!image)
        return;
    const CGSize box = view->frame().size;
    const CGSize own = image->size();
    auto shown = image;
    // The image is shrunk only when its rounded-up size exceeds the box, never enlarged. A 200 by
    // 100 image in a 100 by 80 box scales by 0.5 to 100 by 50.
    if (std::ceil(own.width) > box.width || std::ceil(own.height) > box.height)
        shown = ImageThumbnail::redrawn(image, std::min(box.width / own.width, box.height / own.height));
    auto imageView = std::make_shared<UIImageView>(shown);
    view->addSubview(imageView);
    // The centre is floored to whole points, so the image view sits on the box's midpoint, for
    // example (50, 40) for a 100 by 80 box.
    imageView->setCenter(CGPointMake(std::floor(box.width / 2), std::floor(box.height / 2)));
}

void PublicFunction::ImageViewFitImgImg(
    const std::shared_ptr<UIImageView>& imageView, const std::shared_ptr<UIImage>& image)
{
    if (!imageView)
        return;
    imageView->setImage(image);
    const CGSize box = imageView->frame().size;
    // A null image counts as not smaller, so it gets aspect-fit. The image must be smaller in both
    // width and height to be centred.
    const bool smaller = image && image->size().width < box.width && image->size().height < box.height;
    const UIViewContentMode mode = smaller ? UIViewContentModeCenter : UIViewContentModeScaleAspectFit;
    // The mode is set only when it changes, which skips a redundant layout update.
    if (imageView->contentMode() != mode)
        imageView->setContentMode(mode);
}

void PublicFunction::createImgThumbWithImgNameThumbNameFiletype(
    const std::optional<std::string>& imageName, const std::optional<std::string>& thumbName, FileType fileType)
{
    // Nothing is made if either name is absent.
    if (!imageName || !thumbName)
        return;
    // Thumbnails are only made for product images, whatever type is passed.
    ImageThumbnail::createImgThumbAtPathThumbPath(filePathWithNameFiletype(*imageName, FileType::ProductImage),
        filePathWithNameFiletype(*thumbName, FileType::ProductImage));
}

std::shared_ptr<UIColor> PublicFunction::colorOfMainTheme()
{
    auto image = SkinManager::skinFromImageName(std::string("topbar-bg.png"));
    if (!image)
        return UIColor::darkGrayColor();
    // The whole image is drawn into a one-pixel RGBA bitmap whose buffer is this local array, so
    // the pixel holds the image scaled down to one point.
    uint8_t pixel[4] = {};
    auto context
        = CGBitmapContextCreate(pixel, 1, 1, 8, 4, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast);
    if (!context)
        return UIColor::darkGrayColor();
    CGContextDrawImage(context, CGRectMake(0, 0, 1, 1), image->CGImage());
    context.reset();
    // The bitmap uses premultiplied alpha, so the colour components returned are already
    // multiplied by the alpha.
    return UIColor::colorWithRedGreenBlueAlpha(pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0, pixel[3] / 255.0);
}

void PublicFunction::addDeletionLineToLabel(const std::shared_ptr<UILabel>& label)
{
    if (!label)
        return;
    // Measures the text within the label's width and at most 40 points of height, to find how wide
    // the strike line must be.
    const CGSize text
        = sizeWithFontConstrainedToSize(label->text(), label->font(), CGSizeMake(label->frame().size.width, 40));
    // The 2-point line starts 5 points left of the label and runs 10 points wider than the text,
    // at half the label's height. For text 60 wide, it runs from -5 to 65.
    auto line = std::make_shared<UIImageView>(CGRectMake(-5, label->frame().size.height / 2, text.width + 10, 2));
    line->setImage(UIImage::imageNamed("rightline.png"));
    label->addSubview(line);
}

void PublicFunction::removeDeletionLineFromLabel(const std::shared_ptr<UILabel>& label)
{
    if (!label)
        return;
    const auto subviews = label->subviews();
    for (const auto& subview : subviews)
        subview->removeFromSuperview();
}

void PublicFunction::showDialIndicatorView(
    const std::shared_ptr<UIView>& view, const std::shared_ptr<UIActivityIndicatorView>& indicator)
{
    if (!view || !indicator)
        return;
    // The spinner is added and started only when it is not already in this view, so repeated calls
    // do not restart it.
    if (indicator->superview() != view) {
        view->addSubview(indicator);
        indicator->startAnimating();
    }
    // The spinner is raised to the front on every call, so views added after it cannot cover it.
    view->bringSubviewToFront(indicator);
    view->setUserInteractionEnabled(false);
}

void PublicFunction::hideDialIndicatorView(
    const std::shared_ptr<UIView>& view, const std::shared_ptr<UIActivityIndicatorView>& indicator)
{
    if (!view || !indicator)
        return;
    if (indicator->superview() == view) {
        indicator->removeFromSuperview();
        indicator->stopAnimating();
    }
    // Touches are turned back on even when the spinner was not in this view.
    view->setUserInteractionEnabled(true);
}

void PublicFunction::setTextAlignmentForAlertView(UITextAlignment alignment, const std::shared_ptr<UIAlertView>& alert)
{
    // Looks for the second direct UILabel of the alert and does nothing if there is none.
    if (auto message = findSubViewInOfClassIndex<UILabel>(alert, 1))
        message->setTextAlignment(alignment);
}

void PublicFunction::setViewShakingShaking(const std::shared_ptr<UIView>& view, bool shaking)
{
    if (!view)
        return;
    const auto& layer = view->layer();
    // Every animation on the layer is removed, not just the wiggle, both before starting and when
    // stopping.
    layer->removeAllAnimations();
    if (!shaking)
        return;
    auto wiggle = CABasicAnimation::animationWithKeyPath("transform");
    // Both ends rotate about the z axis from the layer's current transform, so any existing
    // transform is kept during the wiggle.
    wiggle->fromValue = CATransform3DRotate(layer->transform(), -0.03, 0, 0, 1);
    wiggle->toValue = CATransform3DRotate(layer->transform(), 0.03, 0, 0, 1);
    wiggle->duration = 0.1;
    wiggle->autoreverses = true;
    // Each swing takes 0.1 s and reverses, and the repeat count keeps it going until
    // setViewShakingShaking is called with false.
    wiggle->repeatCount = HUGE_VALF_REPEAT;
    layer->addAnimation(wiggle, "wiggle");
}
