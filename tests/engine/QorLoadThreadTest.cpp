#include "engine/QorLoadThread.h"

#include "engine/QorConnGeneral.h"
#include "engine/QorPageItems.h"
#include "platform/FileOps.h"
#include "platform/Thread.h"
#include "support/TempFolder.h"
#include "support/MainThreadPump.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

using TServer = TTestHttpServer;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a thread left for its owner, taken in its OnTerminate.
struct TOutcome {
    std::atomic<bool> done{false};
    int error = -1;
    int status = 0;
    bool refused = false;
    bool authorized = false;
    std::string authUser;
    std::string authPassword;
    std::string entity;
};

// The worker-side events, recorded under a lock.
struct TEvents {
    std::mutex mutex;
    std::vector<std::string> heading;              // URL of each OnHeading
    std::vector<std::pair<std::string, bool>> head; // URL and TextData of each OnHead
    std::vector<size_t> requestsAtHead;            // requests the server had at each OnHead
    bool workerThreadOnly = true;
};

class QorLoadThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        TThread::SetMainThread();
        mainId_ = std::this_thread::get_id();
        conn_.SetUserAgent("LoadThreadTest/1");
        conn_.SetTimeout(120);
    }
    void TearDown() override {
        EXPECT_TRUE(PumpUntil([] { return TQorLoadThread::Alive() == 0; }));
    }

    // A suspended thread for `urls`, with Conn, Items and parsing, and its
    // events recorded into events_.
    TQorLoadThread* NewThread(const std::vector<std::string>& urls) {
        auto* thread = new TQorLoadThread;
        thread->Conn = &conn_;
        thread->Items = &items_;
        thread->Parse = true;
        for (const auto& url : urls) {
            TQorFile file(url);
            thread->AddFile(&file);
        }
        thread->OnHeading = [this](TQorLoadThread*, TQorFile& file) {
            std::lock_guard lock(events_.mutex);
            events_.heading.push_back(file.URL->GetURL());
            if (std::this_thread::get_id() == mainId_) events_.workerThreadOnly = false;
        };
        thread->OnHead = [this](TQorLoadThread*, TQorFile& file, bool textData, bool& getEntity) {
            std::lock_guard lock(events_.mutex);
            events_.head.emplace_back(file.URL->GetURL(), textData);
            events_.requestsAtHead.push_back(server_.Requests().size());
            if (std::this_thread::get_id() == mainId_) events_.workerThreadOnly = false;
            if (declineBody_) getEntity = false;
        };
        return thread;
    }

    // Starts the thread and returns its outcome holder; `Wait` pumps until
    // it has ended.
    std::shared_ptr<TOutcome> Start(TQorLoadThread* thread) {
        auto outcome = std::make_shared<TOutcome>();
        thread->OnTerminate = [outcome](TThread* sender) {
            auto* self = static_cast<TQorLoadThread*>(sender);
            outcome->error = self->GetHTTP().ErrorCode;
            outcome->status = self->GetHTTP().ResponseHeader.StatusCode;
            outcome->refused = self->Refused;
            outcome->authorized = self->Authorized;
            outcome->authUser = self->AuthUser;
            outcome->authPassword = self->AuthPassword;
            outcome->entity = self->GetEntity();
            outcome->done = true;
        };
        thread->Resume();
        return outcome;
    }
    static bool Wait(const std::shared_ptr<TOutcome>& outcome) {
        return PumpUntil([&] { return outcome->done.load(); });
    }
    std::shared_ptr<TOutcome> Run(TQorLoadThread* thread) {
        auto outcome = Start(thread);
        EXPECT_TRUE(Wait(outcome));
        return outcome;
    }

    std::vector<std::string> FileURLs() const {
        std::vector<std::string> urls;
        for (const auto& file : items_.Files) urls.push_back(file->URL->GetURL());
        return urls;
    }
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(server_.Port()); }

    TServer server_;
    TQorConnGeneral conn_;
    TQorPageItems items_;
    TEvents events_;
    std::atomic<bool> declineBody_{false};
    std::thread::id mainId_;
};

