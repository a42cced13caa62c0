#include "cli/CliCascadeCommand.h"
#include "cli/CliGetCommand.h"
#include "cli/CliPageCommand.h"
#include "CliFixture.h"
#include "CliTestRun.h"
#include "support/TestCertificates.h"
#include "support/TestTlsRelay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Server = TTestHttpServer;

// vorlen-cli over https against the loopback server behind a TLS front,
// with only the test's own authority trusted.
class CliHttpsTest : public TCliFixture {
protected:
    void SetUp() override {
        TCliFixture::SetUp();
        ASSERT_TRUE(ca_.WriteCa(caFile_));
    }
    std::string Body(size_t n) const {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 % 251);
        return s;
    }
    TTestCertificates ca_;
    TTestCertificates::TIssued issued_ = ca_.IssueLocal();
    std::string caFile_ = home_.Native() + "/ca.pem";
    TScopedEnv certFile_{"SSL_CERT_FILE", caFile_};
    TScopedEnv certDir_{"SSL_CERT_DIR", home_.Native()};
    TTestTlsRelay tls_{server_.Port(), issued_.CertPem, issued_.KeyPem};
};

TEST_F(CliHttpsTest, PageIsListedAndTheRequestIsTheSameHttpText) {
    server_.On("/p.html", {Server::Respond(200, {"Content-Type: text/html"}, "<a href=\"a.html\">A</a>")});
    const std::string page = tls_.Url("/p.html", "localhost");
    TCliRun run = RunCli<TCliPageCommand>({"list", "--no-cache", page.c_str()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0\t" + tls_.Url("/a.html", "localhost") + "\tA\n");
    ASSERT_FALSE(server_.Requests().empty());
    const std::string request = server_.Requests().back();
    EXPECT_EQ(request.rfind("GET /p.html HTTP/1.0\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: localhost:" + std::to_string(tls_.Port()) + "\r\n"), std::string::npos);
}

// A partial file is resumed only when the server's Last-Modified matches the
// one stored with it, so both answers carry the same date.
TEST_F(CliHttpsTest, DownloadIsResumedAfterACutByteForByte) {
    const std::string body = Body(300000);
    const size_t cut = 100000;
    const std::string date = "Last-Modified: Tue, 18 Apr 2006 12:34:56 GMT";
    // The first answer stops short: the TLS connection is cut, and the short
    // body is a failure, not a finished file.
    server_.On("/f.bin", {Server::Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                       "\r\n" + date + "\r\n\r\n" + body.substr(0, cut)),
                          Server::CloseNow()});
    TCliRun first = RunCli<TCliGetCommand>({"get", "-d", saveTo_.Native().c_str(), "--retry-wait", "0",
                                            "--tries", "1", tls_.Url("/f.bin").c_str()});
    EXPECT_NE(first.status, 0);
    EXPECT_NE(saveTo_.Contents("f.bin"), body.substr(0, cut));
    server_.On("/f.bin", {Server::Respond(206,
                                          {"Content-Length: " + std::to_string(body.size() - cut),
                                           "Content-Range: bytes " + std::to_string(cut) + "-" +
                                               std::to_string(body.size() - 1) + "/" + std::to_string(body.size()),
                                           date},
                                          body.substr(cut))});
    // The same get again goes on from the partial file.
    TCliRun resumed = RunCli<TCliGetCommand>({"get", "-d", saveTo_.Native().c_str(), "--retry-wait", "0",
                                              "--tries", "1", tls_.Url("/f.bin").c_str()});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(saveTo_.Contents("f.bin") == body);
    EXPECT_NE(server_.Requests().back().find("\r\nrange: bytes=" + std::to_string(cut) + "-\r\n"), std::string::npos)
        << server_.Requests().back();
}

TEST_F(CliHttpsTest, CrawlFollowsHttpsLinks) {
    server_.On("/index.html", {Server::Respond(200, {"Content-Type: text/html"}, "<a href=\"a.html\">a</a><img src=\"p.jpg\">")});
    server_.On("/a.html", {Server::Respond(200, {"Content-Type: text/html"}, "<img src=\"q.jpg\">")});
    server_.On("/p.jpg", {Server::Respond(200, {"Content-Length: 3"}, "ppp")});
    server_.On("/q.jpg", {Server::Respond(200, {"Content-Length: 3"}, "qqq")});
    TCliRun run = RunCli<TCliCascadeCommand>({"cascade", "-d", saveTo_.Native().c_str(), "--retry-wait", "0",
                                              tls_.Url("/index.html").c_str(), "-l", "1", "--ext", "jpg"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(saveTo_.Contents("p.jpg"), "ppp");
    EXPECT_EQ(saveTo_.Contents("q.jpg"), "qqq");
}

TEST_F(CliHttpsTest, RedirectionsCrossBetweenHttpAndHttps) {
    Server plain;
    server_.On("/secure.html", {Server::Respond(302, {"Location: " + plain.Url("/plain.html")}, "")});
    plain.On("/start.html", {Server::Respond(302, {"Location: " + tls_.Url("/secure.html")}, "")});
    plain.On("/plain.html", {Server::Respond(200, {"Content-Type: text/html"}, "<a href=\"x.html\">x</a>")});
    TCliRun run = RunCli<TCliPageCommand>({"list", "--no-cache", plain.Url("/start.html").c_str()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0\t" + plain.Url("/x.html") + "\tx\n");
    ASSERT_EQ(server_.Requests().size(), 1u); // the https step, over TLS
    const std::vector<std::string> requests = plain.Requests();
    ASSERT_EQ(requests.size(), 2u); // start, then the last step's one answer
    // The https page's address is not the Referer of the plain request.
    EXPECT_EQ(requests[1].find("Referer: https"), std::string::npos) << requests[1];
}

// The page is fetched with a Head and a Get on one client: both tunnel to
// the origin's port (the second once went to the proxy's own port).
TEST_F(CliHttpsTest, ThroughAProxyInsideAConnectTunnel) {
    server_.On("/p.html", {Server::Respond(200, {"Content-Type: text/html"}, "<a href=\"a.html\">A</a>")});
    TTestTlsRelay proxy;
    const std::string proxyArg = "127.0.0.1:" + std::to_string(proxy.Port());
    TCliRun run = RunCli<TCliPageCommand>({"list", "--no-cache", "--timeout", "5", "--proxy", proxyArg.c_str(), tls_.Url("/p.html").c_str()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0\t" + tls_.Url("/a.html") + "\tA\n");
    ASSERT_FALSE(proxy.Requests().empty());
    const std::string target = "127.0.0.1:" + std::to_string(tls_.Port());
    for (const std::string& request : proxy.Requests())
        EXPECT_EQ(request.rfind("CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n", 0), 0u) << request;
    // Inside the tunnel the origin server gets the path, not the whole address.
    EXPECT_EQ(server_.Requests().back().rfind("GET /p.html HTTP/1.0\r\n", 0), 0u);

    proxy.RefuseWith(403);
    TCliRun refused = RunCli<TCliPageCommand>({"list", "--no-cache", "--proxy", proxyArg.c_str(), tls_.Url("/p.html").c_str()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("proxy " + proxyArg + ": no tunnel (the proxy answered 403)"), std::string::npos)
        << refused.err;
}

// Credentials in the proxy address go with the CONNECT; with --keep-alive
// two files go through one tunnel, each with one request.
TEST_F(CliHttpsTest, ProxyCredentialsGoWithTheConnectAndAKeptTunnelServesBoth) {
    server_.SetKeepAlive(true);
    auto answer = [](const std::string& body) {
        return Server::Send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    server_.On("/a.bin", {answer("aaa")});
    server_.On("/b.bin", {answer(Body(70000))});
    TTestTlsRelay proxy;
    const std::string proxyArg = "alice:se%3Acret@127.0.0.1:" + std::to_string(proxy.Port());
    TCliRun run = RunCli<TCliGetCommand>({"get", "--keep-alive", "-j", "1", "--timeout", "5", "-d",
                                          saveTo_.Native().c_str(), "--proxy", proxyArg.c_str(),
                                          tls_.Url("/a.bin").c_str(), tls_.Url("/b.bin").c_str()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(saveTo_.Contents("a.bin"), "aaa");
    EXPECT_TRUE(saveTo_.Contents("b.bin") == Body(70000));
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_NE(proxy.Requests()[0].find("\r\nProxy-Authorization: Basic YWxpY2U6c2U6Y3JldA==\r\n"), std::string::npos)
        << proxy.Requests()[0];
    EXPECT_EQ(server_.Requests().size(), 2u);
    EXPECT_EQ(server_.Connections(), 1u);
}

TEST_F(CliHttpsTest, CertificatesThatFailAreConnectionFailuresWithTheReason) {
    server_.SetDefault({Server::Respond(200, {"Content-Type: text/html"}, "secret")});
    TTestCertificates stranger("Someone Else");
    const std::string strangerFile = home_.Native() + "/stranger.pem";
    ASSERT_TRUE(stranger.WriteCa(strangerFile));
    struct TCase {
        const char* name;
        TTestCertificates::TIssued issued;
        std::string reason;
    };
    const TCase cases[] = {
        {"unknown", stranger.IssueLocal(), "unknown issuer"},
        {"expired", ca_.Issue({"localhost"}, {"127.0.0.1"}, -30, -1), "certificate expired"},
        {"wrong host", ca_.Issue({"other.example"}, {}), "wrong host name"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestTlsRelay tls(server_.Port(), c.issued.CertPem, c.issued.KeyPem);
        TCliRun run = RunCli<TCliPageCommand>({"source", "--no-cache", tls.Url("/p.html", "localhost").c_str()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("the server's certificate is refused (" + c.reason + ")"), std::string::npos) << run.err;
        TCliRun get = RunCli<TCliGetCommand>({"get", "-d", saveTo_.Native().c_str(), "--tries", "1",
                                              tls.Url("/f.bin", "localhost").c_str()});
        EXPECT_NE(get.err.find("failed: the server's certificate is refused (" + c.reason + ")"), std::string::npos)
            << get.err;
    }
    EXPECT_TRUE(server_.Requests().empty()); // never fetched over plain text instead

    // --ca-file trusts one more authority for the run.
    TTestCertificates::TIssued issued = stranger.IssueLocal();
    TTestTlsRelay tls(server_.Port(), issued.CertPem, issued.KeyPem);
    TCliRun trusted = RunCli<TCliPageCommand>({"source", "--no-cache", "--ca-file", strangerFile.c_str(),
                                               tls.Url("/p.html").c_str()});
    EXPECT_EQ(trusted.status, 0) << trusted.err;
    EXPECT_EQ(trusted.out, "secret");
    const std::string missing = home_.Native() + "/none.pem";
    TCliRun bad = RunCli<TCliPageCommand>({"source", "--ca-file", missing.c_str(), tls.Url("/p.html").c_str()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--ca-file: no certificate can be read from " + missing), std::string::npos) << bad.err;
}

} // namespace
