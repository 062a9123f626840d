/*
 * A process-wide store for quote orders. It keeps the order being edited (curQuoteOrder) and an
 * order begun from the catalogue that no editor has taken yet (addQuoteOrder); the two can be the
 * same object. It adds products to the current order and saves or copies orders through
 * DataAccessManager, making sure a new order's number is free before it is stored. It answers the
 * unsaved-work question for the pending order. It uploads orders and downloads history: each
 * upload request's orders are kept by request code until the matching reply marks them, and an
 * offline session logs in first, with needWork_ saying which job to resume.
 */
#include "Classes/OrderStore/QuoteOrderStore.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <mutex>
#include <vector>

namespace {

std::mutex& classLock()
{
    // Guards creation and release of the single instance held in slot().
    static std::mutex lock;
    return lock;
}

std::shared_ptr<QuoteOrderStore>& slot()
{
    static std::shared_ptr<QuoteOrderStore> instance;
    return instance;
}

// Module positions of the customers and the quote-order tabs in the configuration.
constexpr int kCustomerModule = 2;
constexpr int kQuoteOrderModule = 5;

// The lookup is by product id; the existing comment below covers a missing price row.
std::shared_ptr<corvelle_product_price_Entity> priceOf(int productId)
{
    auto price = DataAccessManager::sharedDataModel()->getPriceEntityByProductId(productId);
    // A product without a price row is priced as an empty record.
    return price ? price : std::make_shared<corvelle_product_price_Entity>();
}

bool hasStatus(const NetBaseRst& reply, const char* status)
{
    // A reply with no status never matches.
    return reply.status == std::optional<std::string>(status);
}

// The server's order id: a whole number, given as a number or as a text of digits.
std::optional<int> serverOrderId(const Value& value)
{
    // For example, 42 and 42.0 give 42; 42.5 gives nothing; the text "17" gives 17, while "17a"
    // and empty text give nothing.
    if (value.isInteger())
        return value.intValue();
    if (value.isReal()) {
        const double d = value.doubleValue();
        if (d == static_cast<double>(static_cast<long>(d)) && d >= INT_MIN && d <= INT_MAX)
            return static_cast<int>(d);
        return std::nullopt;
    }
    if (value.isString()) {
        const std::string text = value.stringValue();
        int id = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty())
            return id;
    }
    return std::nullopt;
}

// The number one second on: an order number is the account id, "_" and the
// time it was made as "yyMMddHHmmss".
std::string numberOneSecondOn(const std::string& number)
{
    const NSDateFormatter format("yyMMddHHmmss");
    const auto cut = number.rfind('_');
    // A number without "_" keeps all its text as the prefix and gets the current time plus one
    // second. A suffix that does not parse also falls back to the current time plus one second.
    const std::string prefix = cut == std::string::npos ? number + "_" : number.substr(0, cut + 1);
    const auto made
        = cut == std::string::npos ? std::nullopt : format.dateFromString(std::string_view(number).substr(cut + 1));
    return prefix + format.stringFromDate(NSDate::dateByAddingTimeInterval(made.value_or(Clock::wallNow()), 1));
}

// Upload replies, server ids and history all find an order by its number,
// and two orders made within one second would share it: an order about to
// be stored for the first time steps to the next second no stored order has.
void takeFreeOrderNumber(QuoteOrderEntity& order)
{
    // Only an order never stored (serial 0) that has a number is renumbered. The loop ends at the
    // first number for which the lookup returns 0.
    if (order.serial != 0 || !order.number)
        return;
    auto data = DataAccessManager::sharedDataModel();
    while (data->getLocalOrderIdWithOrderNumber(order.number) != 0)
        order.number = numberOneSecondOn(*order.number);
}

}  // namespace

std::shared_ptr<QuoteOrderStore> QuoteOrderStore::sharedQuoteOrderStore()
{
    std::lock_guard<std::mutex> guard(classLock());
    if (!slot()) {
        // The instance is created once, on first use, and registered as a holder of unsaved work.
        slot() = std::make_shared<QuoteOrderStore>(Passkey {});
        UnsavedWork::addHolder(slot());
    }
    return slot();
}

void QuoteOrderStore::freeInstance()
{
    std::shared_ptr<QuoteOrderStore> ending;
    std::lock_guard<std::mutex> guard(classLock());
    // ending is declared before the guard, so it is destroyed after the lock is released. The
    // store is therefore torn down outside the lock.
    ending = std::move(slot());
}

