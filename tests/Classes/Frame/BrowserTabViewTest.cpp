/*
 * These tests check the tab strip on a test screen: which tab is chosen, how it is drawn, and how
 * tabs are added and removed. place() shows a bare screen, builds a strip from titles with a
 * fixture-owned StripLog as its delegate, and puts it 5 points down at full width. StripLog
 * records each choose and remove callback as text, so the tests can compare the order of events.
 * The layout test runs the same checks for English and Chinese titles and for each chosen tab in
 * turn, then takes the strip down before the next language.
 */
#include "Classes/Frame/BrowserTab.h"
#include "Classes/Frame/BrowserTabView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"
#include "support/ScreenTest.h"

namespace {

// Each callback appends one line to log, so log.back() is always the most recent event.
class StripLog : public BrowserTabViewDelegate {
public:
    void BrowserTabViewDidSelecedAtIndex(BrowserTabView&, unsigned index) override
    {
        log.push_back("chose " + std::to_string(index));
    }
    void BrowserTabViewDidRemoveTabAtIndex(BrowserTabView&, unsigned index) override
    {
        log.push_back("removed " + std::to_string(index));
    }
    std::vector<std::string> log;
};

class BrowserTabViewTest : public ScreenTest {
protected:
    std::shared_ptr<BrowserTabView> place(const std::vector<std::string>& titles)
    {
        auto screen = std::make_shared<UIViewController>();
        showRoot(screen);
        // The fixture member keeps the log alive for the whole test. The strip's delegate
        // therefore outlives every strip placed.
        auto strip = BrowserTabView::initWithTabTitlesAndDelegate(titles, log);
        strip->setFrame(CGRectMake(0, 5, 1024, 44));
        screen->view()->addSubview(strip);
        return strip;
    }
    std::shared_ptr<StripLog> log = std::make_shared<StripLog>();
};

TEST_F(BrowserTabViewTest, TouchingTheSecondTabChoosesItAndPutsItOnTop)
{
    auto strip = place({ "My library", "My collection" });
    // The strip chooses tab 0 while it is being built, so one choose event is already logged
    // before any touch.
    EXPECT_EQ(log->log, std::vector<std::string> { "chose 0" });
    auto second = strip->tabsArray()[1];
    EXPECT_EQ(second->frame(), CGRectMake(139, 0, 167, 39));
    // Its visible part, right of where the first tab ends.
    driver->tapAt(strip->convertPointToView(CGPointMake(250, 20), nullptr));
    EXPECT_EQ(strip->selectedTabIndex(), 1);
    EXPECT_EQ(log->log.back(), "chose 1");
    // The chosen tab is moved to the end of the strip's subviews, so it draws above its
    // neighbours.
    EXPECT_EQ(strip->subviews().back(), second);
    EXPECT_FALSE(second->imageViewClose()->isHidden());
    EXPECT_TRUE(strip->tabsArray()[0]->imageViewClose()->isHidden());
    driver->renderToPNG(UIDriver::snapshotPath("BrowserTabView.png"), strip);
}

// The chosen tab's close mark stands at x 115 of the 167-point tab: its
// title keeps clear of it, whole, in either language, and the other tab's
// title stays centred at its own size.
TEST_F(BrowserTabViewTest, TheChosenTabsTitleKeepsClearOfItsCloseMark)
{
    for (const std::vector<std::string>& titles :
        { std::vector<std::string> { "Library", "My Collection" }, { "资料库", "我的收藏" } }) {
        SCOPED_TRACE(titles[1]);
        auto strip = place(titles);
        for (int chosen : { 0, 1 }) {
            // The change is made without animation and each tab is laid out. The frames read below
            // are then final.
            strip->setSelectedTabIndexAnimated(chosen, false);
            strip->layoutIfNeeded();
            for (const auto& tab : strip->tabsArray())
                tab->layoutIfNeeded();
            auto tab = strip->tabsArray()[static_cast<size_t>(chosen)];
            auto label = tab->textLabel();
            ASSERT_FALSE(tab->imageViewClose()->isHidden());
            EXPECT_LE(CGRectGetMaxX(label->frame()), CGRectGetMinX(tab->imageViewClose()->frame()));
            // Measuring the full title with the drawing font shows that it fits whole and is not
            // clipped.
            EXPECT_LE(sizeWithFont(label->text(), label->fontForDrawing()).width, label->frame().size.width);
            auto other = strip->tabsArray()[static_cast<size_t>(1 - chosen)];
            EXPECT_EQ(CGRectGetMidX(other->textLabel()->frame()), CGRectGetMidX(other->bounds()));
            EXPECT_EQ(other->textLabel()->fontForDrawing()->pointSize(), 17);
        }
        strip->removeFromSuperview();
    }
}

TEST_F(BrowserTabViewTest, RemovingAndAddingTabs)
{
    auto strip = place({ "One" });
    // The only tab cannot be removed, so the count stays at 1.
    strip->removeTabAtIndexAnimated(0, false);
    EXPECT_EQ(strip->numberOfTabs(), 1u);

    strip->addTabWithTitle(std::string("Two"));
    // A missing title gets the default caption, and the tab added last becomes the chosen one.
    strip->addTabWithTitle(std::nullopt);
    ASSERT_EQ(strip->numberOfTabs(), 3u);
    EXPECT_EQ(strip->tabsArray()[2]->textLabel()->text(), "new Tab");
    EXPECT_EQ(strip->selectedTabIndex(), 2);

    // Removing the chosen last tab moves the selection down to index 1. The removed view goes into
    // the reuse queue.
    strip->removeTabAtIndexAnimated(2, false);
    EXPECT_EQ(strip->selectedTabIndex(), 1);
    EXPECT_EQ(log->log.back(), "removed 2");
    ASSERT_EQ(strip->reuseQueue().size(), 1u);
    // The removed view is reused for the next tab.
    auto reused = strip->reuseQueue().front();
    strip->addTabWithTitle(std::string("Three"));
    EXPECT_EQ(strip->tabsArray().back(), reused);
    EXPECT_EQ(reused->textLabel()->text(), "Three");
}

}  // namespace
