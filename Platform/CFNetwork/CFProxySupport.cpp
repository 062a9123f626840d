/*
 * Answers which proxies a request should use, from the environment, from a settings override, or
 * by running a proxy auto-configuration script. The settings functions read the override under a
 * lock and otherwise parse "http_proxy" and "no_proxy" on every call. A script is run by forking a
 * child process that evaluates it in a fresh Duktape heap with native helpers registered. The
 * child streams length-prefixed alert and answer records back through a pipe. The parent reads
 * them until end of file or a deadline, kills and reaps the child, logs the alerts and parses the
 * answer into a proxy list.
 */
#include "Platform/CFNetwork/CFProxySupport.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <duktape.h>
#include <ifaddrs.h>
#include <mutex>
#include <netdb.h>
#include <sstream>
#include <string_view>

namespace {

// Guards settingsOverride, which any thread may set or read.
std::mutex overrideLock;
// When set, this is returned in place of the environment's settings.
std::optional<CFProxySettings> settingsOverride;

// Prefers the lower-case variable; an unset or empty one falls back to the upper-case form, and
// both missing give "".
std::string env(const char* lowerName, const char* upperName)
{
    const char* v = std::getenv(lowerName);
    if (!v || !*v)
        v = std::getenv(upperName);
    return v ? v : "";
}

// Only IPv4 is asked for, and only the first address returned is used; any lookup failure gives
// "".
std::string resolve(const std::string& host)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return "";
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(result);
    return text;
}

// An unresolvable host becomes JavaScript null, which is what isResolvable and isInNet in the
// helpers test for.
duk_ret_t nativeDnsResolve(duk_context* ctx)
{
    std::string address = resolve(duk_safe_to_string(ctx, 0));
    if (address.empty())
        duk_push_null(ctx);
    else
        duk_push_string(ctx, address.c_str());
    return 1;
}

duk_ret_t nativeMyIpAddress(duk_context* ctx)
{
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (auto* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
            if (std::string(text) != "127.0.0.1") {
                found = text;
                break;
            }
        }
        freeifaddrs(list);
    }
    duk_push_string(ctx, found.c_str());
    return 1;
}

// What the script's process sends back through its pipe: records of a kind
// byte, a length (4 bytes, in the machine's order) and that many bytes.
constexpr char kAlertRecord = 'A';
// An answer record is written once, after the script returns a string; alert records may come
// before it.
constexpr char kAnswerRecord = 'R';
// Alert text beyond this is dropped: a script that alerts in a loop must not
// fill the log or the memory of the process that waits for it.
constexpr size_t kAlertBudget = 64 * 1024;

// Loops over partial writes and retries writes interrupted by a signal. It returns false on an
// error or a zero-byte write.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The header is 5 bytes: the kind, then the 32-bit length as it lies in memory. For example, alert
// "hi" goes out as 'A', the four length bytes for 2, then "hi". Both processes run on the same
// machine, so the parent reads the length back in the same order.
bool writeRecord(int fd, char kind, std::string_view text)
{
    auto length = static_cast<uint32_t>(text.size());
    char head[1 + sizeof length];
    head[0] = kind;
    std::memcpy(head + 1, &length, sizeof length);
    return writeAll(fd, std::string_view(head, sizeof head)) && writeAll(fd, text);
}

// fd is the pipe's write end in the child; spent counts alert bytes written so far against
// kAlertBudget.
struct AlertChannel {
    int fd = -1;
    size_t spent = 0;
};

// Company scripts keep the alert() lines they were debugged with; as in a
// browser, each goes to the log instead of stopping the script.
duk_ret_t nativeAlert(duk_context* ctx)
{
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, 0, &length);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "alerts");
    auto* channel = static_cast<AlertChannel*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    // An alert that would pass the budget is dropped whole, but a later shorter one can still fit.
    // With 60000 bytes spent, a 6000-byte alert (66000 > 65536) is skipped and a following
    // 1000-byte one is written.
    if (channel && channel->spent + length <= kAlertBudget) {
        channel->spent += length;
        writeRecord(channel->fd, kAlertRecord, std::string_view(text, length));
    }
    return 0;
}

