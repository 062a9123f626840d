/*
 * Tests PdfMainPagebar, the page bar under a PDF, on documents written by PdfFixture. The bar lays
 * marks on a track control at a 24-point pitch. When the pages outnumber what fits, the marks are
 * spread from the first page to the last, and marks that no longer fit are hidden rather than
 * dropped. The current-page thumbnail moves along the same control. Also checks that both shadow
 * strips render their fade after a resize and pass touches through.
 */
#include "Classes/Library/GradientToolbarShadow.h"
#include "Classes/Library/PdfDocument.h"
#include "Classes/Library/PdfMainPagebar.h"
#include "Classes/Library/PdfPagebarShadow.h"
#include "Classes/Library/PdfPagebarThumb.h"
#include "Classes/Library/PdfThumbCache.h"
#include "Classes/Library/PdfThumbQueue.h"
#include "Classes/Library/PdfTrackControl.h"
#include "PdfFixture.h"

#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "RunLoopPump.h"
#include "TemporaryHome.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class PdfMainPagebarTest : public TemporaryHomeTest {
protected:
    // Order matters: cancel, wait for both thumbnail queues, then drain the main run loop, so that
    // work handed back to the main thread runs before the shared cache is emptied and nothing
    // leaks into the next test.
    void TearDown() override
    {
        PdfThumbQueue::sharedInstance().cancelAllOperations();
        PdfThumbQueue::sharedInstance().loadQueue()->waitUntilAllOperationsAreFinished();
        PdfThumbQueue::sharedInstance().workQueue()->waitUntilAllOperationsAreFinished();
        drainMainRunLoop();
        PdfThumbCache::sharedInstance().removeAllObjects();
    }
    // Writes a `pages`-page PDF under the temporary home and builds a 48-point-high bar `width`
    // wide; one layout pass creates the marks before the tests read them.
    std::shared_ptr<PdfMainPagebar> bar(size_t pages, CGFloat width)
    {
        std::string path = home.documents() + "/doc" + std::to_string(pages) + ".pdf";
        EXPECT_TRUE(PdfFixture::withPages(pages, 100, 140).write(path));
        auto document = PdfDocument::withDocumentFilePathPassword(path, std::nullopt);
        auto pagebar = PdfMainPagebar::initWithFrameDocument(CGRectMake(0, 700, width, 48), document);
        pagebar->layoutSubviews();
        return pagebar;
    }
    // The left edges of the marks a person sees on the bar, read from its views.
    static std::vector<CGFloat> shownMarkEdges(const PdfMainPagebar& pagebar)
    {
        // Only visible PdfPagebarThumb subviews count, leaving out the current-page thumbnail,
        // which has the same type; the edges are sorted.
        std::vector<CGFloat> edges;
        for (const auto& view : pagebar.trackControl()->subviews())
            if (std::dynamic_pointer_cast<PdfPagebarThumb>(view) && view != pagebar.pageThumbView()
                && !view->isHidden())
                edges.push_back(view->frame().origin.x);
        std::sort(edges.begin(), edges.end());
        return edges;
    }
    static std::vector<long> markPages(const PdfMainPagebar& pagebar)
    {
        std::vector<long> pages;
        for (const auto& [page, mark] : pagebar.visibleMarks())
            pages.push_back(page);
        return pages;
    }
};

TEST_F(PdfMainPagebarTest, ALongDocumentSpreadsTheMarksThatFitOverAllItsPages)
{
    // 968 points fit 40 marks at 24 each (960), not 41 (984); they run from page 1 to page 100.
    auto pagebar = bar(100, 968);
    auto pages = markPages(*pagebar);
    ASSERT_EQ(pages.size(), 40u);
    EXPECT_EQ(std::vector<long>(pages.begin(), pages.begin() + 5), (std::vector<long> { 1, 3, 6, 8, 11 }));
    EXPECT_EQ(std::vector<long>(pages.end() - 3, pages.end()), (std::vector<long> { 95, 98, 100 }));
    // The control is 40 * 24 - 2 = 958 wide, the last mark having no trailing gap.
    EXPECT_EQ(pagebar->trackControl()->frame().size.width, 40 * 24 - 2);
    auto edges = shownMarkEdges(*pagebar);
    ASSERT_EQ(edges.size(), 40u);
    for (size_t i = 0; i < edges.size(); ++i)
        EXPECT_EQ(edges[i], 24 * static_cast<CGFloat>(i)) << i;

    // A narrower bar hides the marks that no longer fit and keeps them.
    pagebar->setFrame(CGRectMake(0, 700, 488, 48));
    pagebar->layoutSubviews();
    // At 488 points only 20 marks fit (480), and widening again restores the same 40 pages.
    EXPECT_EQ(markPages(*pagebar).size(), 20u);
    EXPECT_EQ(shownMarkEdges(*pagebar).size(), 20u);
    pagebar->setFrame(CGRectMake(0, 700, 968, 48));
    pagebar->layoutSubviews();
    EXPECT_EQ(markPages(*pagebar), pages);
}

