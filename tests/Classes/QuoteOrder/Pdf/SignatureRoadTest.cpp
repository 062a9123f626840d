// A customer's signature on the whole road a salesperson takes it: signed
// with a finger on the order's PDF, saved with the order, the order opened
// again from the list, its PDF made again, and the order submitted to the
// company server over the real engine. A signature is the one part of an
// order that cannot be made again, so at each stop the picture must still
// be the strokes drawn: ink where the finger went, white paper around it;
// and over the page, the ink alone, hiding nothing of what lies under it.

#include "../QuoteOrderFixture.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/QuoteOrder/OrderPDFCreater.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "JSON/QDJsonParser.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITextField.h"

#include "PdfReadBack.h"
#include "support/FakeCompanyServer.h"
#include "support/RequestsDrain.h"
#include "support/ServerSettings.h"

namespace {

// Where the stroke lies in the stored 192 x 96 picture (the 800 x 400 signing
// area scaled down), and places well away from it that must stay paper.
struct Spot {
    const char* name;
    double x, y;  // as shares of the picture's width and height
    bool ink;
};
const Spot spots[] = {
    { "the stroke's middle", 0.5, 0.5, true },
    { "the stroke near its start", 0.2, 0.5, true },
    { "above the stroke", 0.5, 0.15, false },
    { "below the stroke", 0.5, 0.85, false },
    { "before the stroke began", 0.04, 0.5, false },
    { "a corner", 0.95, 0.1, false },
};

bool inked(unsigned brightness) { return brightness < 128; }
bool paper(unsigned brightness) { return brightness > 220; }

// The brightness of a pixel as it shows on white.
unsigned shown(const CGPixel& p)
{
    const unsigned colour = (unsigned(p.red) + p.green + p.blue) / 3;
    return (colour * p.alpha + 255u * (255u - p.alpha)) / 255;
}

// Page 1 of a PDF as a picture, one pixel a point.
std::shared_ptr<const CGImage> renderedPage(const Data& pdf, const std::string& name)
{
    auto size = PdfReadBack::pageSize(pdf, 1);
    const std::string path = UIDriver::snapshotPath(name);
    if (!size || !PdfReadBack::renderPageToPNG(pdf, 1, size->first, path))
        return nullptr;
    auto image = UIImage::imageWithContentsOfFile(path);
    return image ? image->CGImage() : nullptr;
}

// The order's signature text as a picture: strokes where drawn, white elsewhere.
void expectStrokesOnPaper(const std::optional<std::string>& signature)
{
    ASSERT_TRUE(signature);
    auto image = SkinManager::string2Image(signature);
    ASSERT_TRUE(image);
    auto pixels = image->CGImage();
    ASSERT_EQ(pixels->width(), 192u);
    ASSERT_EQ(pixels->height(), 96u);
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.name);
        const unsigned b = shown(pixels->pixelAt(size_t(spot.x * 192), size_t(spot.y * 96)));
        EXPECT_TRUE(spot.ink ? inked(b) : paper(b)) << "brightness " << b;
    }
}

class SignatureRoadTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        QuoteOrderStoreTest::SetUp();
        // Messages go over the real engine to the company server on the loopback.
        frontDoor.reset();
        server.setAccount("ACME", "sales1", { "secret" });
        ASSERT_TRUE(server.start());
        pointSettingsAtServer(server);
        signIn("ACME", "sales1");
    }

    void TearDown() override
    {
        cancelAllRequestsAndDrainTransport();
        server.stop();
        QuoteOrderStoreTest::TearDown();
    }

    template <class T> std::shared_ptr<T> top() const
    {
        return std::dynamic_pointer_cast<T>(navigation->topViewController());
    }

    // Brings the PDF screen's signature place into view.
    std::shared_ptr<UIImageView> signaturePlace()
    {
        auto pdf = top<QuoteOrderPDFViewController>();
        EXPECT_TRUE(pdf && pdf->pdfCreater);
        if (!pdf || !pdf->pdfCreater)
            return nullptr;
        auto place = pdf->pdfCreater->signatureValue;
        pdf->containerView->setContentOffset(CGPointMake(0, place->frame().origin.y - 300));
        driver->advance(1);
        return place;
    }

    FakeCompanyServer server;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(SignatureRoadTest, TheDrawnStrokesAreWhatIsStoredReopenedAndSent)
{
    // The catalogue's new order opens from the orders tab.
    store->addToOrder(product(7, 2));
    auto list = showOrderList(navigation);
    auto editor = top<QuoteOrderViewController>();
    ASSERT_TRUE(editor);
    driver->tap(editor->txtCustomerName());
    driver->typeText("Harbour Lights Trading");
    driver->pressReturn();
    driver->advance(1);

    // Signed with one stroke across the middle of the signing area. The page
    // as it is before, for what lies under the signature's place.
    ASSERT_TRUE(driver->tapButton(text("VIEWINPDF")));
    driver->advance(1);
    const auto unsignedPdf = top<QuoteOrderPDFViewController>()->createPDFData();
    ASSERT_TRUE(unsignedPdf);
    auto place = signaturePlace();
    ASSERT_TRUE(place);
    driver->tap(place);
    driver->advance(1);
    auto painter = std::dynamic_pointer_cast<PainterViewController>(
        top<QuoteOrderPDFViewController>()->presentedViewController());
    ASSERT_TRUE(painter);
    const CGRect area = painter->canvasView->convertRectToView(painter->canvasView->bounds(), nullptr);
    const CGFloat middle = CGRectGetMidY(area);
    driver->dragFrom(CGPointMake(area.origin.x + area.size.width * 0.125, middle),
        CGPointMake(area.origin.x + area.size.width * 0.875, middle));
    ASSERT_TRUE(driver->tapBarButton(text("DONE")));
    driver->advance(1);
    ASSERT_TRUE(driver->tapButton(text("BACK")));
    driver->advance(1);
    ASSERT_TRUE(driver->tapAlertButton(text("SAVE")));
    driver->advance(1);
    ASSERT_EQ(top<QuoteOrderViewController>(), editor);
    const auto number = editor->quoteOrder()->number;

    // Stored with the order.
    const auto stored
        = db->stringForQuery("select signature from corvelle_quote_order where order_number = ?", number.value_or(""));
    {
        SCOPED_TRACE("the stored signature");
        expectStrokesOnPaper(stored);
    }

    // Opened again from the list, as the database holds it, and its PDF made again.
    ASSERT_TRUE(driver->tapButton(text("ORDERLIST")));
    driver->advance(1);
    ASSERT_EQ(top<QuoteOrderHistoryController>(), list);
    long row = -1;
    for (size_t i = 0; i < list->selectOrders().size(); ++i)
        if (list->selectOrders()[i]->number == number)
            row = long(i);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(driver->tapRow(list->tableOrders(), row));
    driver->advance(1);
    auto reopened = top<QuoteOrderViewController>();
    ASSERT_TRUE(reopened);
    ASSERT_NE(reopened, editor);
    EXPECT_EQ(reopened->quoteOrder()->signature, stored);
    ASSERT_TRUE(driver->tapButton(text("VIEWINPDF")));
    driver->advance(1);
    place = signaturePlace();
    ASSERT_TRUE(place && place->image());
    auto pdf = top<QuoteOrderPDFViewController>()->createPDFData();
    ASSERT_TRUE(pdf);
    {
        SCOPED_TRACE("the reopened order's PDF");
        // The preview's place is the page's: the picture fills its 192 x 132.
        const CGRect frame = place->frame();
        for (const auto& spot : spots) {
            SCOPED_TRACE(spot.name);
            auto pixel = PdfReadBack::pixelAt(
                *pdf, 1, frame.origin.x + spot.x * frame.size.width, frame.origin.y + spot.y * frame.size.height);
            ASSERT_TRUE(pixel);
            const unsigned b = (((*pixel >> 16) & 0xFF) + ((*pixel >> 8) & 0xFF) + (*pixel & 0xFF)) / 3;
            EXPECT_TRUE(spot.ink ? inked(b) : paper(b)) << "brightness " << b;
        }
        // The place reaches over the end of the caption and holds the line
        // signed on: the stored signature's paper hides none of them, so
        // whatever is dark there on the unsigned page is dark still.
        auto before = renderedPage(*unsignedPdf, "SignatureRoadUnsigned.png");
        auto after = renderedPage(*pdf, "SignatureRoadReopened.png");
        ASSERT_TRUE(before && after);
        auto brightness = [](const CGPixel& p) { return (unsigned(p.red) + p.green + p.blue) / 3; };
        size_t underneath = 0, hidden = 0;
        for (auto y = size_t(frame.origin.y); y < size_t(CGRectGetMaxY(frame)); ++y)
            for (auto x = size_t(frame.origin.x); x < size_t(CGRectGetMaxX(frame)); ++x) {
                if (!inked(brightness(before->pixelAt(x, y))))
                    continue;
                ++underneath;
                hidden += !inked(brightness(after->pixelAt(x, y)));
            }
        EXPECT_GT(underneath, 100u) << "the caption's end and the line lie under the place";
        EXPECT_EQ(hidden, 0u) << "of " << underneath << " dark points of the page under the signature";
    }
    ASSERT_TRUE(driver->tapButton(text("BACK")));
    driver->advance(1);

    // Submitted: the company receives the very picture stored.
    ASSERT_TRUE(driver->tapButton(text("SUBMIT")));
    ASSERT_TRUE(pumpMainRunLoopUntil(
        [&] { return driver->visibleAlert() && driver->visibleAlert()->message() == text("SUCCESSFULLYSUBMIT"); }, 30));
    auto uploads = server.receivedFor(FakeCompanyServer::kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    QDJsonParser parser;
    auto sent = parser.objectWithString(uploads[0].parameters["syncData"].stringValue());
    ASSERT_TRUE(sent && (*sent)["order"].isArray() && (*sent)["order"].arrayValue().size() == 1);
    const Value& order = (*sent)["order"].arrayValue()[0];
    EXPECT_EQ(order["order_number"].stringValue(), number);
    const std::string received = order["signature"].stringValue();
    EXPECT_EQ(received, stored);
    {
        SCOPED_TRACE("the signature the company received");
        expectStrokesOnPaper(received);
    }
}

}  // namespace
