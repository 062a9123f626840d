/*
 * Tracks how far the picture download has come for three kinds of file, how much of each kind was
 * already on disk, and the seconds left, and passes one overall fraction to the delegate.
 */
#include "Network/Protocol/SyncModel.h"

#include "Platform/Foundation/NSDate.h"

#include <algorithm>

// The progress of the picture phase: the share already on disk, each kind's
// progress, and the seconds left.

void SyncModel::resetDownloadProgress()
{
    m_productProgress = 0;
    m_iconProgress = 0;
    m_libProgress = 0;
    m_lastTime.reset();
    m_isDownloading = false;
    m_downloadRemotingPImgList.clear();
    m_downloadRemotingPImgListIcon.clear();
    m_downloadRemotingPImgListLibimg.clear();
}

// The share already present: 50 still listed of 200 wanted gives 1 - 50/200 = 0.75; an empty list
// or no wanted count keeps the old share.
void SyncModel::continueDownloadImages()
{
    auto* list = listFor(m_imageType);
    int wanted = wantedCountFor(m_imageType);
    if (list && !list->empty() && wanted > 0)
        m_existFilesRat = 1.0f - static_cast<float>(list->size()) / static_cast<float>(wanted);
}

// Estimates from the files done so far: 30 seconds elapsed, 100 files left and 25 done give 30 *
// 100 / 25 - 30 = 90; the result is clamped to what an int holds.
int SyncModel::remainingSeconds(double elapsed, float productProgress, size_t productLeft, float iconProgress,
    size_t iconLeft, float libProgress, size_t libLeft)
{
    double files = static_cast<double>(productLeft + iconLeft + libLeft);
    float doneFloat = productProgress * static_cast<float>(productLeft) + iconProgress * static_cast<float>(iconLeft)
        + libProgress * static_cast<float>(libLeft);
    int done = static_cast<int>(doneFloat);
    // Without a whole file done there is no rate to divide by.
    if (done <= 0)
        return 0;
    double remaining = elapsed * files / done - elapsed;
    if (!(remaining > 0))
        return 0;
    if (remaining > 2147483647.0)
        return 2147483647;
    return static_cast<int>(remaining);
}

// The first call only starts the clock, so its estimate is 0; a repeat of the stored value reports
// nothing, and reaching 1 first marks the kind downloaded.
bool SyncModel::setProgress(float progress)
{
    if (progress == 0.0f)
        return true;
    auto self = shared_from_this();
    double elapsed = 0;
    Date now = NSDate::date();
    if (m_lastTime)
        elapsed = NSDate::timeIntervalSinceDate(now, *m_lastTime);
    else
        m_lastTime = now;
    float value = std::min(progress, 1.0f);
    if (float* kindProgress = progressFor(m_imageType)) {
        if (value == *kindProgress)
            return true;
        *kindProgress = value;
        if (value == 1.0f)
            imagesDownloaded(m_imageType);
    }
    int remain = remainingSeconds(elapsed, m_productProgress, m_downloadRemotingPImgList.size(), m_iconProgress,
        m_downloadRemotingPImgListIcon.size(), m_libProgress, m_downloadRemotingPImgListLibimg.size());
    progressRespondImageTypeRemainTime(value, m_imageType, remain);
    return true;
}

float* SyncModel::progressFor(ClientFiles::FileType imageType)
{
    switch (imageType) {
    case kProductImages:
        return &m_productProgress;
    case kIcons:
        return &m_iconProgress;
    case kLibraryCovers:
        return &m_libProgress;
    default:
        return nullptr;
    }
}

// The overall fraction counts present files as done: share 0.75 and progress 0.4 give 0.75 + 0.4 *
// 0.25 = 0.85.
void SyncModel::progressRespondImageTypeRemainTime(float progress, ClientFiles::FileType imageType, int remainSeconds)
{
    if (auto delegate = m_delegate.lock())
        delegate->setProgressImageTypeRemainTime(
            m_existFilesRat + progress * (1 - m_existFilesRat), imageType, remainSeconds);
}
