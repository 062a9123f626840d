#include "Platform/WebEngine/WebEngineModule.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct CorvelleCertificateCheck;

// Each page lives in an off-screen window of its own: the engine lays it out
// and paints it there, and the view draws the pictures it is sent.
struct CorvelleWebPage {
    CorvelleWebPageClient client {};
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GCancellable* cancellable = nullptr;
    std::string url;
    // A picture is being taken; another was asked for meanwhile.
    bool snapshotting = false;
    // A finished load waits for the engine to lay the page out once more
    // (see settle()); `loads` counts the starts the client was told of.
    bool settling = false;
    unsigned loads = 0;
    bool dirty = false;
    // The load in progress failed: its end is no finish.
    bool failedThisLoad = false;
    // Some failed loads are made again, and the client sees one load: one
    // refused for a certificate the extra trusted roots vouch for, once the
    // certificate is allowed, and one the network side gave up on without a
    // reason. `retrySource` is the pending new start, `retrying` marks that
    // load until it starts. A cut-off is retried once per load; a vouched
    // for certificate twice, in case the engine still refuses it.
    std::string retryURL;
    guint retrySource = 0;
    bool retrying = false;
    int trustRetries = 0;
    bool cutOffRetried = false;
    // A look of our own at the certificate of a server whose load the
    // network side gave up on, or a wait for a certificate's allowance to
    // reach the engine, under way.
    CorvelleCertificateCheck* check = nullptr;
    // The main frame's last navigation may be sent again without harm (no form posted).
    bool repeatable = true;
    // The client stopped or replaced the load in progress, and no new load
    // has started yet.
    bool superseded = false;
    // Documents the engine has put in place (its commits), the count when the
    // picture in flight was asked for, and the first whose pictures may be
    // drawn: nothing is drawn of a document our check refused once the engine
    // had it, nor of one asked for before the document that replaced it (the
    // engine may have put the refused one in place by the time it answers).
    unsigned commits = 0;
    unsigned snapshotCommit = 0;
    unsigned drawnFromCommit = 0;
    // An empty document is put in place of a refused one: pending, and under way.
    guint blankSource = 0;
    bool blanking = false;
    // Navigations of the page's and its frames' held while their servers'
    // certificates are judged, each by a check of its own.
    std::vector<CorvelleCertificateCheck*> held;
    // The client's own navigation asked for and not yet started: the address
    // of a load, or the kind of a reload or a step in the history.
    bool ownPending = false;
    std::string ownURL;
    int ownKind = CorvelleWebNavigationOther;
    // A redirection of the page's load was refused: the engine ends the load
    // as cut short by a decision, which is told as the refusal it was.
    bool redirectRefused = false;
    // Callbacks of ours on the stack, and the page's end asked for during one:
    // the page goes when the outermost returns, not from under it.
    int depth = 0;
    bool destroyed = false;
};

// Lives until its connection attempt ends, which may be after the page.
struct CorvelleCertificateCheck {
    CorvelleWebPage* page = nullptr;  // null once the page no longer waits for it
    GCancellable* cancellable = g_cancellable_new();
    std::string url;
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags problems = static_cast<GTlsCertificateFlags>(0);
    // The server took the look's connection, whatever it showed after.
    bool connected = false;
    // Once the certificate's allowance has arrived: the load is made again
    // (else it is reported not made).
    bool loadAgain = true;
    // A navigation held until the server's certificate is judged (the
    // check's own reference), and how its refusal is told (see
    // judgeBeforeGoing()).
    WebKitPolicyDecision* decision = nullptr;
    int refusal = 0;
};