QuoteOrderStore::QuoteOrderStore(Passkey) { loadByConfig(); }

void QuoteOrderStore::loadByConfig()
{
    auto config = ConfigManager::sharedInstance();
    isCustomerOnShow = config->isOnShow(kCustomerModule);
    m_isOrderOnShow = config->isOnShow(kQuoteOrderModule);
}

std::shared_ptr<QuoteOrderEntity> QuoteOrderStore::createNewQuoteOrder()
{
    // Repeated calls return the same pending order until something resets addQuoteOrder. A new
    // order starts in edit mode with a discount rate of 100.
    if (!addQuoteOrder) {
        auto order = std::make_shared<QuoteOrderEntity>();
        order->isInEdit = true;
        order->discountRat = 100;
        addQuoteOrder = order;
    }
    return addQuoteOrder;
}

bool QuoteOrderStore::diffItemCYExist(const corvelle_product_Entity& product) const
{
    // With no current order, or one with no lines, currencies cannot clash.
    if (!curQuoteOrder || curQuoteOrder->items.empty())
        return false;
    const auto currency = priceOf(product.product_id)->currency;
    for (const auto& item : curQuoteOrder->items) {
        // A line with no currency counts as different.
        if (item && (!item->currency || item->currency != currency))
            return true;
    }
    return false;
}

bool QuoteOrderStore::addToOrder(const std::shared_ptr<corvelle_product_Entity>& product)
{
    // A missing product adds nothing but is still reported as success. Only a signed order
    // refuses.
    if (!product)
        return true;
    if (isCurrentQuoteOrderSigned()) {
        NSLog("A product was not added to the order being written: the order is signed");
        return false;
    }
    // With no current order, the delegate is first asked to close its view. If that still leaves
    // none, the pending catalogue order becomes the current one.
    if (!curQuoteOrder)
        popDelegateView();
    if (!curQuoteOrder)
        curQuoteOrder = createNewQuoteOrder();
    auto order = curQuoteOrder;

    std::shared_ptr<QuoteOrderItemEntity> same;
    for (const auto& item : order->items) {
        // The product id must match, and the line either has no attributes or the same attributes
        // as the product.
        if (item && item->product && item->product->product_id == product->product_id
            && (isBlank(item->attributes) || item->attributes == product->attributes)) {
            same = item;
            break;
        }
    }
    if (same) {
        // A line without attributes takes in the product whatever was chosen.
        same->quantity += product->count;
    } else {
        auto price = priceOf(product->product_id);
        // The order's currency is set to the price currency of the product just added as a new
        // line.
        order->currency = price->currency;
        auto item = QuoteOrderItemEntity::newLine({ .product = product,
            .currency = price->currency,
            .quantity = product->count,
            .sku = product->product_sku,
            .name = product->product_name,
            .attributes = product->attributes,
            .price = price->price,
            .finalPrice = retriveProductPriceWithProductIDProductCount(product->product_id, 1) });
        // The line of a stored order keeps its order id; its own id is left
        // for the line save, which keeps ids unique over every order's lines.
        if (order->serial != 0)
            item->orderID = order->serial;
        order->items.push_back(item);
        // The tab badge shows the number of lines, so adding to an existing line leaves it
        // unchanged.
        showOrderCount(stringWithFormat("%d", static_cast<int>(order->items.size())));
    }
    // Any order discount typed before no longer fits the new total.
    order->setDiscount(-1);
    order->discountRat = PublicFunction::shownDiscountRatFromAbsolute(100);
    return true;
}

bool QuoteOrderStore::isCurrentQuoteOrderSigned() const { return curQuoteOrder && !isBlank(curQuoteOrder->signature); }

void QuoteOrderStore::getItemNumberInOrder(corvelle_product_Entity& product) const
{
    product.itemNumberInOrder = 0;
    if (!curQuoteOrder)
        return;
    for (const auto& item : curQuoteOrder->items) {
        // Quantities are summed over every line of the product, whatever its attributes.
        if (item && item->product && item->product->product_id == product.product_id)
            product.itemNumberInOrder += static_cast<unsigned>(item->quantity);
    }
}