TEST_F(QorLoadThreadTest, FetchesHeaderThenBodyAndParsesIt) {
    server_.On("/dir/page.html",
               {TServer::Respond(200, {"Content-Type: text/html"},
                                 "<title>Page</title><a href=\"x.html\">x</a><img src=\"/i.png\">")});
    auto outcome = Run(NewThread({server_.Url("/dir/page.html")}));

    EXPECT_EQ(outcome->error, 0);
    EXPECT_EQ(outcome->status, 200);
    EXPECT_FALSE(outcome->refused);
    EXPECT_EQ(items_.Title, "Page");
    EXPECT_EQ(FileURLs(), (std::vector<std::string>{Host() + "/dir/x.html", Host() + "/i.png"}));

    ASSERT_EQ(events_.heading.size(), 1u);
    ASSERT_EQ(events_.head.size(), 1u);
    EXPECT_TRUE(events_.head[0].second); // text/html
    // OnHead is answered once the header is in; the body comes from the
    // same answer, without a second request.
    EXPECT_EQ(events_.requestsAtHead[0], 1u);
    EXPECT_TRUE(events_.workerThreadOnly);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.rfind("GET /dir/page.html HTTP/1.0\r\n", 0), 0u) << request;
        EXPECT_TRUE(Contains(request, "\r\nUser-Agent: LoadThreadTest/1\r\n")) << request;
        // No referer of its own: the record's folder, with the port.
        EXPECT_TRUE(Contains(request, "\r\nReferer: " + Host() + "/dir/\r\n")) << request;
    }
}

// An IPv6 host in brackets is fetched, and its records keep the brackets.
TEST_F(QorLoadThreadTest, FetchesFromAnIPv6Host) {
    TServer v6(TServer::kIPv6);
    if (!v6.Listening()) GTEST_SKIP() << "no IPv6 loopback here";
    v6.On("/d/p.html", {TServer::Respond(200, {"Content-Type: text/html"}, "<a href=\"x.html\">x</a>")});
    auto outcome = Run(NewThread({v6.Url("/d/p.html")}));

    EXPECT_EQ(outcome->error, 0);
    EXPECT_EQ(outcome->status, 200);
    EXPECT_EQ(FileURLs(), (std::vector<std::string>{v6.Url("/d/x.html")}));
    const auto requests = v6.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(Contains(requests[0], "\r\nHost: [::1]:" + std::to_string(v6.Port()) + "\r\n")) << requests[0];
}

TEST_F(QorLoadThreadTest, GivenRefererAndNoAutoReferer) {
    server_.SetDefault({TServer::Respond(200, {}, "ok")});
    auto* thread = NewThread({server_.Url("/a.html")});
    conn_.SetAutoReferer(false);
    Run(thread);
    TQorFile withReferer(server_.Url("/b.html"));
    withReferer.Referer = "http://example.com/from.html";
    thread = NewThread({});
    thread->AddFile(&withReferer);
    Run(thread);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(Contains(requests[0], "Referer:"));
    EXPECT_TRUE(Contains(requests[1], "\r\nReferer: http://example.com/from.html\r\n"));
}

TEST_F(QorLoadThreadTest, OtherSchemesAreNeverFetched) {
    declineBody_ = true;
    for (const std::string scheme : {"ftp", "mms"}) {
        SCOPED_TRACE(scheme);
        events_.head.clear();
        auto outcome =
            Run(NewThread({scheme + "://127.0.0.1:" + std::to_string(server_.Port()) + "/a.html"}));
        EXPECT_EQ(outcome->error, 0);
        EXPECT_TRUE(outcome->refused); // the handler declined
        ASSERT_EQ(events_.head.size(), 1u);
        EXPECT_FALSE(events_.head[0].second); // TextData false
    }
    EXPECT_TRUE(events_.heading.empty());
    EXPECT_EQ(server_.Connections(), 0u);
}

TEST_F(QorLoadThreadTest, DecliningTheBodyInOnHeadFetchesNoMore) {
    server_.SetDefault({TServer::Respond(200, {}, "<a href=\"x.html\">x</a>")});
    declineBody_ = true;
    auto outcome = Run(NewThread({server_.Url("/a.html")}));
    EXPECT_TRUE(outcome->refused);
    EXPECT_EQ(outcome->error, 0);
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_TRUE(items_.Files.empty());
}