namespace {

// Shared by every page: the engine's cache lives where the application says.
WebKitWebContext* sharedContext = nullptr;
CorvelleServerTrust serverTrust = nullptr;
// Seconds a server is given to show its certificate to a look (see
// lookAtCertificate()); CORVELLE_WEB_CERTIFICATE_TIMEOUT sets another.
guint lookTimeout = 30;

// A held navigation goes ahead, or is dropped.
void releaseDecision(CorvelleCertificateCheck* check, bool go)
{
    if (!check->decision)
        return;
    if (go)
        webkit_policy_decision_use(check->decision);
    else
        webkit_policy_decision_ignore(check->decision);
    g_clear_object(&check->decision);
}

void detach(CorvelleCertificateCheck* check)
{
    check->page = nullptr;
    // A navigation held for a judgement no longer wanted does not go.
    releaseDecision(check, false);
    g_cancellable_cancel(check->cancellable);
}

void cancelRetry(CorvelleWebPage* page)
{
    if (page->retrySource)
        g_source_remove(page->retrySource);
    page->retrySource = 0;
    page->retrying = false;
    if (page->check)
        detach(page->check);
    page->check = nullptr;
}

// The navigations held for judgements end unmade: the page's load is
// replaced or stopped, or the page is destroyed.
void dropHeld(CorvelleWebPage* page)
{
    for (CorvelleCertificateCheck* check : page->held)
        detach(check);
    page->held.clear();
}

// The client's own load takes the place of a refused document.
void cancelBlank(CorvelleWebPage* page)
{
    if (page->blankSource)
        g_source_remove(page->blankSource);
    page->blankSource = 0;
    page->blanking = false;
}

// The document in place is one our check refused: nothing of it is shown, and
// no taps or keys go to it.
int showsRefused(CorvelleWebPage* page) { return page->commits < page->drawnFromCommit; }

void freePage(CorvelleWebPage* page)
{
    g_object_unref(page->cancellable);
    delete page;
}

// Counts a callback from the engine; the page is freed at the end of the
// outermost one when it was destroyed meanwhile.
class Entered {
public:
    explicit Entered(CorvelleWebPage* page)
        : m_page(page)
    {
        ++m_page->depth;
    }
    ~Entered()
    {
        if (--m_page->depth == 0 && m_page->destroyed && !m_page->snapshotting && !m_page->settling)
            freePage(m_page);
    }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    bool live() const { return !m_page->destroyed; }

private:
    CorvelleWebPage* m_page;
};

// What takes the place of a refused document.
constexpr const char* kBlank = "about:blank";
constexpr const char* kNotTrusted = "The server's certificate is not trusted";
constexpr const char* kNoCertificate = "The server showed no certificate to be checked";

bool isSecure(const char* url) { return url && g_ascii_strncasecmp(url, "https:", 6) == 0; }

// How a navigation refused for its server is told to the client.
enum Refusal {
    // A frame's, or one the page made of itself: not at all (it is logged).
    RefusedQuietly,
    // The client's own, or a person's tap: as a load that started and failed.
    RefusedAsALoad,
    // A load the client was told of already, made again: as its failure.
    RefusedAsAFailure,
    // A redirection of a load under way: by the engine's end of that load.
    RefusedRedirection,
};

void judgeBeforeGoing(CorvelleWebPage* page, const char* url, WebKitPolicyDecision* decision, Refusal refusal);

// Whether two addresses name the same resource, as the engine may write one
// the client gave (a default port left out, a path of "/" added).
bool sameAddress(const std::string& a, const char* b)
{
    if (!b)
        return false;
    if (a == b)
        return true;
    constexpr auto flags = static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_SCHEME_NORMALIZE);
    GUri* first = g_uri_parse(a.c_str(), flags, nullptr);
    GUri* second = g_uri_parse(b, flags, nullptr);
    auto same = [](const char* x, const char* y) { return g_strcmp0(x, y) == 0; };
    auto sameIgnoringCase
        = [](const char* x, const char* y) { return (!x && !y) || (x && y && g_ascii_strcasecmp(x, y) == 0); };
    bool equal = first && second && sameIgnoringCase(g_uri_get_scheme(first), g_uri_get_scheme(second))
        && sameIgnoringCase(g_uri_get_host(first), g_uri_get_host(second))
        && g_uri_get_port(first) == g_uri_get_port(second) && same(g_uri_get_path(first), g_uri_get_path(second))
        && same(g_uri_get_query(first), g_uri_get_query(second));
    if (first)
        g_uri_unref(first);
    if (second)
        g_uri_unref(second);
    return equal;
}

guint32 eventTime() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

GdkDevice* pointerDevice() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }

GdkDevice* keyboardDevice() { return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())); }

// Hands an event made here to the page's widget the way the display would.
void deliver(CorvelleWebPage* page, GdkEvent* event, GdkDevice* device)
{
    if (device)
        gdk_event_set_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

GdkWindow* targetWindow(CorvelleWebPage* page)
{
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(page->view));
    return window ? GDK_WINDOW(g_object_ref(window)) : nullptr;
}

void snapshotTaken(GObject* source, GAsyncResult* result, gpointer data);

void requestSnapshot(CorvelleWebPage* page)
{
    if (page->destroyed)
        return;
    if (page->snapshotting) {
        page->dirty = true;
        return;
    }
    page->snapshotting = true;
    page->dirty = false;
    page->snapshotCommit = page->commits;
    webkit_web_view_get_snapshot(page->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
        page->cancellable, snapshotTaken, page);
}