TEST_F(PdfMainPagebarTest, AShortDocumentGetsOneMarkAPageOnACentredControl)
{
    auto pagebar = bar(5, 1024);
    EXPECT_EQ(markPages(*pagebar), (std::vector<long> { 1, 2, 3, 4, 5 }));
    CGRect control = pagebar->trackControl()->frame();
    // Five marks: 5 * 24 - 2 = 118 wide, centred at floor((1024 - 118) / 2) = 453.
    EXPECT_EQ(control.size.width, 5 * 24 - 2);
    EXPECT_EQ(control.origin.x, std::floor((1024 - control.size.width) / 2));
    EXPECT_EQ(pagebar->pageNumberLabel()->text(), "1 of 5");
    // The same page again does not rebuild the text.
    int writes = pagebar->pageTextUpdates();
    pagebar->updatePageNumberText(1);
    EXPECT_EQ(pagebar->pageTextUpdates(), writes);
    pagebar->updatePageThumbView(5);
    // On the last page the 32-point-wide thumbnail ends at the control's right edge: 118 - 32 =
    // 86.
    EXPECT_EQ(pagebar->pageThumbView()->frame().origin.x, control.size.width - 32);
}

TEST_F(PdfMainPagebarTest, AOnePageDocumentKeepsItsThumbnailAtTheLeft)
{
    // One page gives a control 22 wide, narrower than the thumbnail, yet its x stays at 0 even on
    // the last page.
    auto pagebar = bar(1, 1024);
    EXPECT_EQ(markPages(*pagebar), (std::vector<long> { 1 }));
    EXPECT_EQ(pagebar->pageThumbView()->frame().origin.x, 0);
    pagebar->updatePageThumbView(1);
    EXPECT_EQ(pagebar->pageThumbView()->frame().origin.x, 0);
}

TEST_F(PdfMainPagebarTest, BarsNeedTheirDocument)
{
    // A null document throws NSException instead of yielding a bar.
    EXPECT_THROW(PdfMainPagebar::initWithFrameDocument(CGRectMake(0, 0, 100, 48), nullptr), NSException);
}

// Each shadow strip fades its own grey from one edge to the other, keeps its
// fade when the bar widens it, and lets touches through to what lies under it.
TEST(ShadowStripTest, EachStripFadesItsGreyTheWayItFaces)
{
    struct Case {
        const char* name;
        std::shared_ptr<UIView> strip;
        uint8_t grey;
        bool opaqueAtTop;
    };
    const Case cases[] = {
        { "page bar", std::make_shared<PdfPagebarShadow>(CGRectMake(0, 0, 40, 20)), 107, false },
        { "toolbar", std::make_shared<GradientToolbarShadow>(CGRectMake(0, 0, 40, 20)), 61, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.strip->isUserInteractionEnabled());
        // The strips are made 40 wide and widened to 80; column 70 lies only in the added part, so
        // its pixels show the fade redrawn over the new width.
        c.strip->setFrame(CGRectMake(0, 0, 80, 20));
        auto image = UIViewRenderToImage(*c.strip);
        ASSERT_TRUE(image);
        const auto& pixels = *image->CGImage();
        const CGPixel top = pixels.pixelAt(70, 0), bottom = pixels.pixelAt(70, pixels.height() - 1);
        // Which edge is opaque depends on the strip; the opaque edge must be a neutral grey within
        // 6 of the expected value.
        const CGPixel opaque = c.opaqueAtTop ? top : bottom, clear = c.opaqueAtTop ? bottom : top;
        EXPECT_GT(opaque.alpha, 230);
        EXPECT_LT(clear.alpha, 25);
        EXPECT_NEAR(opaque.red, c.grey, 6);
        EXPECT_EQ(opaque.red, opaque.green);
        EXPECT_EQ(opaque.green, opaque.blue);
    }
}

}  // namespace