// The moment a script runs, broken down for its date and time helpers: in
// local time and in GMT, taken from the process clock before the script's
// process starts.
struct ScriptMoment {
    int year = 0, month = 0, day = 0, weekday = 0, second = 0;  // month 0-11, weekday 0 = Sunday, second of the day
};

// For negative times 1 is subtracted before the cast truncates toward zero, so -0.5 becomes second
// -1 rather than 0.
ScriptMoment momentOf(double secondsSince1970, bool gmt)
{
    time_t t = static_cast<time_t>(secondsSince1970 < 0 ? secondsSince1970 - 1 : secondsSince1970);
    tm fields {};
    if (gmt)
        gmtime_r(&t, &fields);
    else
        localtime_r(&t, &fields);
    // tm_year counts from 1900. The second of the day for 13:05:09 is 13*3600 + 5*60 + 9 = 47109.
    return { fields.tm_year + 1900, fields.tm_mon, fields.tm_mday, fields.tm_wday,
        fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec };
}

// Both breakdowns are made once in the parent, so every helper call in one script run sees the
// same moment.
struct ScriptMoments {
    ScriptMoment local, gmt;
};

// A truthy argument selects GMT. The returned object's fields are what __split in the helpers
// hands to weekdayRange, dateRange and timeRange as c.now.
duk_ret_t nativeMoment(duk_context* ctx)
{
    bool gmt = duk_to_boolean(ctx, 0);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "moments");
    // The pointer was placed in the global stash by evaluateScript and lives for the heap's
    // lifetime.
    const auto* moments = static_cast<const ScriptMoments*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    const ScriptMoment& m = gmt ? moments->gmt : moments->local;
    duk_idx_t object = duk_push_object(ctx);
    duk_push_int(ctx, m.year);
    duk_put_prop_string(ctx, object, "year");
    duk_push_int(ctx, m.month);
    duk_put_prop_string(ctx, object, "month");
    duk_push_int(ctx, m.day);
    duk_put_prop_string(ctx, object, "day");
    duk_push_int(ctx, m.weekday);
    duk_put_prop_string(ctx, object, "weekday");
    duk_push_int(ctx, m.second);
    duk_put_prop_string(ctx, object, "second");
    return 1;
}