void snapshotTaken(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* page = static_cast<CorvelleWebPage*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error)
        g_error_free(error);
    page->snapshotting = false;
    {
        Entered entered(page);
        if (surface && entered.live() && page->snapshotCommit >= page->drawnFromCommit) {
            // The engine may answer with a surface of another kind: copy it into plain pixels.
            int width = 0;
            int height = 0;
            if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
                width = cairo_image_surface_get_width(surface);
                height = cairo_image_surface_get_height(surface);
            } else {
                gtk_widget_get_size_request(GTK_WIDGET(page->view), &width, &height);
            }
            cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t* cr = cairo_create(image);
            cairo_set_source_surface(cr, surface, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(image);
            if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && page->client.painted)
                page->client.painted(page->client.context, cairo_image_surface_get_data(image), width, height,
                    cairo_image_surface_get_stride(image));
            cairo_surface_destroy(image);
        }
        if (entered.live() && page->dirty)
            requestSnapshot(page);
    }
    if (surface)
        cairo_surface_destroy(surface);
}

CorvelleWebNavigation navigationOf(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return CorvelleWebNavigationLinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return CorvelleWebNavigationFormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return CorvelleWebNavigationBackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return CorvelleWebNavigationReload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return CorvelleWebNavigationFormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
        break;
    }
    return CorvelleWebNavigationOther;
}

CorvelleWebLoadFailure failureOf(const GError* error)
{
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        return CorvelleWebLoadFailureCancelled;
    if (error->domain == G_RESOLVER_ERROR || (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_HOST_NOT_FOUND))
        return CorvelleWebLoadFailureHostNotFound;
    if (error->domain == G_IO_ERROR || error->domain == WEBKIT_NETWORK_ERROR)
        return CorvelleWebLoadFailureCannotConnect;
    // The answer was no HTTP the network library could read.
    if (error->domain == g_quark_try_string("soup-session-error-quark"))
        return CorvelleWebLoadFailureBadServerResponse;
    if (error->domain == G_TLS_ERROR)
        return CorvelleWebLoadFailureUntrustedServer;
    if (error->domain == WEBKIT_POLICY_ERROR)
        return CorvelleWebLoadFailureInterrupted;
    return CorvelleWebLoadFailureOther;
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* page = static_cast<CorvelleWebPage*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action
        = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* url = webkit_uri_request_get_uri(request);
    // The empty document put in place of a refused one is none of the client's.
    if (page->blanking && url && strcmp(url, kBlank) == 0) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // The client already let this navigation go when it was first made.
    const bool again = page->retrying && url && page->retryURL == url;
    g_object_ref(decision);
    bool allowed = true;
    if (!again) {
        const char* method = webkit_uri_request_get_http_method(request);
        page->repeatable = !method || g_ascii_strcasecmp(method, "GET") == 0 || g_ascii_strcasecmp(method, "HEAD") == 0;
        Entered entered(page);
        if (page->client.shouldNavigate)
            allowed = page->client.shouldNavigate(page->client.context, url ? url : "",
                navigationOf(webkit_navigation_action_get_navigation_type(action)));
        if (!entered.live())
            allowed = false;
    }
    if (allowed && isSecure(url)) {
        // The engine asks of its frames' navigations too, and tells nothing
        // of which frame navigates: a refusal is told as a load only for
        // what the client knows as the page's load.
        const int kind = navigationOf(webkit_navigation_action_get_navigation_type(action));
        const bool own = page->ownPending
            && (page->ownKind == CorvelleWebNavigationOther ? sameAddress(page->ownURL, url) : kind == page->ownKind);
        Refusal refusal = RefusedQuietly;
        if (webkit_navigation_action_is_redirect(action))
            refusal = RefusedRedirection;
        else if (again)
            refusal = RefusedAsAFailure;
        else if (own || webkit_navigation_action_is_user_gesture(action))
            refusal = RefusedAsALoad;
        if (own)
            page->ownPending = false;
        // Held, with the reference, until the server's certificate is judged.
        judgeBeforeGoing(page, url, decision, refusal);
        return TRUE;
    }
    if (allowed)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
    return TRUE;
}

struct Settling {
    CorvelleWebPage* page;
    unsigned load;
};

void settled(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Settling> settling(static_cast<Settling*>(data));
    CorvelleWebPage* page = settling->page;
    if (cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr))
        cairo_surface_destroy(surface);
    page->settling = false;
    Entered entered(page);
    // A load started or asked for since, or a stop, ends this one otherwise.
    if (!entered.live() || settling->load != page->loads || page->superseded)
        return;
    // The picture comes before the finish is told, so that a page that has
    // finished is drawn as it now is.
    requestSnapshot(page);
    if (page->client.finished)
        page->client.finished(page->client.context);
}

