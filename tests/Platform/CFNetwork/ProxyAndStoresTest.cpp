/*
 * Tests the proxy auto-configuration scripts, the system proxy settings and the credential file,
 * each one calling the public functions directly and checking what they return. Script cases wrap
 * a FindProxyForURL body in text and check the host and port of the first proxy returned, or that
 * no answer came back. The date and time cases fix both the local zone and the manual clock before
 * each script runs, so the helpers see a chosen moment. The credential test shares the store
 * singleton with other tests, so it detaches the store at its end.
 */
#include "Platform/CFNetwork/CFHTTPAuthentication.h"
#include "Platform/CFNetwork/CFProxySupport.h"
#include "Platform/CFNetwork/NSURLCredentialStorage.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSLog.h"
#include "support/ClockFixture.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

TEST(CFProxySupport, ScriptsChooseProxiesAndRunawayScriptsAreStopped)
{
    auto url = *CFURL::URLWithString("http://files.corp.example/a/b.pdf");
    // A host of nullopt means the call must return no answer at all. An empty host with port 0 is
    // the single entry that DIRECT gives.
    struct Case {
        std::string script;
        std::optional<std::string> host;
        int port;
    };
    // Worked cases: 'PROXY pdf' gives no port, and the expected port is 80. isPlainHostName is
    // false for the dotted host files.corp.example, so that case falls through to DIRECT.
    const Case cases[] = {
        { "function FindProxyForURL(u, h) { return dnsDomainIs(h, '.corp.example') ? 'PROXY cache:3128; DIRECT' : "
          "'DIRECT'; }",
            "cache", 3128 },
        { "function FindProxyForURL(u, h) { return shExpMatch(u, '*.pdf') ? 'PROXY pdf' : 'DIRECT'; }", "pdf", 80 },
        { "function FindProxyForURL(u, h) { return 'DIRECT'; }", "", 0 },
        { "function FindProxyForURL(u, h) { return isPlainHostName(h) ? 'PROXY p:1' : 'DIRECT'; }", "", 0 },
        { "function FindProxyForURL(u, h) { return weekdayRange('MON', 'SUN') ? 'PROXY week:8' : 'DIRECT'; }", "week",
            8 },  // Monday round to Sunday is every day
        { "function FindProxyForURL(u, h) { return weekdayRange('MON'); }", std::nullopt, 0 },  // not a text
        { "this is not a script", std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        auto proxies = CFNetworkCopyProxiesForAutoConfigurationScript(c.script, url);
        // The assert stops the loop at the first mismatch, because the later checks dereference
        // the answer.
        ASSERT_EQ(proxies.has_value(), c.host.has_value()) << c.script;
        if (!proxies)
            continue;
        ASSERT_FALSE(proxies->empty());
        EXPECT_EQ(proxies->front().host, *c.host) << c.script;
        EXPECT_EQ(proxies->front().port, c.port) << c.script;
    }

    // This reads the real clock, because this test sets no manual clock. The 0.3-second limit must
    // stop the endless loop well within three seconds.
    double began = Clock::now();
    auto endless
        = CFNetworkCopyProxiesForAutoConfigurationScript("function FindProxyForURL(u, h) { for (;;) {} }", url, 0.3);
    EXPECT_FALSE(endless);
    EXPECT_LT(Clock::now() - began, 3.0);
}

// alert() writes its text to the log and the script goes on; what it alerted
// before it failed or was stopped is logged too, and a flood of alerts is cut
// off without costing the answer.
TEST(CFProxySupport, ScriptAlertsGoToTheLogAndTheAnswerStands)
{
    auto url = *CFURL::URLWithString("http://files.corp.example/a/b.pdf");
    struct Case {
        std::string name;
        std::string body;  // of FindProxyForURL(u, h)
        double timeout;
        std::optional<std::string> host;
        std::vector<std::string> logged;
    };
    const std::string line(1000, 'x');
    const std::vector<Case> cases {
        { "alerts, then answers", "alert('routing ' + h); alert(42); alert(); return 'PROXY cache:3128';", 5, "cache",
            { "Proxy script alert: routing files.corp.example", "Proxy script alert: 42",
                "Proxy script alert: undefined" } },
        { "alerts, then throws", "alert('before'); throw new Error('broken');", 5, std::nullopt,
            { "Proxy script alert: before" } },
        { "alerts, then never ends", "alert('stuck'); for (;;) {}", 0.5, std::nullopt,
            { "Proxy script alert: stuck" } },
    };
    // The log capture is set before each call and cleared after it. Otherwise a capture whose
    // lambda refers to a vector that has gone out of scope would outlive that vector.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> logged;
        NSLogSetCapture([&](const std::string& l) { logged.push_back(l); });
        auto proxies = CFNetworkCopyProxiesForAutoConfigurationScript(
            "function FindProxyForURL(u, h) { " + c.body + " }", url, c.timeout);
        NSLogSetCapture(nullptr);
        // The log order must match the alert order, and the text before a throw or a timeout must
        // still be logged.
        EXPECT_EQ(logged, c.logged);
        ASSERT_EQ(proxies.has_value(), c.host.has_value());
        if (proxies) {
            ASSERT_EQ(proxies->size(), 1u);
            EXPECT_EQ(proxies->front().host, *c.host);
        }
    }

    std::vector<std::string> flood;
    NSLogSetCapture([&](const std::string& l) { flood.push_back(l); });
    auto proxies = CFNetworkCopyProxiesForAutoConfigurationScript(
        "function FindProxyForURL(u, h) { for (var i = 0; i < 1000; i++) alert('" + line + "'); return 'DIRECT'; }",
        url);
    NSLogSetCapture(nullptr);
    ASSERT_TRUE(proxies);
    ASSERT_EQ(proxies->size(), 1u);
    // A thousand alerts of a thousand characters would be about a million characters. The count of
    // 65 shows that the cut-off follows the length of the text, and that the DIRECT answer still
    // arrives after it.
    EXPECT_EQ(proxies->front().type, kCFProxyTypeNone);
    // 64 KiB of alert text: 65 lines of a thousand characters, not a thousand lines.
    EXPECT_EQ(flood.size(), 65u);
}

