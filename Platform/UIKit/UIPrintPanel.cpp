/*
 * Builds and drives the print panel. The constructor picks the default printer and sizes the
 * pop-over from the printer count and whether a page row is shown. loadView lays out the bar,
 * printer rows, copies stepper, two-sided switch, optional page field and a problem line, and
 * wires each control to an action. update re-derives every title, label and enabled state from
 * m_chosen, m_copies and the page text, so it runs after each change. Print or Cancel end the
 * panel once through finish, which calls the Finish callback; after showPrinting, Cancel instead
 * runs the job's cancel action once.
 */
#include "Platform/UIKit/UIPrintPanel.h"

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITextField.h"

namespace {

constexpr CGFloat kWidth = 360;
constexpr CGFloat kRow = 40;

// Dark titles on the white panel, grey while a control cannot be used.
void styleOnWhite(UIButton& button)
{
    button.setTitleColorForState(UIColor::colorWithRedGreenBlueAlpha(0, 0.36f, 0.75f, 1), UIControlStateNormal);
    button.setTitleColorForState(UIColor::lightGrayColor(), UIControlStateDisabled);
}

std::string copiesText(int n) { return n == 1 ? "1 Copy" : std::to_string(n) + " Copies"; }

}  // namespace

UIPrintPanelViewController::UIPrintPanelViewController(
    std::vector<PrintDestination> printers, bool twoSidedAsked, bool showsPageRange, size_t pageCount)
    : m_printers(std::move(printers))
    , m_twoSided(twoSidedAsked)
    , m_showsPageRange(showsPageRange && pageCount > 0)
    , m_pageCount(pageCount)
{
    // The last printer marked default wins; with none marked, m_chosen stays 0, the first printer.
    for (size_t i = 0; i < m_printers.size(); ++i)
        if (m_printers[i].isDefault)
            m_chosen = i;
    CGFloat rows = m_showsPageRange ? 3 : 2;
    // Bar 44, caption 32, one row per printer, an 8 gap, two or three option rows, and 32 for the
    // problem line; e.g. three printers without a page range give 44+32+120+8+80+32 = 316.
    CGFloat height = 44 + 32 + kRow * static_cast<CGFloat>(m_printers.size()) + 8 + rows * kRow + 32;
    setContentSizeForViewInPopover(CGSizeMake(kWidth, height));
}