// The engine sizes a picture with alternative text whose answer is a failure
// (a 404) that comes while the page is first being laid out, as it does on
// a long page, from the missing-picture mark's shape instead of its text: a
// square as wide as the page, over what follows (its links too), and it stays
// so. Only a new reckoning of the picture's style sizes it again, and the
// page is laid out anew on the engine's next frame. A finished load has had
// the answers to all its pictures, so its styles are reckoned again then
// (the zoom is moved away and back: the engine takes both in order and lays
// the page out at its own zoom), and the finish is told with a picture
// taken once the engine has laid it out so.
void settle(CorvelleWebPage* page)
{
    double zoom = webkit_web_view_get_zoom_level(page->view);
    webkit_web_view_set_zoom_level(page->view, zoom * 1.01);
    webkit_web_view_set_zoom_level(page->view, zoom);
    page->settling = true;
    // A picture has the engine bring the page's styles and layout up to
    // date; the one that follows shows what that layout moved.
    webkit_web_view_get_snapshot(page->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
        page->cancellable, settled, new Settling { page, page->loads });
}

// A load the client is told of begins.
void tellStarted(CorvelleWebPage* page)
{
    page->ownPending = false;
    page->redirectRefused = false;
    page->superseded = false;
    ++page->loads;
    page->trustRetries = 0;
    page->cutOffRetried = false;
    if (page->client.started)
        page->client.started(page->client.context);
}

void documentCommitted(CorvelleWebPage* page);

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* page = static_cast<CorvelleWebPage*>(data);
    Entered entered(page);
    if (event == WEBKIT_LOAD_STARTED) {
        page->failedThisLoad = false;
        if (page->blanking) {
            // Not the client's load: its end is no finish.
            page->failedThisLoad = true;
            return;
        }
        if (page->retrying) {
            // The client was told of this load's start the first time.
            page->retrying = false;
            return;
        }
        tellStarted(page);
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        documentCommitted(page);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        if (!page->failedThisLoad)
            settle(page);
    }
}

void reportFailure(CorvelleWebPage* page, const char* url, int failure, const char* message)
{
    page->failedThisLoad = true;
    Entered entered(page);
    if (page->client.failed)
        page->client.failed(page->client.context, url ? url : "", failure, message ? message : "");
}

gboolean retryLoad(gpointer data)
{
    auto* page = static_cast<CorvelleWebPage*>(data);
    page->retrySource = 0;
    page->retrying = true;
    webkit_web_view_load_uri(page->view, page->retryURL.c_str());
    return G_SOURCE_REMOVE;
}

// Made again from the main loop, not from inside the engine's report; the
// failed load's end is no finish.
void scheduleRetry(CorvelleWebPage* page, const char* url)
{
    page->failedThisLoad = true;
    page->retryURL = url;
    cancelRetry(page);
    page->retrySource = g_idle_add(retryLoad, page);
}

// The engine trusts the system's certificate store alone, and whatever leads
// to one of its roots: a page's server is judged as the HTTP engine judges
// its own (the file SSL_CERT_FILE names may hold a company's own authority;
// a weak key or a certificate for a client's use is refused), on the
// certificates the server presented and the host the page asked for.
bool trustedAsTheHTTPEngineTrusts(GTlsCertificate* certificate, const char* url)
{
    if (!serverTrust || !certificate || !url)
        return false;
    GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return false;
    std::vector<GByteArray*> presented;
    for (GTlsCertificate* c = certificate; c; c = g_tls_certificate_get_issuer(c)) {
        GByteArray* der = nullptr;
        g_object_get(c, "certificate", &der, nullptr);
        if (!der)
            break;
        presented.push_back(der);
    }
    std::vector<const unsigned char*> bytes;
    std::vector<size_t> sizes;
    for (GByteArray* der : presented) {
        bytes.push_back(der->data);
        sizes.push_back(der->len);
    }
    const char* host = g_uri_get_host(uri);
    bool trusted = host && !presented.empty() && serverTrust(bytes.data(), sizes.data(), bytes.size(), host);
    for (GByteArray* der : presented)
        g_byte_array_unref(der);
    g_uri_unref(uri);
    return trusted;
}

gboolean blankRefused(gpointer data)
{
    auto* page = static_cast<CorvelleWebPage*>(data);
    page->blankSource = 0;
    page->blanking = true;
    webkit_web_view_load_uri(page->view, kBlank);
    return G_SOURCE_REMOVE;
}