std::string QuoteOrderStore::orderChangedTitle(const QuoteOrderEntity& order)
{
    const auto lines = static_cast<int>(order.items.size());
    // Exactly one line uses the singular text; any other count, including 0, uses the plural with
    // the number.
    const std::string count = lines == 1 ? text("ORDERLINE") : stringWithFormat(text("ORDERLINES"), lines);
    if (isBlank(order.customerName))
        return stringWithFormat(text("ORDERCHANGEDNOCUSTOMER"), count);
    return stringWithFormat(text("ORDERCHANGEDFOR"), *order.customerName, count);
}

double QuoteOrderStore::retriveProductPriceWithProductIDProductCount(int productId, int /*count*/) const
{
    auto price = priceOf(productId);
    // A product without a price row reads the fields of an empty record.
    return price->discount_flag ? price->discount_price : price->price;
}

unsigned QuoteOrderStore::getCurrentQuoteOrderItemsCount() const
{
    return curQuoteOrder ? static_cast<unsigned>(curQuoteOrder->items.size()) : 0u;
}

void QuoteOrderStore::removeCurrentQuoteOrder()
{
    curQuoteOrder.reset();
    // If a pending catalogue order exists it is dropped and the view stays. Otherwise the
    // delegate's view is closed.
    if (addQuoteOrder)
        addQuoteOrder.reset();
    else
        popDelegateView();
}

SaveResult QuoteOrderStore::saveCurrentQuoteOrder()
{
    auto order = curQuoteOrder;
    // With no current order nothing is written. A failed write keeps the order current.
    if (!order)
        return SaveResult::Kind::NothingToSave;
    if (!replaceStoredQuoteOrder(order))
        return SaveResult::Kind::Failed;
    // The lines stay in memory: an editor may still be showing this order.
    removeCurrentQuoteOrder();
    return SaveResult::Kind::Saved;
}

bool QuoteOrderStore::replaceStoredQuoteOrder(const std::shared_ptr<QuoteOrderEntity>& order)
{
    if (!order)
        return false;
    // A failed save must not leave the order under a number it never got.
    const auto orderNumber = order->number;
    // The original number is saved above and restored if the write fails; the existing comment
    // gives the reason.
    takeFreeOrderNumber(*order);
    if (DataAccessManager::sharedDataModel()->replaceQuoteOrder(order))
        return true;
    order->number = orderNumber;
    return false;
}

SaveResult QuoteOrderStore::copyQuoteOrderEntity(const std::shared_ptr<QuoteOrderEntity>& order)
{
    if (!order)
        return SaveResult::Kind::NothingToSave;
    // The duplicate is saved as a new order and needs a free number of its own. saveQuoteOrder
    // returning 0 counts as failure.
    auto copy = order->duplicateOrder();
    takeFreeOrderNumber(*copy);
    return SaveResult::of(DataAccessManager::sharedDataModel()->saveQuoteOrder(copy) != 0);
}

bool QuoteOrderStore::updateOrderTable(const EntityList<corvelle_customer_Entity>& customers)
{
    // Orders in memory follow only what the file did.
    if (!DataAccessManager::sharedDataModel()->updateOrderTable(customers)) {
        NSLog("moving the stored orders to their customers' new ids failed");
        return false;
    }
    // Each customer's pid is the old id and customer_id the new one. Both in-memory orders are
    // moved across, and the delegate is told of every pair.
    for (const auto& customer : customers) {
        if (!customer)
            continue;
        if (addQuoteOrder && addQuoteOrder->customerId == customer->pid)
            addQuoteOrder->customerId = customer->customer_id;
        if (curQuoteOrder && curQuoteOrder->customerId == customer->pid)
            curQuoteOrder->customerId = customer->customer_id;
        if (auto d = delegate())
            d->updateCustomerIdNewId(customer->pid, customer->customer_id);
    }
    return true;
}

EntityList<QuoteOrderEntity> QuoteOrderStore::fetchQuoteOrdersCondition(
    int type, const std::optional<std::string>& condition)
{
    return DataAccessManager::sharedDataModel()->fetchQuoteOrdersCondition(type, condition);
}

bool QuoteOrderStore::removeQuoteOrder(int orderId)
{
    return DataAccessManager::sharedDataModel()->removeQuoteOrder(orderId);
}

SaveResult QuoteOrderStore::setQuoteOrdersUploaded(int orderId)
{
    return DataAccessManager::sharedDataModel()->setQuoteOrdersToUploaded(orderId);
}