void UIPrintPanelViewController::loadView()
{
    // The frame takes the size the constructor computed, so the layout below must add up to the
    // same height.
    CGSize size = contentSizeForViewInPopover();
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    view->setBackgroundColor(UIColor::whiteColor());
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, size.width, 44));
    bar->setBackgroundColor(UIBarBackgroundColor(nullptr, UIBarStyleDefault));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view->addSubview(bar);
    auto weak = weakSelf<UIPrintPanelViewController>();
    // The closure holds the panel only weakly, so the panel's own controls do not keep it alive,
    // and an event arriving after it is gone does nothing.
    auto on = [weak](const std::shared_ptr<UIControl>& control, UIControlEvents event,
                  std::function<void(UIPrintPanelViewController&)> action) {
        control->addTarget(event, [weak, action](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                action(*self);
        });
    };
    m_cancel = std::make_shared<UIButton>(CGRectMake(8, 7, 70, 30));
    m_cancel->setTitleForState("Cancel", UIControlStateNormal);
    on(m_cancel, UIControlEventTouchUpInside, [](UIPrintPanelViewController& p) { p.cancel(); });
    bar->addSubview(m_cancel);
    auto title = std::make_shared<UILabel>(CGRectMake(86, 7, size.width - 172, 30));
    title->setText("Printer Options");
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(UITextAlignmentCenter);
    title->setBackgroundColor(UIColor::clearColor());
    bar->addSubview(title);
    m_print = std::make_shared<UIButton>(CGRectMake(size.width - 78, 7, 70, 30));
    m_print->setTitleForState("Print", UIControlStateNormal);
    m_print->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    on(m_print, UIControlEventTouchUpInside, [](UIPrintPanelViewController& p) { p.print(); });
    bar->addSubview(m_print);

    // 52 is 8 below the 44-point bar; y then grows by each section's height as it is placed,
    // matching the constructor's sum.
    CGFloat y = 52;
    auto caption = std::make_shared<UILabel>(CGRectMake(12, y, size.width - 24, 24));
    caption->setText("Printer");
    // A dark grey: the plain system grey reads too faintly on white.
    caption->setTextColor(UIColor::darkGrayColor());
    view->addSubview(caption);
    y += 24;
    m_printerButtons.clear();
    for (size_t i = 0; i < m_printers.size(); ++i) {
        auto row = std::make_shared<UIButton>(CGRectMake(12, y, size.width - 24, kRow - 4));
        styleOnWhite(*row);
        // Black replaces the blue that styleOnWhite set for the normal state, while the grey for
        // the disabled state stays for when printing locks the rows.
        row->setTitleColorForState(UIColor::blackColor(), UIControlStateNormal);
        row->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        // i is captured by value, so each row chooses its own printer.
        on(row, UIControlEventTouchUpInside, [i](UIPrintPanelViewController& p) { p.choosePrinter(i); });
        view->addSubview(row);
        m_printerButtons.push_back(row);
        y += kRow;
    }
    y += 8;
    m_fewer = std::make_shared<UIButton>(CGRectMake(size.width - 104, y, 44, kRow - 4));
    m_fewer->setTitleForState("−", UIControlStateNormal);
    styleOnWhite(*m_fewer);
    on(m_fewer, UIControlEventTouchUpInside, [](UIPrintPanelViewController& p) {
        // Copies stay within 1 to kMaxCopies; update then greys out whichever button has reached
        // its end.
        p.m_copies = std::max(1, p.m_copies - 1);
        p.update();
    });
    m_more = std::make_shared<UIButton>(CGRectMake(size.width - 56, y, 44, kRow - 4));
    m_more->setTitleForState("+", UIControlStateNormal);
    styleOnWhite(*m_more);
    on(m_more, UIControlEventTouchUpInside, [](UIPrintPanelViewController& p) {
        p.m_copies = std::min(kMaxCopies, p.m_copies + 1);
        p.update();
    });
    m_copiesLabel = std::make_shared<UILabel>(CGRectMake(12, y, size.width - 130, kRow - 4));
    view->addSubview(m_copiesLabel);
    view->addSubview(m_fewer);
    view->addSubview(m_more);
    y += kRow;
    m_twoSidedLabel = std::make_shared<UILabel>(CGRectMake(12, y, size.width - 130, kRow - 4));
    m_twoSidedLabel->setText("Double-sided");
    view->addSubview(m_twoSidedLabel);
    m_twoSidedSwitch = std::make_shared<UISwitch>(CGRectMake(size.width - 91, y + 4, 79, 27));
    // The switch starts at what the caller asked; m_twoSided keeps the choice even while the row
    // is hidden, and print uses it only if the chosen printer can print two-sided.
    m_twoSidedSwitch->setOn(m_twoSided);
    on(m_twoSidedSwitch, UIControlEventValueChanged,
        [](UIPrintPanelViewController& p) { p.m_twoSided = p.m_twoSidedSwitch->isOn(); });
    view->addSubview(m_twoSidedSwitch);
    y += kRow;
    if (m_showsPageRange) {
        auto pages = std::make_shared<UILabel>(CGRectMake(12, y, 70, kRow - 4));
        pages->setText("Pages");
        view->addSubview(pages);
        m_pages = std::make_shared<UITextField>(CGRectMake(86, y + 3, size.width - 98, 30));
        m_pages->setBorderStyle(UITextBorderStyleRoundedRect);
        // E.g. "All 5 pages"; an empty field means every page.
        m_pages->setPlaceholder("All " + std::to_string(m_pageCount) + (m_pageCount == 1 ? " page" : " pages"));
        // Each keystroke re-checks the range, so Print is enabled only while the text parses.
        on(m_pages, UIControlEventEditingChanged, [](UIPrintPanelViewController& p) { p.update(); });
        view->addSubview(m_pages);
        y += kRow;
    }
    m_problem = std::make_shared<UILabel>(CGRectMake(12, y, size.width - 24, 24));
    m_problem->setTextColor(UIColor::redColor());
    view->addSubview(m_problem);
    setView(view);
    // Fills in the printer titles, copies text and enabled states, which the layout above leaves
    // unset.
    update();
}

void UIPrintPanelViewController::choosePrinter(size_t index)
{
    // An index past the list is ignored and the choice stays as it was.
    if (index >= m_printers.size())
        return;
    m_chosen = index;
    update();
}

std::optional<std::string> UIPrintPanelViewController::pageRanges() const
{
    // With no page field every page is printed, given as the empty string; nothing is returned
    // only when typed text does not parse, which update reports as a problem.
    if (!m_pages)
        return std::string();
    return PrintService::parsePageRanges(m_pages->text(), m_pageCount);
}