// The engine put in place a document from a server our check refuses: one
// that showed our look at it another certificate than the engine's own
// connection got, or that the engine reached by a way our look could not.
// The load fails as a refused certificate's does, nothing of the document is
// drawn or touched, and an empty one takes its place.
void documentCommitted(CorvelleWebPage* page)
{
    ++page->commits;
    if (page->blanking) {
        page->blanking = false;
        requestSnapshot(page);
        return;
    }
    const char* url = webkit_web_view_get_uri(page->view);
    if (!isSecure(url))
        return;
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors {};
    if (webkit_web_view_get_tls_info(page->view, &certificate, &errors)
        && trustedAsTheHTTPEngineTrusts(certificate, url))
        return;
    page->drawnFromCommit = page->commits + 1;
    const std::string refused = url;
    // What the engine still tells of this load is of a load ended.
    page->superseded = true;
    webkit_web_view_stop_loading(page->view);
    reportFailure(page, refused.c_str(), CorvelleWebLoadFailureUntrustedServer, kNotTrusted);
    if (!page->destroyed && !page->blankSource)
        page->blankSource = g_idle_add(blankRefused, page);
}

// The failed load waits on `check` in place of a new start: its end is no finish.
CorvelleCertificateCheck* beginCheck(CorvelleWebPage* page, const char* url)
{
    cancelRetry(page);
    page->failedThisLoad = true;
    auto* check = new CorvelleCertificateCheck;
    check->page = page;
    check->url = url;
    page->check = check;
    return check;
}

void freeCheck(CorvelleCertificateCheck* check)
{
    releaseDecision(check, false);
    g_clear_object(&check->certificate);
    g_object_unref(check->cancellable);
    delete check;
}

void allowanceArrived(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* wait = static_cast<CorvelleCertificateCheck*>(data);
    GList* found = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
    g_list_free_full(found, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
    if (CorvelleWebPage* page = wait->page) {
        page->check = nullptr;
        if (wait->loadAgain)
            scheduleRetry(page, wait->url.c_str());
        else
            reportFailure(page, wait->url.c_str(), CorvelleWebLoadFailureCannotConnect,
                "The form was not sent: the server's certificate had to be checked first. Send it again.");
    }
    freeCheck(wait);
}

// The engine refused the server's certificate, measured against the
// system's store alone.
void certificateRefused(CorvelleWebPage* page, const char* url, GTlsCertificate* certificate)
{
    if (page->trustRetries < 2 && trustedAsTheHTTPEngineTrusts(certificate, url)) {
        GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
        WebKitWebContext* context = webkit_web_view_get_context(page->view);
        webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
        g_uri_unref(uri);
        ++page->trustRetries;
        // The allowance goes to the engine's network side in order with the
        // application's other requests to it, but the page's load goes there
        // by another way and may overtake it: the load is made again once a
        // small request, made after the allowance, has been answered.
        auto* wait = beginCheck(page, url);
        // A posted form is not made again: a load of its address would be
        // another request, without the form's data. It is reported unsent,
        // once the allowance is in place for the person to send it again.
        wait->loadAgain = page->repeatable;
        webkit_website_data_manager_fetch(webkit_web_context_get_website_data_manager(context),
            WEBKIT_WEBSITE_DATA_COOKIES, wait->cancellable, allowanceArrived, wait);
        return;
    }
    reportFailure(page, url, CorvelleWebLoadFailureUntrustedServer, kNotTrusted);
}

gboolean loadFailedWithTLSErrors(
    WebKitWebView*, gchar* url, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data)
{
    certificateRefused(static_cast<CorvelleWebPage*>(data), url, certificate);
    return TRUE;
}

void keepCertificate(CorvelleCertificateCheck* check, GTlsCertificate* certificate, GTlsCertificateFlags problems)
{
    if (check->certificate)
        g_object_unref(check->certificate);
    check->certificate = G_TLS_CERTIFICATE(g_object_ref(certificate));
    check->problems = problems;
}

// A certificate the system's store does not vouch for.
gboolean certificateSeen(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags problems, gpointer data)
{
    keepCertificate(static_cast<CorvelleCertificateCheck*>(data), certificate, problems);
    // Seeing it is enough: nothing is sent to a server not trusted.
    return FALSE;
}

void checkEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection, gpointer data)
{
    // Straight to the server (no proxy): the connection is up to the server itself.
    if (event == G_SOCKET_CLIENT_CONNECTED)
        static_cast<CorvelleCertificateCheck*>(data)->connected = true;
    if (!G_IS_TLS_CONNECTION(connection))
        return;
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKING)
        g_signal_connect(connection, "accept-certificate", G_CALLBACK(certificateSeen), data);
    // One it does: nothing is sent on this connection either.
    if (event == G_SOCKET_CLIENT_TLS_HANDSHAKED) {
        auto* tls = G_TLS_CONNECTION(connection);
        if (GTlsCertificate* certificate = g_tls_connection_get_peer_certificate(tls))
            keepCertificate(static_cast<CorvelleCertificateCheck*>(data), certificate,
                g_tls_connection_get_peer_certificate_errors(tls));
    }
}