std::optional<std::string> QuoteOrderStore::fetchQuoteOrdersDicString(int orderId)
{
    return DataAccessManager::sharedDataModel()->fetchQuoteOrdersDicString(orderId);
}

void QuoteOrderStore::showOrderCount(const std::optional<std::string>& count) const
{
    if (auto app = CorvelleAppDelegate::sharedAppDelegate()) {
        if (auto tabs = app->tabBarController())
            tabs->setBadgeValueTabBarItemTagAnimated(count, UITabBarControllerExt::TabQuoteOrder, true);
    }
}

// ---- The new order no editor has taken ----

bool QuoteOrderStore::hasUnsavedWork() const { return addQuoteOrder && addQuoteOrder->hasItems(); }

void QuoteOrderStore::askAboutUnsavedWork(std::function<void()> settled, bool sayWhich)
{
    // The callback runs once the question is settled, unless storing fails.
    m_unsavedWorkSettled = std::move(settled);
    UnsavedWork::showSaveQuestion(m_unsavedWorkQuestion,
        std::static_pointer_cast<UIAlertViewDelegate>(shared_from_this()), 0,
        sayWhich && addQuoteOrder ? std::optional<std::string>(orderChangedTitle(*addQuoteOrder)) : std::nullopt);
}

void QuoteOrderStore::alertViewClickedButtonAtIndex(UIAlertView&, long buttonIndex)
{
    // A strong reference is held while the alert's answer is handled and the callback runs.
    auto keep = shared_from_this();
    if (buttonIndex == 1 && !storePendingOrder()) {
        // Nothing is left behind that could not be stored: the person stays with it.
        auto failed = std::make_shared<UIAlertView>(
            text("NOTIFICATION"), text("FAILED"), std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
        failed->show();
        // On a failed store the callback is kept, so a later answer can still settle the question.
        return;
    }
    // Any answer but index 1 discards the pending order.
    if (buttonIndex != 1)
        dropPendingOrder();
    // The callback is taken out before it runs, so it runs at most once even if it asks again.
    if (auto settled = std::exchange(m_unsavedWorkSettled, nullptr))
        settled();
}

// True when there is nothing to keep, or when storing it worked.
bool QuoteOrderStore::keepUnsavedWork() { return !hasUnsavedWork() || storePendingOrder(); }

bool QuoteOrderStore::storePendingOrder()
{
    auto order = addQuoteOrder;
    if (!order || !replaceStoredQuoteOrder(order)) {
        NSLog("The order begun from the catalogue could not be kept");
        return false;
    }
    NSLog("The order begun from the catalogue was kept unsubmitted: %@", order->number.value_or(std::string()));
    // Once stored, the order leaves edit mode and stops being the pending order.
    order->isInEdit = false;
    dropPendingOrder();
    return true;
}

void QuoteOrderStore::dropPendingOrder()
{
    // The current order is cleared only when it is the pending one itself; an order opened
    // elsewhere stays.
    if (curQuoteOrder == addQuoteOrder)
        curQuoteOrder.reset();
    addQuoteOrder.reset();
    showOrderCount(std::nullopt);
}

void QuoteOrderStore::popDelegateView()
{
    if (auto d = delegate())
        d->popSelfView();
}

// ---- Upload, history and re-login ----

void QuoteOrderStore::startUploadQuoteOrder(int orderId)
{
    auto session = LoginMode::sharedInstance();
    // Online sessions upload at once. Offline sessions remember the order and the job, then log in
    // and resume from reloginFinished. Any other login type does nothing.
    if (session->loginType() == LoginMode::kLoginTypeOnline) {
        requestUploadQuoteOrder(orderId);
    } else if (session->loginType() == LoginMode::kLoginTypeOffline) {
        currentQuoteOrderId_ = orderId;
        needWork_ = NeedWork::Upload;
        requestLogin();
    }
}

void QuoteOrderStore::requestUploadQuoteOrder(int orderId)
{
    currentQuoteOrderId_ = orderId;
    auto data = DataAccessManager::sharedDataModel();
    // Records which orders this request carries so the reply can be checked against them.
    SentOrders sent;
    const Value unsent = data->fetchUnsubmittedQuoteOrdersDic(orderId);
    if (const Value* orders = unsent.find("order")) {
        for (const Value& order : orders->arrayValue()) {
            const Value* id = order.find("order_id");
            // Orders without an id are left out. A missing or non-text number or date becomes
            // empty text, and an empty number is not listed among those that may be marked.
            if (!id)
                continue;
            const Value* number = order.find("order_number");
            const Value* cdate = order.find("cdate");
            QuoteOrderModel::SentOrder carried { id->intValue(),
                number && number->isString() ? number->stringValue() : std::string(),
                cdate && cdate->isString() ? cdate->stringValue() : std::string(), order };
            if (!carried.number.empty())
                sent.numbers.push_back(carried.number);
            sent.orders.push_back(std::move(carried));
        }
    }
    auto request = std::make_shared<RequestUploadQuoteOrder>();
    request->syncData = fetchQuoteOrdersDicString(orderId);
    request->setReceiveDelegete(shared_from_this());
    // The returned code identifies the request. A negative code means nothing was sent and nothing
    // is recorded.
    const int rst = NetworkModel::sharedInstance()->sendRequest(request);
    NSLog("the rst is %d", rst);
    if (rst >= 0)
        m_pendingUploads[rst] = std::move(sent);
}

void QuoteOrderStore::getLastTenOrderHistory()
{
    auto data = DataAccessManager::sharedDataModel();
    const int count = data->numberOfAllSubmittedOrder();
    const double span = data->timeDurationOfAllSubmittedOrder();
    // When enough submitted history is already stored, covering a long enough span, nothing is
    // requested and the delegate is told with no status and no message.
    if (count >= kDeepHistoryCount && span > kDeepHistorySpan) {
        if (auto d = delegate())
            d->finishedSyncHistoryQuoteOrdersMessage(std::nullopt, std::nullopt);
        return;
    }
    getHistoryOrderFromTime(data->retriveEarliestSubmittedOrderTime(), kOrdersPerPage);
}

void QuoteOrderStore::getHistoryOrderFromTime(const std::optional<std::string>& baseTime, int number)
{
    auto session = LoginMode::sharedInstance();
    if (session->loginType() == LoginMode::kLoginTypeOnline) {
        requestSyncHistoryQuoteOrderFromTime(baseTime, number);
    } else if (session->loginType() == LoginMode::kLoginTypeOffline) {
        // After the login reply, the download restarts through getLastTenOrderHistory rather than
        // with these arguments.
        needWork_ = NeedWork::HistoryDownload;
        requestLogin();
    }
}

void QuoteOrderStore::requestSyncHistoryQuoteOrderFromTime(const std::optional<std::string>& baseTime, int number)
{
    auto request = std::make_shared<RequestGetOrderHistory>();
    request->setReceiveDelegete(shared_from_this());
    request->numberOfOrder = number;
    // A missing base time is sent as empty text.
    request->baseTime = baseTime.value_or(std::string());
    NSLog("the rst is %d", NetworkModel::sharedInstance()->sendRequest(request));
}

void QuoteOrderStore::requestLogin()
{
    auto info = LoginMode::sharedInstance()->loginInfo();
    auto request = std::make_shared<RequestLogin>();
    // Without stored login info the request goes out with its fields unset.
    if (info) {
        request->userName = info->accountId;
        request->passWord = info->passWord;
        request->clientID = info->clientId;
        request->deviceID = info->deviceId;
    }
    request->setReceiveDelegete(shared_from_this());
    NetworkModel::sharedInstance()->sendRequest(request);
}

void QuoteOrderStore::ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply)
{
    if (!reply)
        return;
    // Status "207" is handled before the command dispatch, for every kind of reply: any upload
    // waiting under that code is dropped and the session is logged out.
    if (hasStatus(*reply, "207")) {
        m_pendingUploads.erase(reply->requestCode);
        ProtocolServices::logoutWithLockedUser("207", reply->message);
        return;
    }
    switch (reply->cmdCode) {
    case CommandCode::UploadQuoteOrder:
        // An upload reply of any other type is ignored.
        if (auto upload = std::dynamic_pointer_cast<UploadQuoteOrderRst>(reply))
            uploadQuoteOrdersFinished(*upload);
        break;
    case CommandCode::GetOrderHistory:
        getOrderHistoryFinished(reply);
        break;
    case CommandCode::Login:
        reloginFinished(*reply);
        break;
    default:
        break;
    }
}

