#pragma once

// Quote orders and their lines: reading them into records and back, local
// (negative) ids for orders and lines made on the device, the submission
// dictionary and its JSON text, the server's ids once it has taken an order,
// the order history the server sends back, and the statistics that decide how
// much history to fetch. Order and line dates ("MM/dd/yyyy HH:mm:ss") are
// ordered and compared as dates.

#include "Database/BaseDataModel.h"
#include "Database/QuoteOrderEntity.h"
#include "Database/SaveResult.h"
#include "Database/corvelle_customer_Entity.h"
#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QuoteOrderModel : public BaseDataModel {
public:
    // An order as an upload carried it, for its answer to mark by id: an id
    // freed by a deletion is taken by the next new order, so the id alone
    // could name an order the upload never carried.
    struct SentOrder {
        int id = 0;
        std::string number;
        std::string cdate;
        // The order with its lines as the request carried them: an order
        // saved again with a change while the answer was on its way holds
        // what the company never got. Absent, the number and creation time
        // stand for it.
        std::optional<Value> content;
    };

    bool updateVersion() override;
    bool alterQuoteOrderItemTable();
    bool updateOrderCustomer();
    bool alterQuoteOrderTableAddDiscountRat();
    bool alterQuoteOrderTableAddSignature();
    bool alterQuoteOrderTableAddSnapshotColumns();
    bool createCustomerView();
    bool moveHistoryCustomerInfo();
    bool convertOrderToLocal();

    // type 1 submitted, 2 not submitted, anything else all; a search text that
    // is not blank keeps the orders whose customer name or number contains it.
    EntityList<QuoteOrderEntity> fetchQuoteOrdersCondition(int type, const std::optional<std::string>& condition);
    // Nothing for order id 0.
    std::optional<EntityList<QuoteOrderItemEntity>> fetchQuoteOrderItemsWithQuoteOrder(int orderId);
    // The order's id (non-zero) on success, 0 on failure.
    [[nodiscard]] int saveQuoteOrder(const std::shared_ptr<QuoteOrderEntity>& order);
    [[nodiscard]] bool saveQuoteOrderItem(const std::shared_ptr<QuoteOrderItemEntity>& item);
    // Puts the order in place of its stored copy: the stored lines of a saved
    // order go and the order is saved with its lines, in one batch. On failure
    // the file is as it was and the order keeps the ids it came with.
    [[nodiscard]] bool replaceQuoteOrder(const std::shared_ptr<QuoteOrderEntity>& order);
    [[nodiscard]] bool removeQuoteOrder(int orderId);
    [[nodiscard]] bool removeQuoteOrderItem(const std::shared_ptr<QuoteOrderItemEntity>& item);
    [[nodiscard]] bool removeQuoteOrderItemsByQuoteOrderID(int orderId);
    [[nodiscard]] bool updateOrderSignatureWithOrderId(const std::optional<std::string>& signature, int orderId);
    // The largest absolute order id and line id (0 for an empty table).
    int retriveMaxOrderID();
    int retriveMaxOrderItemID();
    // Moves the orders of each customer's local id (pid) to its server id.
    [[nodiscard]] bool updateOrderTable(const OptionalEntityList<corvelle_customer_Entity>& customers);

    // {"order": [order dictionaries with their "order_item"]} of the orders not yet uploaded.
    Value fetchUnsubmittedQuoteOrdersDic(int orderId);
    // {"order_items": [...]}; nothing for order id 0.
    std::optional<Value> fetchQuoteOrderItemsDicWithQuoteOrder(int orderId);
    std::optional<std::string> fetchQuoteOrdersDicString(int orderId);
    // Marks the order (0: every order an upload of all unsubmitted ones
    // sends) uploaded, through storeUploadAnswer.
    SaveResult setQuoteOrdersToUploaded(int orderId);
    // Marks the orders with that number uploaded, through storeUploadAnswer;
    // nothing to save for no number or an empty one.
    SaveResult setQuoteOrdersUploadedWithOrderNumber(const std::optional<std::string>& orderNumber);
    // The order and its lines move to the server's id together, or neither does.
    [[nodiscard]] bool updateOrderIdWithCmsOrderID(int localOrderId, int serverOrderId);
    // The server's answer to an upload, stored whole or not at all: every
    // order number sent is marked uploaded, and each (number, server id) pair
    // moves that order with its lines to the server's id; the orders in
    // `sentById` are marked uploaded by their ids while they are still as
    // sent (the same order and lines, or without them the same number and
    // creation time). A pair whose number one of those carried moves only the
    // order marked under it: one changed since stays unsent under its own id.
    // Nothing to save when the answer names nothing.
    SaveResult storeUploadAnswer(const std::vector<std::string>& sentNumbers,
        const std::vector<std::pair<std::string, int>>& serverIds, const std::vector<SentOrder>& sentById = {});
    int getLocalOrderIdWithOrderNumber(const std::optional<std::string>& orderNumber);
    // The number of the stored order with that id (empty when it has none);
    // nothing when no order has that id.
    std::optional<std::string> getOrderNumberWithOrderId(int orderId);
    int getOrderIDWithOrderNumber(const std::optional<std::string>& orderNumber);

    // False when the order (or line) was refused or could not be stored.
    [[nodiscard]] bool updateLocalHistoryOrderFromServer(const Value& order);
    [[nodiscard]] bool updateLocalHistoryOrderItemFromServer(const Value& item);
    // One page of history in one batch: its orders, then its lines. Orders
    // and lines history may not take are skipped, as above, and so is a line
    // of an order the page did not store; a write that fails undoes the
    // whole page.
    SaveResult saveOrderHistory(const std::vector<Value>& orders, const std::vector<Value>& items);
    [[nodiscard]] bool saveQuoteOrderWithDic(const Value& order);
    [[nodiscard]] bool saveQuoteOrderItemWithDic(const Value& item);

    // The signed-in account's submitted orders.
    std::optional<std::string> retriveEarliestSubmittedOrderTime();
    std::optional<std::string> retriveLatestSubmittedOrderTime();
    double timeDurationOfAllSubmittedOrder();
    int numberOfAllSubmittedlOrder();

private:
    // Whether the unsent order with that id reads, lines and all, as `sent`.
    bool stillAsSent(int orderId, const Value& sent);
    enum class HistoryRow { Stored, Refused, Failed };
    HistoryRow storeHistoryOrder(const Value& order);
    HistoryRow storeHistoryLine(const Value& item);
};