// The server of a held navigation has shown its certificate, or could not be
// reached: the navigation goes unless our check refuses what it showed. One
// that could not be reached at all (a server that is down, or one the engine
// reaches through a proxy) is left to the engine, and the document it brings
// is judged when it comes (documentCommitted()). One that took the connection
// and showed no certificate (silent until the time-out, closed, no TLS) is
// refused: the engine's own connection may be shown what the look was not,
// and the request (its cookies, a form's body) would go before any judgement.
void navigationJudged(CorvelleWebPage* page, CorvelleCertificateCheck* check)
{
    const bool trusted
        = check->certificate ? trustedAsTheHTTPEngineTrusts(check->certificate, check->url.c_str()) : !check->connected;
    if (trusted) {
        releaseDecision(check, true);
        return;
    }
    if (check->refusal == RefusedRedirection)
        page->redirectRefused = true;
    releaseDecision(check, false);
    if (check->refusal == RefusedQuietly || check->refusal == RefusedRedirection)
        return;
    // A load made again that does not start is not waited for.
    page->retrying = false;
    Entered entered(page);
    if (check->refusal == RefusedAsALoad)
        tellStarted(page);
    if (entered.live())
        reportFailure(page, check->url.c_str(), CorvelleWebLoadFailureUntrustedServer,
            check->certificate ? kNotTrusted : kNoCertificate);
}

void certificateChecked(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* check = static_cast<CorvelleCertificateCheck*>(data);
    GError* error = nullptr;
    GSocketConnection* connection = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(source), result, &error);
    if (connection) {
        g_io_stream_close_async(G_IO_STREAM(connection), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
        g_object_unref(connection);
    }
    if (CorvelleWebPage* page = check->page; page && check->decision) {
        std::erase(page->held, check);
        navigationJudged(page, check);
    } else if (page) {
        page->check = nullptr;
        if (check->certificate && check->problems) {
            certificateRefused(page, check->url.c_str(), check->certificate);
        } else if (page->repeatable && !page->cutOffRetried) {
            // Nothing wrong with the certificate, or the server cannot be
            // reached directly (the engine may go through a proxy): the
            // engine makes the load once more.
            page->cutOffRetried = true;
            scheduleRetry(page, check->url.c_str());
        } else {
            reportFailure(page, check->url.c_str(), CorvelleWebLoadFailureCannotConnect,
                error ? error->message : "The connection to the server was cut off");
        }
    }
    g_clear_error(&error);
    freeCheck(check);
}

// Connects to the check's server, trusting what the engine trusts, to see
// its certificate.
void lookAtCertificate(CorvelleCertificateCheck* check)
{
    GSocketClient* client = g_socket_client_new();
    g_socket_client_set_tls(client, TRUE);
    // Straight to the server: looking up the desktop's proxy would tie this
    // process to the session bus.
    g_socket_client_set_enable_proxy(client, FALSE);
    // A server that stalls the handshake ends the load, not holds it.
    g_socket_client_set_timeout(client, lookTimeout);
    g_signal_connect(client, "event", G_CALLBACK(checkEvent), check);
    g_socket_client_connect_to_uri_async(
        client, check->url.c_str(), 443, check->cancellable, certificateChecked, check);
    g_object_unref(client);
}

// Whether it was its server's certificate that the load failed on.
void checkCertificate(CorvelleWebPage* page, const char* url) { lookAtCertificate(beginCheck(page, url)); }

// The engine's own judgement trusts the system's roots whatever the chain
// under them holds (a weak key, a certificate for a client's use only): a
// navigation to a secure address waits for our check's, and nothing is sent
// to a server it refuses.
void judgeBeforeGoing(CorvelleWebPage* page, const char* url, WebKitPolicyDecision* decision, Refusal refusal)
{
    auto* check = new CorvelleCertificateCheck;
    check->page = page;
    check->url = url;
    check->decision = decision;
    check->refusal = refusal;
    page->held.push_back(check);
    lookAtCertificate(check);
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* url, GError* error, gpointer data)
{
    auto* page = static_cast<CorvelleWebPage*>(data);
    // The network side sometimes gives a load up as cancelled though nobody
    // cancelled it (seen when it refuses a server's certificate on a busy
    // machine). Taken for the client's own cancel, the load would never end.
    // Its reason is found instead: the server's certificate is looked at, or
    // the load is made once more. A load the client stops or replaces ends
    // with the engine's own cancellation, not this one.
    int failure = failureOf(error);
    if (failure == CorvelleWebLoadFailureInterrupted && page->redirectRefused) {
        page->redirectRefused = false;
        reportFailure(page, url, CorvelleWebLoadFailureUntrustedServer, kNotTrusted);
        return TRUE;
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        if (page->superseded) {
            failure = CorvelleWebLoadFailureCancelled;
        } else if (url && g_str_has_prefix(url, "https:")) {
            checkCertificate(page, url);
            return TRUE;
        } else if (url && page->repeatable && !page->cutOffRetried) {
            page->cutOffRetried = true;
            scheduleRetry(page, url);
            return TRUE;
        }
    }
    reportFailure(page, url, failure, error->message);
    // The page keeps what it showed: no error page of the engine's own.
    return TRUE;
}