void QuoteOrderStore::reloginFinished(const NetBaseRst& reply)
{
    // A successful login resumes the remembered job. The upload resumes with the order id saved in
    // startUploadQuoteOrder.
    if (LoginMode::sharedInstance()->applyReloginReply(reply)) {
        if (needWork_ == NeedWork::HistoryDownload)
            getLastTenOrderHistory();
        else if (needWork_ == NeedWork::Upload)
            requestUploadQuoteOrder(currentQuoteOrderId_);
        return;
    }
    auto d = delegate();
    if (!d)
        return;
    // A failed login is reported through the message for the job that was waiting.
    if (needWork_ == NeedWork::HistoryDownload)
        d->finishedSyncHistoryQuoteOrdersMessage(reply.status, reply.message);
    else if (needWork_ == NeedWork::Upload)
        d->finishedUploadQuoteOrdersMessage(reply.status, reply.message);
}

void QuoteOrderStore::uploadQuoteOrdersFinished(const UploadQuoteOrderRst& reply)
{
    auto pending = m_pendingUploads.find(reply.requestCode);
    // Only a reply to a request still waiting here may mark orders.
    if (pending == m_pendingUploads.end())
        return;
    // The entry is moved out and erased first, so a repeated reply with the same code finds
    // nothing.
    const SentOrders sent = std::move(pending->second);
    m_pendingUploads.erase(pending);
    std::optional<std::string> status = reply.status;
    std::optional<std::string> message = reply.message;
    // Orders are marked only on status "200". Any other status is passed to the delegate
    // unchanged.
    if (hasStatus(reply, "200")) {
        std::vector<std::pair<std::string, int>> serverIds;
        for (const Value& entry : reply.orderIdUpdateArray) {
            if (!entry.isDictionary())
                continue;
            const Value* number = entry.find("id");
            const Value* generated = entry.find("generateId");
            // An entry is used only when it has a text "id", taken as the order number, and a
            // "generateId". For example, {"id": N, "generateId": "15"} with N among the sent
            // numbers yields the pair (N, 15).
            if (!number || !generated || !number->isString())
                continue;
            // A number the request did not carry is not this answer's to move.
            if (std::find(sent.numbers.begin(), sent.numbers.end(), number->stringValue()) == sent.numbers.end()) {
                NSLog("the upload's answer names an order its request did not carry");
                continue;
            }
            // Ids of 0 and below are the device's own; a server id is above 0.
            if (auto id = serverOrderId(*generated); id && *id > 0)
                serverIds.emplace_back(number->stringValue(), *id);
        }
        // Orders the device could not mark stay unsent, and the salesperson
        // is told so rather than that they went.
        if (DataAccessManager::sharedDataModel()->storeUploadAnswer({}, serverIds, sent.orders).failed()) {
            NSLog("storing the upload's answer failed");
            status = kNotStored;
            message = text("FAILED");
        }
    }
    // The current upload id is cleared only when no other upload is still waiting.
    if (m_pendingUploads.empty())
        currentQuoteOrderId_ = -1;
    if (auto d = delegate())
        d->finishedUploadQuoteOrdersMessage(status, message);
}

void QuoteOrderStore::getOrderHistoryFinished(const std::shared_ptr<NetBaseRst>& reply)
{
    auto history = std::dynamic_pointer_cast<GetOrderHistoryRst>(reply);
    if (history && hasStatus(*history, "200")) {
        // An empty page of history means the server has no more; the delegate gets kReachEnd in
        // place of a message.
        if (history->orderHistoryArray.empty()) {
            if (auto d = delegate())
                d->finishedSyncHistoryQuoteOrdersMessage(history->status, std::string(kReachEnd));
            return;
        }
        if (DataAccessManager::sharedDataModel()
                ->saveOrderHistory(history->orderHistoryArray, history->orderItemHistoryArray)
                .failed()) {
            NSLog("storing the order history failed");
            if (auto d = delegate())
                d->finishedSyncHistoryQuoteOrdersMessage(std::string(kNotStored), text("FAILED"));
            return;
        }
    }
    // Reached after history was stored, after a non-"200" status, or for a reply that is not
    // history. Each passes the reply's own status and message.
    if (auto d = delegate())
        d->finishedSyncHistoryQuoteOrdersMessage(reply->status, reply->message);
}
