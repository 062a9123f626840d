/*
 * Keeps a registry of named actions that free or reset process-wide singletons between tests.
 * resetProcessState runs the fixed built-in list in its release order, then the actions that tests
 * registered with addProcessReset, in the order they were first added. Registering a name again
 * replaces its action and keeps its place in that order.
 */
#include "ProcessReset.h"

#include "Classes/Customer/CustomerDataModel.h"
#include "Classes/Frame/ImageLoadQueueManager.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Library/PdfThumbCache.h"
#include "Classes/Library/PdfThumbQueue.h"
#include "Classes/Library/PdfThumbRender.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/QuoteOrder/QuoteOrderThumbnailCache.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Network/HTTP/HTTPAuthenticationDialog.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SyncModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionServices.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIResponder.h"

#include <utility>
#include <vector>

namespace {

// A named reset action; the name only identifies it for replacement.
struct Reset {
    std::string name;
    std::function<void()> reset;
};

// The process-wide state of the system, in the order it is released: the
// session and what hangs off it first, the language and the application last.
const std::vector<Reset>& builtInResets()
{
    // Built once, on first call, and reused for every reset.
    static const std::vector<Reset> resets {
        { "message boxes", [] { MessageBox::resetSharedInstance(); } },
        { "synchronisation", [] { SyncModel::freeInstance(); } },
        { "library downloads", [] { SaleslibraryModel::freeInstance(); } },
        { "session", [] { LoginMode::freeInstance(); } },
        { "configuration", [] { ConfigManager::freeInstance(); } },
        { "customer cache", [] { CustomerDataModel::freeInstance(); } },
        { "image hand-overs", [] { ImageLoadQueueManager::resetSharedInstance(); } },
        // Emptying the cache also drops the reads its serial queue still has under way.
        { "order thumbnails",
            [] {
                // The image paths are forgotten before the cached images are removed.
                QuoteOrderThumbnailCache::sharedInstance().forgetImagePaths();
                QuoteOrderThumbnailCache::sharedInstance().removeAllObjects();
            } },
        // The reading and rendering queues finish (or drop) their work first,
        // so none of it lands in the next test's cache or home.
        { "document thumbnail queues",
            [] {
                auto& queues = PdfThumbQueue::sharedInstance();
                // Pending operations are cancelled first, and then both the load queue and the
                // work queue are waited on until the work already running has finished.
                queues.cancelAllOperations();
                queues.loadQueue()->waitUntilAllOperationsAreFinished();
                queues.workQueue()->waitUntilAllOperationsAreFinished();
            } },
        { "document thumbnails", [] { PdfThumbCache::sharedInstance().removeAllObjects(); } },
        { "thumbnail document", [] { PdfThumbRender::closeKeptDocument(); } },
        { "quote-order store", [] { QuoteOrderStore::freeInstance(); } },
        { "data access", [] { DataAccessManager::releaseDataModel(); } },
        { "skin", [] { SkinManager::resetSharedInstance(); } },
        { "session services", [] { SessionServices::services() = SessionServices::Services(); } },
        { "protocol services", [] { ProtocolServices::services() = ProtocolServices::Services(); } },
        { "language",
            [] {
                LanguageManager::resetSharedInstance();
                Language::resetLanguageCache();
            } },
        { "credentials sheets", [] { HTTPAuthenticationDialog::resetClassState(); } },
        { "first responder",
            [] {
                // Only acts when some responder currently holds first-responder status.
                if (auto r = UIResponder::currentFirstResponder())
                    r->resignFirstResponder();
            } },
        { "application", [] { UIApplication::resetSharedApplication(); } },
    };
    return resets;
}

std::vector<Reset>& addedResets()
{
    // A function-local static, so it exists before any test adds to it.
    static std::vector<Reset> resets;
    return resets;
}

}  // namespace

void resetProcessState()
{
    // Built-in resets run before any that tests registered.
    for (const Reset& r : builtInResets())
        r.reset();
    for (const Reset& r : addedResets())
        r.reset();
}

void addProcessReset(const std::string& name, std::function<void()> reset)
{
    // A name already present keeps its position and only swaps its action.
    for (Reset& r : addedResets()) {
        if (r.name == name) {
            r.reset = std::move(reset);
            return;
        }
    }
    addedResets().push_back({ name, std::move(reset) });
}
