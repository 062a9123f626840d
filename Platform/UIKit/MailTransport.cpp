#include "Platform/UIKit/MailTransport.h"

#include "Platform/Foundation/Dispatch.h"

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct Reader {
    const std::string* text;
    size_t offset = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* reader = static_cast<Reader*>(user);
    size_t n = std::min(size * count, reader->text->size() - reader->offset);
    std::memcpy(buffer, reader->text->data() + reader->offset, n);
    reader->offset += n;
    return n;
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The server's last reply, kept from the lines the connection reports.
struct Replies {
    std::string last;
    bool inMultiline = false;
};

int recordReply(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* replies = static_cast<Replies*>(user);
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A reply of several lines ("552-...", then "552 ...") is kept whole, one
    // space between its lines and the code said once.
    bool continued = line.size() > 3 && line[3] == '-';
    if (replies->inMultiline && line.size() >= 4)
        replies->last += " " + line.substr(4);
    else
        replies->last = continued ? line.substr(0, 3) + " " + line.substr(4) : line;
    replies->inMultiline = continued;
    return 0;
}

// A refusal (4xx or 5xx) the server gave in words of its own.
bool isRefusal(const std::string& reply)
{
    return reply.size() > 4 && (reply[0] == '4' || reply[0] == '5')
        && std::isdigit(static_cast<unsigned char>(reply[1])) && std::isdigit(static_cast<unsigned char>(reply[2]))
        && reply[3] == ' ';
}

// An address the envelope can carry: no line breaks or angle brackets that
// would let it speak a command of its own.
bool isEnvelopeAddress(const std::string& a)
{
    return !a.empty() && a.find('@') != std::string::npos && a.find_first_of("\r\n<> \t") == std::string::npos;
}

}  // namespace

std::optional<std::string> MailTransport::sendNow(
    const MailAccount& account, const std::string& message, const std::vector<std::string>& recipients)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (recipients.empty())
        return std::string("The message has no recipient");
    std::unique_ptr<curl_slist, ListDeleter> envelope;
    for (auto& r : recipients) {
        if (!isEnvelopeAddress(r))
            return "\"" + r + "\" is not a mail address";
        curl_slist* grown = curl_slist_append(envelope.get(), ("<" + r + ">").c_str());
        if (!grown)
            return std::string("Out of memory");
        (void)envelope.release();
        envelope.reset(grown);
    }
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return std::string("The mail connection could not be made");
    char errorText[CURL_ERROR_SIZE] = {};
    Reader reader { &message };
    std::string from = "<" + account.from + ">";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, account.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, envelope.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    if (account.startTLS)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!account.caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, account.caFile.c_str());
    if (!account.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }
    // A server that stops answering ends the attempt instead of holding it forever.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, account.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, account.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, account.timeoutSeconds);
    // The server's replies are watched so that a refusal is told in its own
    // words: one that comes after the message (552 too big, 451 try later)
    // otherwise reads as no more than an odd reply.
    Replies replies;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, recordReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK)
        return std::nullopt;
    std::string why = isRefusal(replies.last) ? replies.last : errorText[0] ? errorText : curl_easy_strerror(result);
    return "The mail server did not take the message: " + why;
}

void MailTransport::send(
    const MailAccount& account, std::string message, std::vector<std::string> recipients, Completion completion)
{
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
        [account, message = std::move(message), recipients = std::move(recipients),
            completion = std::move(completion)] {
            auto error = sendNow(account, message, recipients);
            dispatch_async(dispatch_get_main_queue(), [completion, error] {
                if (completion)
                    completion(error);
            });
        });
}