gboolean damaged(GtkWidget*, GdkEvent*, gpointer data)
{
    requestSnapshot(static_cast<CorvelleWebPage*>(data));
    return FALSE;
}

int start(const char* cacheFolder, CorvelleServerTrust trust, char* error, size_t errorSize)
{
    serverTrust = trust;
    if (const char* seconds = g_getenv("CORVELLE_WEB_CERTIFICATE_TIMEOUT")) {
        const guint64 given = g_ascii_strtoull(seconds, nullptr, 10);
        if (given > 0 && given <= G_MAXUINT)
            lookTimeout = static_cast<guint>(given);
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        std::string reason = display && *display ? std::string("The web engine cannot open the display ") + display
                                                 : std::string("The web engine has no display to run on");
        g_strlcpy(error, reason.c_str(), errorSize);
        return 0;
    }
    // Left to itself the engine keeps its cache in the user's cache folder,
    // outside the application's home and out of reach of log-out.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-cache-directory", cacheFolder, nullptr);
    sharedContext = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    return 1;
}

struct ClearRequest {
    void (*done)(void*);
    void* context;
};

void cacheCleared(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* request = static_cast<ClearRequest*>(data);
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
    if (request->done)
        request->done(request->context);
    delete request;
}

void clearCache(void (*done)(void*), void* context)
{
    webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(sharedContext),
        static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE | WEBKIT_WEBSITE_DATA_MEMORY_CACHE), 0,
        nullptr, cacheCleared, new ClearRequest { done, context });
}

CorvelleWebPage* createPage(int width, int height, const CorvelleWebPageClient* client)
{
    auto* page = new CorvelleWebPage;
    page->client = *client;
    page->cancellable = g_cancellable_new();
    page->window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(page->window), width, height);
    page->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(sharedContext));
    gtk_widget_set_size_request(GTK_WIDGET(page->view), width, height);
    gtk_container_add(GTK_CONTAINER(page->window), GTK_WIDGET(page->view));
    g_signal_connect(page->view, "decide-policy", G_CALLBACK(decidePolicy), page);
    g_signal_connect(page->view, "load-changed", G_CALLBACK(loadChanged), page);
    g_signal_connect(page->view, "load-failed", G_CALLBACK(loadFailed), page);
    g_signal_connect(page->view, "load-failed-with-tls-errors", G_CALLBACK(loadFailedWithTLSErrors), page);
    g_signal_connect(page->window, "damage-event", G_CALLBACK(damaged), page);
    gtk_widget_show_all(page->window);
    gtk_widget_grab_focus(GTK_WIDGET(page->view));
    return page;
}

void destroyPage(CorvelleWebPage* page)
{
    if (!page || page->destroyed)
        return;
    page->destroyed = true;
    cancelRetry(page);
    cancelBlank(page);
    dropHeld(page);
    g_cancellable_cancel(page->cancellable);
    g_signal_handlers_disconnect_by_data(page->view, page);
    g_signal_handlers_disconnect_by_data(page->window, page);
    webkit_web_view_stop_loading(page->view);
    gtk_widget_destroy(page->window);
    // A picture in flight still calls back with the page: it goes then.
    if (page->depth == 0 && !page->snapshotting && !page->settling)
        freePage(page);
}

void resize(CorvelleWebPage* page, int width, int height)
{
    gtk_widget_set_size_request(GTK_WIDGET(page->view), width, height);
    gtk_window_resize(GTK_WINDOW(page->window), width, height);
}

// Each of these ends the load in progress, and so a new start pending for it.
void endLoadInProgress(CorvelleWebPage* page)
{
    cancelRetry(page);
    cancelBlank(page);
    dropHeld(page);
    page->superseded = true;
}

// The client's own navigation, which a refusal of its server is told for.
void expectOwn(CorvelleWebPage* page, int kind, const char* url = "")
{
    page->ownPending = true;
    page->ownKind = kind;
    page->ownURL = url;
}