void UIPrintPanelViewController::update()
{
    // Before loadView has made the controls there is nothing to update; m_print marks that they
    // exist.
    if (!m_print)
        return;
    for (size_t i = 0; i < m_printerButtons.size(); ++i)
        m_printerButtons[i]->setTitleForState(
            (i == m_chosen ? "✓ " : "    ") + m_printers[i].title(), UIControlStateNormal);
    m_copiesLabel->setText(copiesText(m_copies));
    m_fewer->setEnabled(m_copies > 1);
    m_more->setEnabled(m_copies < kMaxCopies);
    bool twoSided = chosenPrinter().twoSided;
    m_twoSidedLabel->setHidden(!twoSided);
    m_twoSidedSwitch->setHidden(!twoSided);
    std::string problem;
    // A printer that is not taking jobs is reported before a bad page range, so only one problem
    // shows at a time.
    if (!chosenPrinter().accepting)
        problem = "\"" + chosenPrinter().title() + "\" is not taking jobs";
    else if (!pageRanges())
        problem = "Pages are 1 to " + std::to_string(m_pageCount) + ", as in 1-3, 5";
    // While printing, showPrinting owns the problem line and the disabled Print button; returning
    // here keeps them, though the titles and copies above still refresh.
    if (m_printing)
        return;
    m_problem->setText(problem);
    // m_finished keeps Print off once the panel has ended.
    m_print->setEnabled(problem.empty() && !m_finished);
}

std::shared_ptr<UIButton> UIPrintPanelViewController::printButton()
{
    // view() loads the view on first use, so each accessor returns a live control even before the
    // panel is shown.
    view();
    return m_print;
}

std::shared_ptr<UIButton> UIPrintPanelViewController::cancelButton()
{
    view();
    return m_cancel;
}

std::shared_ptr<UIButton> UIPrintPanelViewController::printerButton(size_t index)
{
    view();
    return index < m_printerButtons.size() ? m_printerButtons[index] : nullptr;
}

std::shared_ptr<UIButton> UIPrintPanelViewController::moreCopiesButton()
{
    view();
    return m_more;
}

std::shared_ptr<UIButton> UIPrintPanelViewController::fewerCopiesButton()
{
    view();
    return m_fewer;
}

std::shared_ptr<UILabel> UIPrintPanelViewController::copiesLabel()
{
    view();
    return m_copiesLabel;
}

std::shared_ptr<UISwitch> UIPrintPanelViewController::twoSidedSwitch()
{
    view();
    return m_twoSidedSwitch->isHidden() ? nullptr : m_twoSidedSwitch;
}

std::shared_ptr<UITextField> UIPrintPanelViewController::pageRangeField()
{
    view();
    return m_pages;
}

std::shared_ptr<UILabel> UIPrintPanelViewController::problemLabel()
{
    view();
    return m_problem;
}

void UIPrintPanelViewController::finish(const std::optional<Choice>& choice)
{
    // Only the first finish counts; a later Print or Cancel tap is ignored.
    if (m_finished)
        return;
    m_finished = true;
    // Keeps the panel alive through the callback, even if it drops the last other reference to it.
    auto keep = shared_from_this();
    if (m_finish)
        m_finish(choice);
}

void UIPrintPanelViewController::print()
{
    // Loads and refreshes first, so the checks below see the current state even when print is
    // called before the panel is shown.
    view();
    update();
    if (m_finished || !m_print->isEnabled())
        return;
    Choice choice;
    choice.printer = chosenPrinter().name;
    choice.copies = m_copies;
    // Two-sided only when it is both asked for and offered by the chosen printer.
    choice.twoSided = chosenPrinter().twoSided && m_twoSided;
    // Print being enabled means the range parsed; the empty string stands for every page.
    choice.pageRanges = pageRanges().value_or("");
    finish(choice);
}

void UIPrintPanelViewController::cancel()
{
    // Before Print, Cancel ends the panel with no choice, which Finish hears as cancelled.
    if (!m_printing) {
        finish(std::nullopt);
        return;
    }
    // Once: the job is being stopped.
    auto cancelJob = std::move(m_cancelJob);
    m_cancelJob = nullptr;
    // A second tap finds the action already taken and does nothing, as it does when showPrinting
    // was given an empty action.
    if (!cancelJob)
        return;
    m_problem->setText("Cancelling…");
    m_cancel->setEnabled(false);
    cancelJob();
}

void UIPrintPanelViewController::showPrinting(std::function<void()> cancelJob)
{
    view();
    // Switches Cancel to stopping the job and makes update leave the problem line and Print alone.
    m_printing = true;
    m_cancelJob = std::move(cancelJob);
    for (auto& row : m_printerButtons)
        row->setEnabled(false);
    m_fewer->setEnabled(false);
    m_more->setEnabled(false);
    m_twoSidedSwitch->setEnabled(false);
    if (m_pages)
        m_pages->setEnabled(false);
    m_print->setEnabled(false);
    // Grey, not red: the line now shows status rather than a problem.
    m_problem->setTextColor(UIColor::darkGrayColor());
    m_problem->setText("Printing on " + chosenPrinter().title() + "…");
}