// Evaluated before the user's script, so the script sees these functions and may redefine them.
// They call the natives dnsResolve and __moment, which must be registered first. shExpMatch turns
// "*.lan" into ^.*\.lan$. dateRange(1,'JUN',15,'AUG') compares month*100+day keys: from 501 to
// 715. timeRange(9,17) accepts seconds 32400 up to but not including 61200.
const char* helpers = R"JS(
function isPlainHostName(host) { return host.indexOf('.') < 0; }
function dnsDomainIs(host, domain) {
  return host.length >= domain.length && host.substring(host.length - domain.length) == domain;
}
function localHostOrDomainIs(host, hostdom) {
  return host == hostdom || hostdom.lastIndexOf(host + '.', 0) == 0;
}
function isResolvable(host) { return dnsResolve(host) != null; }
function dnsDomainLevels(host) { return host.split('.').length - 1; }
function convert_addr(ip) {
  var p = ip.split('.');
  return ((p[0] & 0xff) << 24) | ((p[1] & 0xff) << 16) | ((p[2] & 0xff) << 8) | (p[3] & 0xff);
}
function isInNet(host, pattern, mask) {
  var addr = /^\d+\.\d+\.\d+\.\d+$/.test(host) ? host : dnsResolve(host);
  if (addr == null) return false;
  var m = convert_addr(mask);
  return (convert_addr(addr) & m) == (convert_addr(pattern) & m);
}
function shExpMatch(str, shexp) {
  var re = shexp.replace(/\./g, '\\.').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + re + '$').test(str);
}
// The date and time helpers take an optional last argument "GMT"; without it
// they read local time. A range whose start lies after its end wraps round
// (FRI to MON, NOV to FEB, 22 to 6 o'clock). Arguments they cannot read make
// them answer false.
var __days = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var __months = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
function __split(args) {
  var list = Array.prototype.slice.call(args);
  var gmt = list.length > 0 && list[list.length - 1] === 'GMT';
  if (gmt) list.pop();
  return { args: list, now: __moment(gmt) };
}
function __within(value, start, end) {
  return start <= end ? start <= value && value <= end : value >= start || value <= end;
}
function weekdayRange() {
  var c = __split(arguments), a = c.args;
  if (a.length < 1 || a.length > 2) return false;
  var first = __days.indexOf(String(a[0]).toUpperCase());
  var last = a.length == 2 ? __days.indexOf(String(a[1]).toUpperCase()) : first;
  if (first < 0 || last < 0) return false;
  return __within(c.now.weekday, first, last);
}
// Each value is a day of the month (1 to 31), a month name or a year (four
// digits); one value, or two halves of the same fields, both ends included.
function dateRange() {
  var c = __split(arguments), a = c.args;
  if (a.length < 1 || a.length > 6 || (a.length > 1 && a.length % 2)) return false;
  var fields = [];
  for (var i = 0; i < a.length; i++) {
    var month = typeof a[i] == 'string' ? __months.indexOf(a[i].toUpperCase()) : -1;
    if (month >= 0) { fields.push(['month', month]); continue; }
    var n = Number(a[i]);
    if (isNaN(n) || n != Math.floor(n) || n < 1) return false;
    fields.push(n > 31 ? ['year', n] : ['day', n]);
  }
  var half = a.length == 1 ? 1 : a.length / 2;
  var start = { }, end = { };
  for (var j = 0; j < half; j++) {
    var kind = fields[j][0];
    if (kind in start || fields[j + (a.length == 1 ? 0 : half)][0] != kind) return false;
    start[kind] = fields[j][1];
    end[kind] = fields[j + (a.length == 1 ? 0 : half)][1];
  }
  function key(point) {
    return ('year' in start ? point.year : 0) * 10000 + ('month' in start ? point.month : 0) * 100
      + ('day' in start ? point.day : 0);
  }
  var from = key(start), to = key(end), now = key(c.now);
  if ('year' in start && from > to) return false;
  return __within(now, from, to);
}
// Hours (the hour named, or from the first hour up to the second), hours and
// minutes, or hours, minutes and seconds; the start is included, the end not.
function timeRange() {
  var c = __split(arguments), a = c.args, start, end;
  for (var i = 0; i < a.length; i++) {
    a[i] = Number(a[i]);
    if (isNaN(a[i])) return false;
  }
  if (a.length == 1) { start = a[0] * 3600; end = start + 3600; }
  else if (a.length == 2) { start = a[0] * 3600; end = a[1] * 3600; }
  else if (a.length == 4) { start = a[0] * 3600 + a[1] * 60; end = a[2] * 3600 + a[3] * 60; }
  else if (a.length == 6) { start = a[0] * 3600 + a[1] * 60 + a[2]; end = a[3] * 3600 + a[4] * 60 + a[5]; }
  else return false;
  var t = c.now.second;
  return start <= end ? start <= t && t < end : t >= start || t < end;
}
)JS";

}  // namespace

// The override, if set, is copied out under the lock. Otherwise the environment is read on each
// call, so changes to it take effect at once.
CFProxySettings CFNetworkCopySystemProxySettings()
{
    {
        std::lock_guard lock(overrideLock);
        if (settingsOverride)
            return *settingsOverride;
    }
    CFProxySettings settings;
    std::string proxy = env("http_proxy", "HTTP_PROXY");
    if (!proxy.empty()) {
        if (proxy.find("://") == std::string::npos)
            proxy = "http://" + proxy;
        if (auto url = CFURL::URLWithString(proxy); url && !url->host().empty()) {
            settings.httpProxyHost = url->host();
            settings.httpProxyPort = url->port().value_or(80);
        }
    }
    // Read for every request: split by hand, without a stream to set up.
    std::string exceptions = env("no_proxy", "NO_PROXY");
    // Items are split on commas, trimmed of spaces, and empty ones dropped: " a.lan, ,b " gives
    // "a.lan" and "b".
    std::string_view rest = exceptions;
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view {} : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty())
            settings.exceptions.emplace_back(item);
    }
    return settings;
}