namespace {

// Seconds since 1970 of a UTC date and time.
double utc(int year, int month, int day, int hour, int minute, int second)
{
    // timegm reads the fields as UTC whatever TZ says, so these instants do not depend on
    // ZoneTwoHoursEast. tm_year counts from 1900 and tm_mon counts from 0.
    tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<double>(timegm(&fields));
}

// Local time two hours ahead of GMT, without summer time, for the test's span.
class ZoneTwoHoursEast {
public:
    // tzset is called after each change so that later local-time conversions read the new TZ and
    // not an earlier cached zone.
    ZoneTwoHoursEast()
    {
        const char* old = std::getenv("TZ");
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TZ", "XST-2", 1);
        tzset();
    }
    // Restoring the old value, or unsetting TZ when it had none, keeps the zone change from
    // leaking into later tests in the same process.
    ~ZoneTwoHoursEast()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // nullopt records that TZ was unset, which is different from TZ being set to an empty value.
    std::optional<std::string> m_old;
};

}  // namespace

// The date and time helpers on both sides of their boundaries, in local time
// and in GMT, read from the process clock.
TEST(CFProxySupport, DateAndTimeHelpersTurnAtTheirBoundaries)
{
    ZoneTwoHoursEast zone;
    // The manual clock is kept in scope for the whole loop, so every script reads the wall time
    // given to setWall.
    ScopedManualClock clock;
    auto url = *CFURL::URLWithString("http://catalogue.example/");
    // Friday 6 March 2026, 23:59:59 local (21:59:59 GMT), and the second after:
    // Saturday 00:00:00 local, still Friday 22:00:00 in GMT.
    const double fridayNight = utc(2026, 3, 6, 21, 59, 59), saturday = fridayNight + 1;
    // The last second of 2026 in local time, and the first of 2027.
    const double yearsEnd = utc(2026, 12, 31, 21, 59, 59), newYear = yearsEnd + 1;
    struct Case {
        const char* test;
        double at;
        bool expected;
    };
    // The cases treat the end of a range as excluded. For example, timeRange(23, 59, 59, 0, 0, 1)
    // holds at 23:59:59 and at 00:00:00 but not at 00:00:01. timeRange(22, 6) wraps past midnight,
    // so it is true at both 23h and 0h. dateRange(28, 7) wraps the same way over the month's days.
    const Case cases[] = {
        { "weekdayRange('FRI')", fridayNight, true },
        { "weekdayRange('FRI')", saturday, false },
        { "weekdayRange('SAT')", saturday, true },
        { "weekdayRange('FRI', 'GMT')", saturday, true },
        { "weekdayRange('SAT', 'GMT')", saturday, false },
        { "weekdayRange('SAT', 'MON')", saturday, true },
        { "weekdayRange('SAT', 'MON')", fridayNight, false },
        { "weekdayRange('MON', 'FRI')", fridayNight, true },
        { "weekdayRange('MON', 'FRI')", saturday, false },
        { "weekdayRange('XYZ')", saturday, false },
        { "timeRange(23)", fridayNight, true },
        { "timeRange(23)", saturday, false },
        { "timeRange(0)", saturday, true },
        { "timeRange(22, 'GMT')", saturday, true },
        { "timeRange(22, 'GMT')", fridayNight, false },
        { "timeRange(21, 22, 'GMT')", fridayNight, true },
        { "timeRange(21, 22, 'GMT')", saturday, false },
        { "timeRange(22, 6)", fridayNight, true },
        { "timeRange(22, 6)", saturday, true },
        { "timeRange(23, 59, 0, 0)", fridayNight, true },
        { "timeRange(23, 59, 0, 0)", saturday, false },
        { "timeRange(23, 59, 59, 0, 0, 1)", fridayNight, true },
        { "timeRange(23, 59, 59, 0, 0, 1)", saturday, true },
        { "timeRange(23, 59, 59, 0, 0, 1)", saturday + 1, false },
        { "timeRange(9, 17)", saturday, false },
        { "timeRange()", saturday, false },
        { "dateRange(6)", fridayNight, true },
        { "dateRange(6)", saturday, false },
        { "dateRange(6, 'GMT')", saturday, true },
        { "dateRange('MAR')", saturday, true },
        { "dateRange('APR', 'NOV')", saturday, false },
        { "dateRange('DEC', 'MAR')", saturday, true },
        { "dateRange(1, 'MAR', 6, 'MAR')", fridayNight, true },
        { "dateRange(1, 'MAR', 6, 'MAR')", saturday, false },
        { "dateRange(28, 7)", saturday, true },
        { "dateRange(7, 'MAR', 2026, 31, 'DEC', 2026)", saturday, true },
        { "dateRange(7, 'MAR', 2026, 31, 'DEC', 2026)", fridayNight, false },
        { "dateRange(7, 'MAR', 2026, 31, 'DEC', 2026)", yearsEnd, true },
        { "dateRange(7, 'MAR', 2026, 31, 'DEC', 2026)", newYear, false },
        { "dateRange(2026)", yearsEnd, true },
        { "dateRange(2026)", newYear, false },
        { "dateRange(2026, 'GMT')", newYear, true },
        { "dateRange('JAN', 2027, 'FEB', 2027)", newYear, true },
        { "dateRange(2027, 2026)", newYear, false },
        { "dateRange(1, 'MAR', 2026)", saturday, false },
        { "dateRange(6, 6, 'MAR')", saturday, false },
    };
    // A script that returns no answer would fail the assert, not count as DIRECT, so a broken
    // helper cannot pass as false.
    for (const auto& c : cases) {
        clock->setWall(c.at);
        std::string script
            = std::string("function FindProxyForURL(u, h) { return (") + c.test + ") ? 'PROXY yes:1' : 'DIRECT'; }";
        auto proxies = CFNetworkCopyProxiesForAutoConfigurationScript(script, url);
        ASSERT_TRUE(proxies && !proxies->empty()) << c.test;
        EXPECT_EQ(proxies->front().host == "yes", c.expected) << c.test << " at " << static_cast<long>(c.at);
    }
}