TEST_F(QorLoadThreadTest, SeveralRecordsAreFetchedInOrder) {
    server_.SetDefault({TServer::Respond(200, {}, "ok")});
    auto outcome = Run(NewThread({server_.Url("/1.html"), server_.Url("/2.html")}));
    EXPECT_EQ(outcome->error, 0);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /1.html ", 0), 0u);
    EXPECT_EQ(requests[1].rfind("GET /2.html ", 0), 0u);
    EXPECT_EQ(events_.heading.size(), 2u);
}

// A redirection to another scheme is requested once; when that answer
// redirects again, the chain ends there and the next record is its own.
TEST_F(QorLoadThreadTest, RedirectionChainEndsAtAnotherScheme) {
    TServer other;
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(other.Port()) + "/f.html";
    server_.On("/1.html", {TServer::Respond(302, {"Location: " + ftp}, "")});
    other.On("/f.html", {TServer::Respond(302, {"Location: /g.html"}, "")});
    server_.On("/2.html", {TServer::Respond(200, {}, "two")});
    auto outcome = Run(NewThread({server_.Url("/1.html"), server_.Url("/2.html")}));
    EXPECT_EQ(outcome->error, 0);
    EXPECT_EQ(other.Requests().size(), 1u);
    ASSERT_EQ(events_.head.size(), 2u);
    EXPECT_EQ(events_.head[0], std::make_pair(ftp, false)); // not fetched
    EXPECT_EQ(events_.head[1].first, server_.Url("/2.html"));
    EXPECT_EQ(items_.Source, "two");
}

TEST_F(QorLoadThreadTest, FollowsRedirections) {
    TServer other;
    const std::string otherPort = std::to_string(other.Port());
    struct TCase {
        const char* name;
        std::string location;
        bool toOther;      // the target lives on the second server
        std::string path;  // the target's request path
    } cases[] = {
        {.name = "relative", .location = "c.html?q=1", .toOther = false, .path = "/a/c.html?q=1"},
        {.name = "absolute", .location = "/z/d.html", .toOther = false, .path = "/z/d.html"},
        {.name = "other server", .location = "http://127.0.0.1:" + otherPort + "/e.html",
         .toOther = true, .path = "/e.html"},
        // The scheme is tested before the target is put in: still HTTP.
        {.name = "other scheme", .location = "ftp://127.0.0.1:" + otherPort + "/f.html",
         .toOther = true, .path = "/f.html"},
    };
    const std::string body = "<a href=\"next.html\">n</a>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TServer& target = c.toOther ? other : server_;
        server_.On("/a/b.html", {TServer::Respond(302, {"Location: " + c.location}, "moved")});
        target.On(c.path, {TServer::Respond(200, {"Content-Type: text/html"}, body)});
        items_.ClearFileList();
        events_.head.clear();
        events_.heading.clear();

        // Credentials and port stay out of the referer after a redirection.
        auto outcome = Run(NewThread({"http://u:p@127.0.0.1:" + std::to_string(server_.Port()) +
                                      "/a/b.html"}));
        EXPECT_EQ(outcome->error, 0);
        EXPECT_EQ(outcome->status, 200);
        std::vector<std::string> toTarget;
        for (const auto& request : target.Requests())
            if (request.rfind("GET " + c.path + " HTTP/1.0\r\n", 0) == 0) toTarget.push_back(request);
        ASSERT_EQ(toTarget.size(), 1u); // header and body of one answer
        for (const auto& request : toTarget)
            EXPECT_TRUE(Contains(request, "\r\nReferer: http://127.0.0.1/a/b.html\r\n")) << request;
        // One heading per request address; OnHead only for the final one.
        EXPECT_EQ(events_.heading.size(), 2u);
        ASSERT_EQ(events_.head.size(), 1u);
        EXPECT_TRUE(Contains(events_.head[0].first, c.path));
        // The page is the target: its links are relative to it.
        EXPECT_TRUE(Contains(items_.PageFile->URL->GetURL(), c.path));
        ASSERT_EQ(items_.Files.size(), 1u);
        EXPECT_EQ(items_.Files[0]->URL->FileName, "next.html");
    }
}

