/*
 * Sends HTTP GET requests through a libcurl that is loaded at run time, and reads host names with
 * its URL parser. A request checks the base address, gets the shared function table, sets up a
 * handle of its own and collects the body through a write callback; the outcome is then sorted
 * into one reply. On the GUI thread the same blocking request can run on a worker while a local
 * event loop keeps handling events. Failures come back in the reply's fields.
 */
#include "platform/net/httpget.h"

#include "platform/base/pascal.h"
#include "platform/base/sharedlib.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <curl/curl.h>

#include <memory>
#include <thread>

namespace {

// libcurl is loaded at the first request or address read, not with the
// program: it and the TLS libraries it brings take about 5 MB resident, and
// most sessions never send a request.
struct CurlApi {
    // The pointers may be called only when this is true; a failed load leaves some or all of them
    // null.
    bool ok = false;
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    void (*url_cleanup)(CURLU*);
    void (*free)(void*);
};

CurlApi LoadCurl() {
    CurlApi a{};
    void* lib = OpenSharedLibrary("libcurl.so.4");
    if (!lib) return a;
    // The chain stops at the first missing symbol, so one absent function makes the whole table
    // unusable.
    a.ok = TakeSymbol(lib, "curl_global_init", a.global_init) &&
           TakeSymbol(lib, "curl_easy_init", a.easy_init) &&
           TakeSymbol(lib, "curl_easy_setopt", a.easy_setopt) &&
           TakeSymbol(lib, "curl_easy_perform", a.easy_perform) &&
           TakeSymbol(lib, "curl_easy_getinfo", a.easy_getinfo) &&
           TakeSymbol(lib, "curl_easy_strerror", a.easy_strerror) &&
           TakeSymbol(lib, "curl_easy_cleanup", a.easy_cleanup) &&
           TakeSymbol(lib, "curl_slist_append", a.slist_append) &&
           TakeSymbol(lib, "curl_slist_free_all", a.slist_free_all) &&
           TakeSymbol(lib, "curl_url", a.url) && TakeSymbol(lib, "curl_url_set", a.url_set) &&
           TakeSymbol(lib, "curl_url_get", a.url_get) &&
           TakeSymbol(lib, "curl_url_cleanup", a.url_cleanup) && TakeSymbol(lib, "curl_free", a.free);
    // Once, before any other call and before a second thread uses it.
    if (a.ok) a.ok = a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return a;
}

// The loaded library; ok is false when it is missing or incomplete.
const CurlApi& Curl() {
    // The static is initialised once even when several threads arrive together; the others wait. A
    // failed load is kept as well, so it is not tried again in this run.
    static const CurlApi api = LoadCurl();
    return api;
}

struct Sink {
    std::string* body;
    bool keep;
    bool overflow = false;
};

// Called by curl for each piece of the body. Any return value other than n aborts the transfer, so
// a dropped body must still report n.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (!sink->keep) return n;
    // Cannot wrap, as the body never grows past the cap. With 1,048,000 bytes held, room is 576: a
    // piece of 576 still fits, while one of 1000 leaves its first 576 bytes and sets overflow.
    const size_t room = HttpReplyCap - sink->body->size();
    if (n > room) {
        sink->body->append(data, room);
        sink->overflow = true;
        return 0;  // makes curl stop with a write error
    }
    sink->body->append(data, n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* c) const { Curl().easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};

}  // namespace

bool THttpClient::IsSetUp() const {
    return !Trim(BaseAddress).empty();
}

std::string THttpClient::AddressOf(std::string_view pathAndQuery) const {
    std::string base = Trim(BaseAddress);
    if (base.empty()) return {};
    if (base.back() != '/' && !pathAndQuery.empty()) base += '/';
    return Trim(base + std::string(pathAndQuery));
}

THttpReply THttpClient::Get(std::string_view pathAndQuery) const {
    THttpReply reply;
    if (!IsSetUp()) {
        reply.NotSetUp = true;
        reply.Error = "not set up";
        return reply;
    }
    const CurlApi& api = Curl();
    if (!api.ok) {
        reply.Error = "HTTP client could not be loaded (libcurl.so.4)";
        return reply;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(api.easy_init());
    // curl keeps only a pointer to this list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        api.slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    if (!curl || !headers) {
        reply.Error = "HTTP client could not be created";
        return reply;
    }
    const std::string address = AddressOf(pathAndQuery);
    Sink sink{&reply.Body, ReadReply};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    api.easy_setopt(c, CURLOPT_URL, address.c_str());
    api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    api.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeoutMs));
    api.easy_setopt(c, CURLOPT_TIMEOUT_MS, long(TimeoutMs));
    api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM
    api.easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    api.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    api.easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = api.easy_perform(c);
    api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.Status);
    // Tested before rc, because the callback's abort also shows up as a curl write error, which
    // would hide the real reason.
    if (sink.overflow) {
        reply.Truncated = true;
        reply.Error = "reply larger than 1 MiB";
    } else if (rc != CURLE_OK) {
        // The buffer starts out empty, so an empty one means curl left no detail and the general
        // text for rc is used.
        reply.Error = error[0] ? error : api.easy_strerror(rc);
    } else if (reply.Status >= 400) {
        // To curl a 404 is a successful transfer, so the status needs its own test; the body
        // received stays in the reply.
        reply.Error = "HTTP status " + std::to_string(reply.Status);
    } else {
        reply.Ok = true;
    }
    return reply;
}

THttpReply THttpClient::GetProcessingEvents(std::string_view pathAndQuery) const {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application, or off its thread, there are no GUI events to keep going, and
    // without a base address Get returns at once, so no worker is needed.
    if (!app || QThread::currentThread() != app->thread() || !IsSetUp()) return Get(pathAndQuery);
    THttpReply reply;
    QEventLoop loop;
    // The worker gets its own copy, since events handled during the loop could change the text
    // behind the caller's view.
    const std::string path(pathAndQuery);
    std::thread worker([&] {
        reply = Get(path);
        // Queued: also ends the loop when the request ends before exec starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop may also end early when the application quits. Joining makes sure the worker has
    // finished with reply, path and loop before they are returned or destroyed.
    worker.join();
    return reply;
}

std::string HostOfAddress(std::string_view address) {
    std::string host;
    const CurlApi& api = Curl();
    if (!api.ok) return host;
    CURLU* url = api.url();
    if (!url) return host;
    const std::string text = Trim(address);
    // curl allocates the string it returns here, so it is copied and then released with curl's own
    // free.
    char* part = nullptr;
    // Without a scheme the request goes out as http, as libcurl guesses it.
    if (api.url_set(url, CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
        api.url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
        api.free(part);
    }
    api.url_cleanup(url);
    return host;
}