// Passing nullopt clears the override, so the next read goes back to the environment.
void CFNetworkSetSystemProxySettingsOverride(std::optional<CFProxySettings> settings)
{
    std::lock_guard lock(overrideLock);
    settingsOverride = std::move(settings);
}

// The checks run in order. Unreadable settings give nullopt, and an auto-configuration URL gives a
// single entry for the caller to fetch and run. No proxy host gives an empty list, which means
// direct, as does a matching exception. Anything else gets the one HTTP proxy.
std::optional<std::vector<CFProxy>> CFNetworkCopyProxiesForURL(const CFURL& url, const CFProxySettings& settings)
{
    if (settings.unavailable)
        return std::nullopt;
    std::vector<CFProxy> proxies;
    if (settings.autoConfigurationURL) {
        CFProxy p;
        p.type = kCFProxyTypeAutoConfigurationURL;
        p.autoConfigurationURL = settings.autoConfigurationURL;
        proxies.push_back(p);
        return proxies;
    }
    if (!settings.httpProxyHost)
        return proxies;
    for (const auto& exception : settings.exceptions) {
        // A leading dot is added for suffix matching, so "lan" matches "a.lan" but not "plan". The
        // host must be longer than the suffix, so only real subdomains match this way.
        std::string suffix = exception.front() == '.' ? exception : "." + exception;
        if (exception == "*" || url.host() == exception
            || (url.host().size() > suffix.size() && url.host().ends_with(suffix)))
            return proxies;
    }
    CFProxy p;
    p.type = kCFProxyTypeHTTP;
    p.host = *settings.httpProxyHost;
    p.port = settings.httpProxyPort;
    proxies.push_back(p);
    return proxies;
}

// Each ';'-separated entry is read as a keyword and a target. "PROXY p.lan:8080; SOCKS s.lan;
// DIRECT" gives HTTP p.lan:8080, SOCKS s.lan:1080 and a default entry of type None for direct.
// Unknown keywords and entries without a host are skipped. The port is taken after the last colon,
// and a non-numeric one reads as 0.
std::vector<CFProxy> CFProxiesFromAutoConfigurationResult(const std::string& result)
{
    std::vector<CFProxy> proxies;
    std::stringstream entries(result);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        std::stringstream words(entry);
        std::string kind, target;
        words >> kind >> target;
        if (kind == "DIRECT") {
            proxies.push_back(CFProxy {});
            continue;
        }
        if (kind != "PROXY" && kind != "HTTP" && kind != "SOCKS" && kind != "SOCKS5")
            continue;
        size_t colon = target.rfind(':');
        CFProxy p;
        p.type = kind == "PROXY" || kind == "HTTP" ? kCFProxyTypeHTTP : kCFProxyTypeSOCKS;
        p.host = target.substr(0, colon);
        p.port = colon == std::string::npos ? (p.type == kCFProxyTypeHTTP ? 80 : 1080)
                                            : std::atoi(target.c_str() + colon + 1);
        if (!p.host.empty())
            proxies.push_back(p);
    }
    return proxies;
}