TEST_F(QorLoadThreadTest, WithoutRedirectTheThreeHundredAnswerIsThePage) {
    conn_.SetRedirect(false);
    server_.On("/a/b.html",
               {TServer::Respond(302, {"Location: c.html"}, "<a href=\"d.html\">d</a>")});
    auto outcome = Run(NewThread({server_.Url("/a/b.html")}));
    EXPECT_EQ(outcome->status, 302);
    EXPECT_EQ(server_.Requests().size(), 1u);
    ASSERT_EQ(items_.Files.size(), 2u);
    EXPECT_EQ(items_.Files[0]->URL->GetURL(), Host() + "/a/c.html");
    EXPECT_TRUE(items_.Files[0]->FromLocation);
    EXPECT_EQ(items_.Files[1]->URL->GetURL(), Host() + "/a/d.html");
}

TEST_F(QorLoadThreadTest, StopsFollowingAfterOneHundredRedirections) {
    server_.On("/loop", {TServer::Respond(302, {"Location: /loop"}, "<a href=\"end.html\">e</a>")});
    auto outcome = Run(NewThread({server_.Url("/loop")}));
    EXPECT_EQ(outcome->error, 0);
    EXPECT_EQ(outcome->status, 302); // the last answer is taken as the final one
    // The first request and 100 followed redirections; the body is the
    // last answer's.
    EXPECT_EQ(server_.Requests().size(), 1u + TQorLoadThread::kMaxRedirections);
    EXPECT_EQ(events_.head.size(), 1u);
    ASSERT_EQ(items_.Files.size(), 2u);
    EXPECT_TRUE(items_.Files[0]->FromLocation);
    EXPECT_EQ(items_.Files[1]->URL->FileName, "end.html");
}