void load(CorvelleWebPage* page, const char* url)
{
    endLoadInProgress(page);
    expectOwn(page, CorvelleWebNavigationOther, url);
    webkit_web_view_load_uri(page->view, url);
}

void reload(CorvelleWebPage* page)
{
    endLoadInProgress(page);
    expectOwn(page, CorvelleWebNavigationReload);
    webkit_web_view_reload(page->view);
}

void stop(CorvelleWebPage* page)
{
    endLoadInProgress(page);
    page->ownPending = false;
    webkit_web_view_stop_loading(page->view);
}

void goBack(CorvelleWebPage* page)
{
    endLoadInProgress(page);
    expectOwn(page, CorvelleWebNavigationBackForward);
    webkit_web_view_go_back(page->view);
}

void goForward(CorvelleWebPage* page)
{
    endLoadInProgress(page);
    expectOwn(page, CorvelleWebNavigationBackForward);
    webkit_web_view_go_forward(page->view);
}

int canGoBack(CorvelleWebPage* page) { return webkit_web_view_can_go_back(page->view); }

int canGoForward(CorvelleWebPage* page) { return webkit_web_view_can_go_forward(page->view); }

const char* currentURL(CorvelleWebPage* page)
{
    const char* uri = webkit_web_view_get_uri(page->view);
    if (!uri)
        return nullptr;
    page->url = uri;
    return page->url.c_str();
}

void pointer(CorvelleWebPage* page, int what, double x, double y)
{
    if (showsRefused(page))
        return;
    GdkWindow* window = targetWindow(page);
    if (!window)
        return;
    if (what == CorvelleWebPointerMove) {
        GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.window = window;
        event->motion.send_event = TRUE;
        event->motion.time = eventTime();
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = x;
        event->motion.y_root = y;
        deliver(page, event, pointerDevice());
        return;
    }
    bool press = what == CorvelleWebPointerPress;
    GdkEvent* event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    event->button.window = window;
    event->button.send_event = TRUE;
    event->button.time = eventTime();
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = x;
    event->button.y_root = y;
    event->button.button = 1;
    event->button.state = press ? 0 : GDK_BUTTON1_MASK;
    deliver(page, event, pointerDevice());
}

void scroll(CorvelleWebPage* page, double x, double y, double dx, double dy)
{
    if (showsRefused(page))
        return;
    GdkWindow* window = targetWindow(page);
    if (!window)
        return;
    // The engine moves a wheel step of one unit by this many pixels.
    constexpr double kPixelsPerStep = 40;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = window;
    event->scroll.send_event = TRUE;
    event->scroll.time = eventTime();
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.x_root = x;
    event->scroll.y_root = y;
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    event->scroll.delta_x = dx / kPixelsPerStep;
    event->scroll.delta_y = dy / kPixelsPerStep;
    deliver(page, event, pointerDevice());
}

void sendKey(CorvelleWebPage* page, guint keyval, const char* text)
{
    if (showsRefused(page))
        return;
    guint16 keycode = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count)
        && count > 0)
        keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
        GdkWindow* window = targetWindow(page);
        if (!window)
            return;
        GdkEvent* event = gdk_event_new(type);
        event->key.window = window;
        event->key.send_event = TRUE;
        event->key.time = eventTime();
        event->key.keyval = keyval;
        event->key.hardware_keycode = keycode;
        event->key.string = g_strdup(text);
        event->key.length = static_cast<gint>(strlen(text));
        deliver(page, event, keyboardDevice());
    }
}

// Typed as keys, one character after another, so that the text reaches the
// page in order with the taps before it and the page hears each key.
void insertText(CorvelleWebPage* page, const char* utf8)
{
    if (!g_utf8_validate(utf8, -1, nullptr))
        return;
    for (const char* p = utf8; *p; p = g_utf8_next_char(p)) {
        gunichar character = g_utf8_get_char(p);
        char text[8] = {};
        g_unichar_to_utf8(character, text);
        sendKey(page, gdk_unicode_to_keyval(character), text);
    }
}

void key(CorvelleWebPage* page, int which)
{
    sendKey(page, which == CorvelleWebKeyReturn ? GDK_KEY_Return : GDK_KEY_BackSpace, "");
}

const CorvelleWebEngine kEngine = {
    start,
    clearCache,
    createPage,
    destroyPage,
    resize,
    load,
    reload,
    stop,
    goBack,
    goForward,
    canGoBack,
    canGoForward,
    currentURL,
    showsRefused,
    pointer,
    scroll,
    insertText,
    key,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const CorvelleWebEngine* corvelle_web_engine(void)
{
    return &kEngine;
}
