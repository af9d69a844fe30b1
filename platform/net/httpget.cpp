#include "platform/net/httpget.h"

#include "platform/base/pascal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string* body;
    bool keep;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (!sink->keep) return n;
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
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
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
    InitCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    if (!curl || !headers) {
        reply.Error = "HTTP client could not be created";
        return reply;
    }
    const std::string address = AddressOf(pathAndQuery);
    Sink sink{&reply.Body, ReadReply};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(TimeoutMs));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.Status);
    if (sink.overflow) {
        reply.Truncated = true;
        reply.Error = "reply larger than 1 MiB";
    } else if (rc != CURLE_OK) {
        reply.Error = error[0] ? error : curl_easy_strerror(rc);
    } else if (reply.Status >= 400) {
        reply.Error = "HTTP status " + std::to_string(reply.Status);
    } else {
        reply.Ok = true;
    }
    return reply;
}

THttpReply THttpClient::GetProcessingEvents(std::string_view pathAndQuery) const {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !IsSetUp()) return Get(pathAndQuery);
    THttpReply reply;
    QEventLoop loop;
    const std::string path(pathAndQuery);
    std::thread worker([&] {
        reply = Get(path);
        // Queued: also ends the loop when the request ends before exec starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return reply;
}

std::string HostOfAddress(std::string_view address) {
    std::string host;
    CURLU* url = curl_url();
    if (!url) return host;
    const std::string text = Trim(address);
    char* part = nullptr;
    // Without a scheme the request goes out as http, as libcurl guesses it.
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
        curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(url);
    return host;
}