TEST_F(QorLoadThreadTest, AnswersA401ThroughTheAuthorizeCallback) {
    struct TCase {
        const char* name;
        bool doAuthorize;
        bool withCallback;
        bool confirm;
        int status;    // final status
        int questions; // calls of the callback
    } cases[] = {
        {.name = "confirmed", .doAuthorize = true, .withCallback = true, .confirm = true,
         .status = 200, .questions = 1},
        {.name = "cancelled", .doAuthorize = true, .withCallback = true, .confirm = false,
         .status = 401, .questions = 1},
        {.name = "not offered", .doAuthorize = false, .withCallback = true, .confirm = true,
         .status = 401, .questions = 0},
        {.name = "no callback", .doAuthorize = true, .withCallback = false, .confirm = true,
         .status = 401, .questions = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TServer server;
        server.On("/sec/p.html", {TServer::Respond(401, {"WWW-Authenticate: Basic realm=\"r\""},
                                                   "<a href=\"denied.html\">no</a>")});
        items_.ClearFileList();
        const std::string url =
            "http://bob:old@127.0.0.1:" + std::to_string(server.Port()) + "/sec/p.html";
        auto* thread = NewThread({url});
        thread->DoAuthorize = c.doAuthorize;
        int questions = 0;
        std::string shownAddress, shownUser, shownPassword;
        bool onMain = false;
        if (c.withCallback) {
            thread->OnAuthorize = [&](const TQorFile& file, std::string& user,
                                      std::string& password) {
                ++questions;
                onMain = std::this_thread::get_id() == mainId_;
                shownAddress = file.URL->GetPlaneURL();
                shownUser = user;
                shownPassword = password;
                user = "alice";
                password = "secret";
                // The server lets the next request in.
                if (c.confirm)
                    server.On("/sec/p.html", {TServer::Respond(200, {}, "<a href=\"in.html\">in</a>")});
                return c.confirm;
            };
        }
        auto outcome = Run(thread);
        EXPECT_EQ(outcome->error, 0);
        EXPECT_EQ(outcome->status, c.status);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(outcome->authorized, c.status == 200);
        if (questions > 0) {
            EXPECT_TRUE(onMain);
            EXPECT_EQ(shownAddress, "http://127.0.0.1/sec/p.html");
            EXPECT_EQ(shownUser, "bob");
            EXPECT_EQ(shownPassword, "old");
        }
        const auto requests = server.Requests();
        if (c.status == 200) {
            EXPECT_EQ(outcome->authUser, "alice");
            EXPECT_EQ(outcome->authPassword, "secret");
            // The 401 answer, then the page with credentials in one answer.
            ASSERT_EQ(requests.size(), 2u);
            // alice:secret
            EXPECT_TRUE(Contains(requests[1], "\r\nAuthorization: Basic YWxpY2U6c2VjcmV0\r\n"));
            // The page's records inherit the entered credentials.
            ASSERT_EQ(items_.Files.size(), 1u);
            EXPECT_EQ(items_.Files[0]->URL->User, "alice");
            EXPECT_EQ(items_.Files[0]->URL->Password, "secret");
        } else {
            // The 401 answer is the page, body and all from one request.
            ASSERT_EQ(requests.size(), 1u);
            ASSERT_EQ(items_.Files.size(), 1u);
            EXPECT_EQ(items_.Files[0]->URL->FileName, "denied.html");
        }
    }
}

TEST_F(QorLoadThreadTest, RepeatsTheLengthOfA411Answer) {
    // The length is sent back as it came; a length of 0 keeps the server
    // from waiting for a body that the request does not carry.
    server_.On("/form.cgi", {TServer::Respond(411, {"Content-Length: 0"}, "length needed")});
    auto outcome = Run(NewThread({server_.Url("/form.cgi")}));
    EXPECT_EQ(outcome->status, 411);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(Contains(requests[0], "content-length"));
    EXPECT_TRUE(Contains(requests[1], "\r\ncontent-length: 0\r\n")) << requests[1];
}

TEST_F(QorLoadThreadTest, DownloadModeWritesTheBodyToSavePath) {
    TTempFolder temp("loadthread");
    ASSERT_TRUE(temp.Ok());
    const std::string body("bin\0ary\r\n\r\ndata", 15);
    server_.On("/f.bin", {TServer::Respond(200, {"Content-Type: application/octet-stream"}, body)});
    auto* thread = NewThread({server_.Url("/f.bin")});
    thread->DownloadMode = true;
    const std::string target = temp.Win("f.bin");
    // The download engine names the file once it has seen the header.
    thread->OnHead = [&](TQorLoadThread* sender, TQorFile&, bool textData, bool&) {
        EXPECT_FALSE(textData);
        sender->SavePath = target;
    };
    auto outcome = Run(thread);
    EXPECT_EQ(outcome->error, 0);
    std::string data;
    ASSERT_TRUE(TFileOps::ReadWholeFile(target, data));
    EXPECT_EQ(data, body);
    EXPECT_TRUE(items_.Files.empty()); // nothing parsed
}

TEST_F(QorLoadThreadTest, ReportsTransferErrors) {
    int closedPort = 0;
    {
        TServer gone;
        closedPort = gone.Port();
    }
    server_.On("/stall", {TServer::Stall()});
    server_.On("/f.bin", {TServer::Respond(200, {}, "data")});
    TTempFolder temp("loadthread");
    struct TCase {
        const char* name;
        std::string url;
        bool download;
        int error;
    } cases[] = {
        {.name = "refused", .url = "http://127.0.0.1:" + std::to_string(closedPort) + "/",
         .download = false, .error = 2},
        {.name = "timed out", .url = server_.Url("/stall"), .download = false, .error = 3},
        {.name = "file", .url = server_.Url("/f.bin"), .download = true, .error = 4},
    };
    conn_.SetTimeout(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* thread = NewThread({c.url});
        thread->DownloadMode = c.download;
        thread->SavePath = temp.Win("missing\\folder\\f.bin");
        auto outcome = Run(thread);
        EXPECT_EQ(outcome->error, c.error);
    }
    EXPECT_TRUE(items_.Files.empty());
}

TEST_F(QorLoadThreadTest, ProxyGetsTheWholeAddress) {
    server_.SetDefault({TServer::Respond(200, {}, "ok")});
    conn_.SetUseProxy(true);
    conn_.SetProxy("127.0.0.1");
    conn_.SetProxyPort(server_.Port());
    auto outcome = Run(NewThread({"http://example.invalid/p.html"}));
    EXPECT_EQ(outcome->error, 0);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].rfind("GET http://example.invalid/p.html HTTP/1.0\r\n", 0), 0u);
}