namespace {

// Evaluates the script in this process; the answer text, or nothing. What the
// script alerts is written to `alerts` as it goes.
std::optional<std::string> evaluateScript(
    const std::string& script, const CFURL& url, const ScriptMoments& moments, AlertChannel& alerts)
{
    // A fresh heap per run keeps no state between scripts. The stash pointers let the natives find
    // this run's moments and alert channel, and stay valid because the heap is destroyed before
    // return.
    duk_context* ctx = duk_create_heap_default();
    if (!ctx)
        return std::nullopt;
    duk_push_global_stash(ctx);
    duk_push_pointer(ctx, const_cast<ScriptMoments*>(&moments));
    duk_put_prop_string(ctx, -2, "moments");
    duk_push_pointer(ctx, &alerts);
    duk_put_prop_string(ctx, -2, "alerts");
    duk_pop(ctx);
    duk_push_c_function(ctx, nativeAlert, 1);
    duk_put_global_string(ctx, "alert");
    duk_push_c_function(ctx, nativeMoment, 1);
    duk_put_global_string(ctx, "__moment");
    duk_push_c_function(ctx, nativeDnsResolve, 1);
    duk_put_global_string(ctx, "dnsResolve");
    duk_push_c_function(ctx, nativeMyIpAddress, 0);
    duk_put_global_string(ctx, "myIpAddress");
    std::optional<std::string> answer;
    // Each peval leaves one value, result or error, on the stack whether or not it succeeds, so
    // every branch pops once.
    if (duk_peval_string(ctx, helpers) == 0) {
        duk_pop(ctx);
        if (duk_peval_lstring(ctx, script.data(), script.size()) == 0) {
            duk_pop(ctx);
            // duk_get_global_string pushes undefined when the name is missing, so the pop below
            // balances in either case. Only a string return counts as an answer.
            if (duk_get_global_string(ctx, "FindProxyForURL") && duk_is_function(ctx, -1)) {
                duk_push_string(ctx, url.absoluteString().c_str());
                duk_push_string(ctx, url.host().c_str());
                if (duk_pcall(ctx, 2) == DUK_EXEC_SUCCESS && duk_is_string(ctx, -1))
                    answer = std::string(duk_get_string(ctx, -1));
            }
            duk_pop(ctx);
        } else {
            duk_pop(ctx);
        }
    } else {
        duk_pop(ctx);
    }
    duk_destroy_heap(ctx);
    return answer;
}

// A monotonic clock keeps the deadline from moving when the wall clock is changed.
double secondsNow()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

std::optional<std::vector<CFProxy>> CFNetworkCopyProxiesForAutoConfigurationScript(
    const std::string& script, const CFURL& url, double timeoutSeconds)
{
    // The script engine has no step limit, so a script that loops for ever
    // would hold the network thread for ever. It runs in a child process
    // instead, which is killed when the time is up; its answer comes back
    // through a pipe.
    double wall = Clock::wallNow().secondsSince1970;
    // Taken before the fork, so the child's date helpers use the parent's clock reading.
    const ScriptMoments moments { momentOf(wall, false), momentOf(wall, true) };
    int channel[2];
    // O_CLOEXEC keeps the pipe out of any program another thread starts meanwhile.
    if (pipe2(channel, O_CLOEXEC) != 0)
        return std::nullopt;
    pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(channel[0]);
        AlertChannel alerts { channel[1] };
        auto answer = evaluateScript(script, url, moments, alerts);
        // _exit skips atexit handlers and stdio flushing inherited from the parent. Exit status 0
        // means an answer was produced and fully written.
        _exit(answer && writeRecord(channel[1], kAnswerRecord, *answer) ? 0 : 1);
    }
    // Closing the parent's write end lets read return 0 once the child exits, which marks the run
    // complete.
    close(channel[1]);
    std::string result;
    bool complete = false;
    // A timeout of zero or less falls back to 5 seconds.
    double deadline = secondsNow() + (timeoutSeconds > 0 ? timeoutSeconds : 5);
    for (;;) {
        double left = deadline - secondsNow();
        if (left <= 0)
            break;
        pollfd p { channel[0], POLLIN, 0 };
        // The +1 ms keeps a fraction of a millisecond left from rounding to 0 and spinning.
        int ready = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        result.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    // An unfinished child is killed; every path then reaps it so no zombie is left.
    if (!complete)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // The alerts are logged even when the script then failed: they are what
    // its author has to go on.
    std::optional<std::string> answer;
    // Records are walked until one is cut short. Alerts are logged, a later answer record replaces
    // an earlier one, and other kinds are skipped.
    std::string_view rest = result;
    uint32_t length = 0;
    while (rest.size() >= 1 + sizeof length) {
        std::memcpy(&length, rest.data() + 1, sizeof length);
        if (rest.size() - 1 - sizeof length < length)
            break;
        std::string_view text = rest.substr(1 + sizeof length, length);
        if (rest[0] == kAlertRecord)
            NSLog("Proxy script alert: %@", std::string(text));
        else if (rest[0] == kAnswerRecord)
            answer = std::string(text);
        rest.remove_prefix(1 + sizeof length + length);
    }
    // Success needs end of file, a normal exit with status 0, and an answer record.
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !answer)
        return std::nullopt;
    return CFProxiesFromAutoConfigurationResult(*answer);
}
