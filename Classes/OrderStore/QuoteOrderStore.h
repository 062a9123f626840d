#pragma once

// The one keeper of the quote order being built on the device: the current
// order that catalogue screens add to and an editor works on, the slot of a
// new order no editor has taken yet, and the module switches of the signed-in
// account. It also stores, copies and lists orders through the data layer,
// uploads orders and fetches the account's order history, signing in again
// first when the session is offline. Main thread only; logout frees it.

#include "Classes/Frame/UnsavedWork.h"
#include "Classes/OrderStore/QuoteOrderStoreDelegate.h"
#include "Database/BaseDataModel.h"
#include "Database/QuoteOrderEntity.h"
#include "Database/QuoteOrderModel.h"
#include "Database/SaveResult.h"
#include "Database/corvelle_customer_Entity.h"
#include "Database/corvelle_product_Entity.h"
#include "Network/Protocol/RequestInterfaceBase.h"
#include "Platform/UIKit/UIAlertView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GetOrderHistoryRst;
class LoginRst;
class UploadQuoteOrderRst;

class QuoteOrderStore : public NetworkRecDelegate,
                        public UnsavedWorkHolder,
                        public UIAlertViewDelegate,
                        public std::enable_shared_from_this<QuoteOrderStore> {
    struct Passkey { };

public:
    static std::shared_ptr<QuoteOrderStore> sharedQuoteOrderStore();
    static void freeInstance();

    // Only sharedQuoteOrderStore makes one.
    explicit QuoteOrderStore(Passkey);
    QuoteOrderStore(const QuoteOrderStore&) = delete;
    QuoteOrderStore& operator=(const QuoteOrderStore&) = delete;

    std::shared_ptr<QuoteOrderEntity> curQuoteOrder;
    std::shared_ptr<QuoteOrderEntity> addQuoteOrder;
    // Written again by the customers tab each time it reads the configuration.
    bool isCustomerOnShow = true;

    bool isOrderOnShow() const { return m_isOrderOnShow; }
    std::shared_ptr<QuoteOrderStoreDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<QuoteOrderStoreDelegate>& delegate) { m_delegate = delegate; }

    void loadByConfig();
    // The order in the slot, made (in edit mode, rate 100) when the slot is empty.
    std::shared_ptr<QuoteOrderEntity> createNewQuoteOrder();
    // Whether a line of the current order is in another currency than the product's price.
    bool diffItemCYExist(const corvelle_product_Entity& product) const;
    // False, adding nothing, when the current order is signed: its customer
    // signed it as its PDF showed it, and a line more would stand under a
    // signature that never covered it.
    bool addToOrder(const std::shared_ptr<corvelle_product_Entity>& product);
    // Whether the current order carries a signature, saved or only drawn.
    bool isCurrentQuoteOrderSigned() const;
    void getItemNumberInOrder(corvelle_product_Entity& product) const;
    // "The order has changed." naming `order` among others that wait: by its
    // customer, else as having none, with its number of lines.
    static std::string orderChangedTitle(const QuoteOrderEntity& order);
    double retriveProductPriceWithProductIDProductCount(int productId, int count) const;
    unsigned getCurrentQuoteOrderItemsCount() const;
    void removeCurrentQuoteOrder();
    // Stores the current order with its lines in one transaction. On success
    // the order leaves the store; on failure nothing is stored and the order
    // stays current so that the user's lines are not lost. Without a current
    // order there is nothing to save.
    SaveResult saveCurrentQuoteOrder();
    // Replaces the stored lines of `order` and stores it with its lines in one
    // transaction; on failure the stored order and the ids in memory are as before.
    [[nodiscard]] bool replaceStoredQuoteOrder(const std::shared_ptr<QuoteOrderEntity>& order);
    // Stores a copy of `order` as a new order; nothing to save without one.
    SaveResult copyQuoteOrderEntity(const std::shared_ptr<QuoteOrderEntity>& order);
    // Moves stored and open orders to their customers' server ids; false, with
    // nothing moved, when the file could not be written.
    [[nodiscard]] bool updateOrderTable(const EntityList<corvelle_customer_Entity>& customers);
    EntityList<QuoteOrderEntity> fetchQuoteOrdersCondition(int type, const std::optional<std::string>& condition);
    [[nodiscard]] bool removeQuoteOrder(int orderId);
    // Marks the order (0: every order an upload of all unsubmitted ones sends)
    // uploaded, as an upload's answer is stored.
    SaveResult setQuoteOrdersUploaded(int orderId);
    std::optional<std::string> fetchQuoteOrdersDicString(int orderId);

    // History stops being fetched once this many submitted orders over this
    // span are on the device.
    static constexpr int kOrdersPerPage = 10;
    static constexpr int kDeepHistoryCount = 60;
    static constexpr double kDeepHistorySpan = 15552000;
    static constexpr const char* kReachEnd = "reachEnd";
    // The status an upload or history page is reported with when the server
    // answered but the device could not store the answer.
    static constexpr const char* kNotStored = "FAILED";

    // Order id 0 uploads every order not yet submitted.
    void startUploadQuoteOrder(int orderId);
    void getLastTenOrderHistory();
    void getHistoryOrderFromTime(const std::optional<std::string>& baseTime, int number);
    void requestUploadQuoteOrder(int orderId);
    void requestSyncHistoryQuoteOrderFromTime(const std::optional<std::string>& baseTime, int number);
    void requestLogin();

    // Unsaved work: lines the catalogue added to a new order that no editor
    // has taken yet (an editor asks about the order it holds itself). Saved,
    // the order joins the stored ones unsubmitted; dropped, the slot empties.
    bool hasUnsavedWork() const override;
    void askAboutUnsavedWork(std::function<void()> settled, bool sayWhich) override;
    bool keepUnsavedWork() override;
    void alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex) override;

    void ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply) override;
    void uploadQuoteOrdersFinished(const UploadQuoteOrderRst& reply);
    void getOrderHistoryFinished(const std::shared_ptr<NetBaseRst>& reply);

    // What to resume after a re-login; every re-login the store sends sets it first.
    enum class NeedWork : int {
        None = 0,
        HistoryDownload = 1,  // getLastTenOrderHistory again
        Upload = 2,  // the upload of currentQuoteOrderId_
    };
    NeedWork needWork_ = NeedWork::None;
    // The order id of the latest upload (0 all unsubmitted), -1 when none was started.
    int currentQuoteOrderId_ = -1;

private:
    void popDelegateView();
    void showOrderCount(const std::optional<std::string>& count) const;
    bool storePendingOrder();
    // Empties the slot of the new order and, when it is that one, the current order.
    void dropPendingOrder();
    void reloginFinished(const NetBaseRst& reply);

    // What each upload request carried, by request tag, so that a reply marks
    // exactly what its own request sent: each order by its id, and only while
    // it is still as sent; the numbers are those a reply may name.
    struct SentOrders {
        std::vector<std::string> numbers;
        std::vector<QuoteOrderModel::SentOrder> orders;
    };
    std::map<int, SentOrders> m_pendingUploads;

    std::function<void()> m_unsavedWorkSettled;
    std::weak_ptr<UIAlertView> m_unsavedWorkQuestion;
    bool m_isOrderOnShow = true;
    std::weak_ptr<QuoteOrderStoreDelegate> m_delegate;
};