TEST(CFProxySupport, SystemSettingsHonourExceptions)
{
    // An exception with a leading dot matches hosts under that domain, and one without a dot
    // matches that host. An excepted URL gets an empty list, not a missing answer.
    CFProxySettings settings;
    settings.httpProxyHost = "proxy";
    settings.httpProxyPort = 8080;
    settings.exceptions = { ".local.example", "direct.example" };
    struct Case {
        const char* url;
        bool viaProxy;
    };
    for (const auto& c : { Case { "http://a.local.example/", false }, Case { "http://direct.example/", false },
             Case { "http://other.example/", true } }) {
        auto proxies = CFNetworkCopyProxiesForURL(*CFURL::URLWithString(c.url), settings);
        ASSERT_TRUE(proxies);
        EXPECT_EQ(!proxies->empty(), c.viaProxy) << c.url;
    }
    // With unavailable set, the call gives no answer at all, which is different from the empty
    // list it gives for going direct.
    settings.unavailable = true;
    EXPECT_FALSE(CFNetworkCopyProxiesForURL(*CFURL::URLWithString("http://x/"), settings));
}

TEST(NSURLCredentialStorage, OwnerOnlyFileKeepsAwkwardFieldsAcrossLoads)
{
    TemporaryHome home;
    std::string path = home.scratch() + "/credentials";
    auto& store = NSURLCredentialStorage::sharedCredentialStorage();
    ASSERT_TRUE(store.setPersistentStorePath(path));
    // The tab in the realm, and the backslash and newline in the user and password, must survive a
    // write and a reload.
    NSURLProtectionSpace space { "h", 80, "http", "realm\twith tab", false };
    // This differs from space only in the proxy flag, so the store must keep it as a separate
    // entry.
    NSURLProtectionSpace proxy { "h", 80, "http", "realm\twith tab", true };
    store.setDefaultCredential({ "user\\name", "pass\nword" }, space);
    store.setDefaultCredential({ "proxy-user", "p" }, proxy);
    // Setting space a second time replaces its credential, and the reload below must find only
    // "changed".
    store.setDefaultCredential({ "user\\name", "changed" }, space);

    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Setting the same path again reloads from the file, so the checks below test what was written
    // and not what is in memory.
    ASSERT_TRUE(store.setPersistentStorePath(path));  // read back from the file
    auto found = store.defaultCredential(space);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user, "user\\name");
    EXPECT_EQ(found->password, "changed");
    EXPECT_EQ(store.defaultCredential(proxy)->user, "proxy-user");
    store.removeDefaultCredential(proxy);
    ASSERT_TRUE(store.setPersistentStorePath(path));
    EXPECT_FALSE(store.defaultCredential(proxy));
    EXPECT_TRUE(store.defaultCredential(space));

    // The singleton outlives this test, so it is emptied and detached from the file before the
    // scratch home goes away.
    store.removeAll();
    ASSERT_TRUE(store.setPersistentStorePath(""));
}
