/*
 * Finds the screens and outside holders that hold unsaved work and asks them about it one at a
 * time before an action goes ahead. holders walks the controller tree under a root, then adds the
 * registered outside holders that still live. askThenProceed asks the first holder found, and when
 * that one settles it walks again from the root, so each answer is taken into account before the
 * next question. Outside holders are kept weakly in a mutex-guarded list shared by addHolder and
 * every walk.
 */
#include "Classes/Frame/UnsavedWork.h"

#include "Classes/Frame/Language.h"
#include "Platform/UIKit/UIViewController.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace UnsavedWork {

namespace {

    // A holder may be made off the main thread (a keeper made on first use).
    std::mutex& outsideHoldersLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::vector<std::weak_ptr<UnsavedWorkHolder>>& outsideHolders()
    {
        // Held weakly, so registering a holder does not keep it alive; expired entries are dropped
        // on each add.
        static std::vector<std::weak_ptr<UnsavedWorkHolder>> added;
        return added;
    }

    std::vector<std::shared_ptr<UnsavedWorkHolder>> livingOutsideHolders()
    {
        std::lock_guard<std::mutex> guard(outsideHoldersLock());
        // The living holders are copied out under the lock, so asking them happens without holding
        // it.
        std::vector<std::shared_ptr<UnsavedWorkHolder>> living;
        for (const auto& weak : outsideHolders()) {
            if (auto holder = weak.lock())
                living.push_back(std::move(holder));
        }
        return living;
    }

    void collect(const std::shared_ptr<UIViewController>& controller, std::set<const UIViewController*>& seen,
        std::vector<std::shared_ptr<UnsavedWorkHolder>>& found)
    {
        // The seen set keeps a controller reached twice, once as a child and once as a presented
        // controller, from being visited or listed twice.
        if (!controller || !seen.insert(controller.get()).second)
            return;
        if (auto holder = std::dynamic_pointer_cast<UnsavedWorkHolder>(controller); holder && holder->hasUnsavedWork())
            found.push_back(holder);
        // Children come before what this controller presents, which sets the order in which
        // questions are asked.
        for (const auto& child : controller->allChildren())
            collect(child, seen, found);
        collect(controller->presentedViewController(), seen, found);
    }

}  // namespace

void addHolder(const std::shared_ptr<UnsavedWorkHolder>& holder)
{
    std::lock_guard<std::mutex> guard(outsideHoldersLock());
    auto& added = outsideHolders();
    std::erase_if(added, [](const auto& weak) { return weak.expired(); });
    if (holder)
        added.push_back(holder);
}

std::vector<std::shared_ptr<UnsavedWorkHolder>> holders(const std::shared_ptr<UIViewController>& root)
{
    std::set<const UIViewController*> seen;
    std::vector<std::shared_ptr<UnsavedWorkHolder>> found;
    collect(root, seen, found);
    for (const auto& holder : livingOutsideHolders()) {
        // An outside holder that is also in the tree is listed once, at its place in the tree.
        if (holder->hasUnsavedWork() && std::find(found.begin(), found.end(), holder) == found.end())
            found.push_back(holder);
    }
    return found;
}

namespace {

    // `several`: more than one holder held work when the walk began.
    void askFrom(const std::shared_ptr<UIViewController>& root, std::function<void()> proceed, bool several)
    {
        auto found = holders(root);
        if (found.empty()) {
            if (proceed)
                proceed();
            return;
        }
        // Once true, it stays true for every later question in the same run.
        several = several || found.size() > 1;
        std::weak_ptr<UIViewController> weakRoot = root;
        std::weak_ptr<UnsavedWorkHolder> asked = found.front();
        found.front()->askAboutUnsavedWork(
            [weakRoot, asked, several, proceed = std::move(proceed)] {
                auto stillShown = weakRoot.lock();
                // If the root is gone by the time the answer comes, the run ends without
                // proceeding.
                if (!stillShown)
                    return;
                // A holder that settled yet still holds work would be asked forever.
                auto next = holders(stillShown);
                if (!next.empty() && next.front() == asked.lock())
                    return;
                // The walk restarts from the root, so work that appeared or went away during the
                // question is seen.
                askFrom(stillShown, proceed, several);
            },
            several);
    }

}  // namespace

void askThenProceed(const std::shared_ptr<UIViewController>& root, std::function<void()> proceed)
{
    askFrom(root, std::move(proceed), false);
}

void keepAll(const std::shared_ptr<UIViewController>& root)
{
    // A holder that returns false does not stop the rest from being stored.
    for (const auto& holder : holders(root))
        holder->keepUnsavedWork();
}

std::shared_ptr<FreeDismissAlertView> saveQuestion(
    const std::shared_ptr<UIAlertViewDelegate>& answerer, const std::optional<std::string>& title)
{
    return std::make_shared<FreeDismissAlertView>(title.value_or(text("ORDERCHANGED")), text("SAVECHANGES"), answerer,
        text("NOTSAVE"), std::vector<std::string> { text("SAVE") });
}

void showSaveQuestion(std::weak_ptr<UIAlertView>& shown, const std::shared_ptr<UIAlertViewDelegate>& answerer, long tag,
    const std::optional<std::string>& title)
{
    // Only the alert this caller last showed is checked; once it is dismissed, a new one is made.
    if (auto question = shown.lock(); question && question->isVisible())
        return;
    auto alert = saveQuestion(answerer, title);
    alert->setTag(tag);
    shown = alert;
    alert->show();
}

}  // namespace UnsavedWork
