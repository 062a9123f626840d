#pragma once

// Work a screen holds that is not stored yet (an order being written). Before
// the person signs out or the window closes, each screen holding some asks
// what to do with it; where no one can be asked (the application is stopped,
// or the session ends the sign-in) the work is stored as it stands. Nothing
// typed is dropped unless the person chose so.

#include "Classes/Frame/FreeDismissAlertView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;

class UnsavedWorkHolder {
public:
    virtual ~UnsavedWorkHolder() = default;
    virtual bool hasUnsavedWork() const = 0;
    // Asks the person. `settled` runs once the work is stored or the person
    // chose to drop it; a person who stays (the question dismissed, or a save
    // that failed and said so) runs nothing. `sayWhich` when other work was
    // waiting too: the question then names the work it is about.
    virtual void askAboutUnsavedWork(std::function<void()> settled, bool sayWhich) = 0;
    // Stores the work without asking; false when it could not be stored.
    virtual bool keepUnsavedWork() = 0;
};

namespace UnsavedWork {

// Work held outside the screens (lines the catalogue added to an order no
// editor has opened yet) is asked about after theirs, for as long as its
// holder lives; it is asked on the main thread.
void addHolder(const std::shared_ptr<UnsavedWorkHolder>& holder);

// The screens under `root` (the ones it holds and presents) that hold unsaved
// work, then the holders added outside them that hold some.
std::vector<std::shared_ptr<UnsavedWorkHolder>> holders(const std::shared_ptr<UIViewController>& root);

// Asks each holder under `root` in turn and runs `proceed` once none holds
// any; nothing runs when the person stays. When more than one held work at
// the start, each question says which work it is about.
void askThenProceed(const std::shared_ptr<UIViewController>& root, std::function<void()> proceed);

// Stores what every holder under `root` holds, asking no one.
void keepAll(const std::shared_ptr<UIViewController>& root);

// The question about unsaved work, "The order has changed. Save the
// changes?", answered to `answerer` with button 1 for Save and 0 for Don't
// Save. Outside touches and Escape dismiss it unanswered: the person stays,
// the work kept. `title`, when given, replaces "The order has changed." (to
// name the order among others).
std::shared_ptr<FreeDismissAlertView> saveQuestion(
    const std::shared_ptr<UIAlertViewDelegate>& answerer, const std::optional<std::string>& title = std::nullopt);

// Shows that question, tagged `tag`, unless `shown` is still up (the window's
// close pressed twice).
void showSaveQuestion(std::weak_ptr<UIAlertView>& shown, const std::shared_ptr<UIAlertViewDelegate>& answerer,
    long tag = 0, const std::optional<std::string>& title = std::nullopt);

}  // namespace UnsavedWork