TEST_F(QorLoadThreadTest, HeaderOnlyAnswerHasAnEmptyBody) {
    server_.SetDefault({TServer::Send("HTTP/1.0 204 No Content\r\nX-A: b\r\n\r\n")});
    auto outcome = Run(NewThread({server_.Url("/n")}));
    EXPECT_EQ(outcome->status, 204);
    EXPECT_EQ(outcome->entity, "");
    EXPECT_EQ(items_.Source, "");
}

TEST_F(QorLoadThreadTest, CancelEndsEveryPhaseAtOnce) {
    server_.On("/stall", {TServer::Stall()});
    server_.On("/body", {TServer::Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<a "),
                         TServer::Stall()});
    server_.On("/auth", {TServer::Respond(401, {}, "")});
    struct TCase {
        const char* name;
        std::string path;
        int waitSeconds;
        // Returns once the thread is in the phase to cancel; `before` is the
        // number of requests the server had when the thread started.
        std::function<bool(size_t before)> reached;
        size_t requests; // requests the server sees in all
    } cases[] = {
        {.name = "initial wait", .path = "/stall", .waitSeconds = 600,
         .reached = [](size_t) {
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             return true;
         },
         .requests = 0},
        {.name = "header", .path = "/stall", .waitSeconds = 0,
         .reached = [this](size_t before) { return server_.WaitForRequests(before + 1); },
         .requests = 1},
        // The body is read from the answer the header came with.
        {.name = "body", .path = "/body", .waitSeconds = 0,
         .reached = [this](size_t before) {
             if (!server_.WaitForRequests(before + 1)) return false;
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             return true;
         },
         .requests = 1},
        // The worker waits for the main thread to ask for credentials; a
        // cancelled load asks nobody.
        {.name = "credentials", .path = "/auth", .waitSeconds = 0,
         .reached = [](size_t) { return WaitForPendingCall(); }, .requests = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server_.Requests().size();
        auto* thread = NewThread({server_.Url(c.path)});
        thread->WaitSeconds = c.waitSeconds;
        bool asked = false;
        thread->OnAuthorize = [&](const TQorFile&, std::string&, std::string&) {
            asked = true;
            return true;
        };
        auto outcome = Start(thread);
        ASSERT_TRUE(c.reached(before));
        thread->Cancel(); // alive: it has not reported yet
        ASSERT_TRUE(Wait(outcome));
        EXPECT_EQ(outcome->error, 1);
        EXPECT_FALSE(asked);
        EXPECT_EQ(server_.Requests().size(), before + c.requests);
        EXPECT_TRUE(items_.Files.empty());
    }
}

TEST_F(QorLoadThreadTest, CancelBeforeTheStartFetchesNothing) {
    server_.SetDefault({TServer::Respond(200, {}, "ok")});
    auto* thread = NewThread({server_.Url("/a.html"), server_.Url("/b.html")});
    thread->Cancel();
    auto outcome = Run(thread);
    EXPECT_EQ(outcome->error, 1);
    EXPECT_EQ(server_.Connections(), 0u);
    EXPECT_EQ(events_.heading.size(), 1u); // the first record only; the loop then ends
}

TEST_F(QorLoadThreadTest, WithoutConnNothingHappens) {
    auto* thread = NewThread({server_.Url("/a.html")});
    thread->Conn = nullptr;
    auto outcome = Run(thread);
    EXPECT_EQ(outcome->error, 0);
    EXPECT_TRUE(events_.heading.empty());
    EXPECT_EQ(server_.Connections(), 0u);
}

} // namespace
