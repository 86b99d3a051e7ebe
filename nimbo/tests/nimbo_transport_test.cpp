// The HTTP layer against the fake service: statuses and bodies handed back as they
// are, no redirects, verified TLS, only http(s), bounded waiting and size.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "fake_nimbo.h"
#include "test_support.h"
#include "zq_http_request.h"

namespace {

// status starts at -1, so a case can tell whether httpPerform wrote it. hasBody records whether
// any buffer came back, which is separate from an empty body.
struct Exchange {
    int status = -1;
    bool hasBody = false;
    std::string body;
};

Exchange perform(ZqHttpRequest& http, const std::string& url, const std::string* post = nullptr) {
    http.clearHeader();
    http.resetUrl(url.c_str());
    // setBody takes a non-const char*, so the posted text is copied into a local buffer that lives
    // until httpPerform returns.
    std::string copy = post ? *post : std::string();
    http.setBody(post ? &copy[0] : nullptr, post ? static_cast<long>(copy.size()) : 0);
    void* data = nullptr;
    long len = 0;
    Exchange out;
    http.httpPerform(&data, &len, &out.status);
    // The body is cleared after each exchange, so a following GET sends no leftover bytes, as
    // GetThenPostUsesTheNewBody checks.
    http.resetBody();
    out.hasBody = data != nullptr;
    if (data) out.body.assign(static_cast<char*>(data), static_cast<size_t>(len));
    // httpFree is called even when data is null; its -1 result in that case is ignored here.
    http.httpFree(data);
    return out;
}

// A port on which nothing listens: bound, then released.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is zero from the value-initialised struct, so bind takes a free port chosen by the
    // system, and getsockname then reads which one.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class NimboTransport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fake_.start()) << fake_.error(); }
    void TearDown() override {
        Json::Value violations = fake_.violations();
        EXPECT_EQ(violations.size(), 0u) << violations.toStyledString();
    }
    std::string http(const std::string& path) { return "http://" + fake_.httpHost() + path; }
    std::string https(const std::string& path) { return "https://" + fake_.httpsHost() + path; }

    FakeNimbo fake_;
    // The empty URL is never used, since perform resets the URL before every exchange.
    ZqHttpRequest http_{""};
};

enum Scheme { kHttp, kHttps, kClosed, kFile };

struct TransportCase {
    const char* name;
    Scheme scheme;
    const char* path;
    bool trustFake;
    int status;
    bool hasBody;
    const char* body;     // null: not compared
    bool stalls = false;  // the service goes silent and the exchange is given up
};

void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

class NimboTransportCases : public NimboTransport, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(NimboTransportCases, HandsBackStatusAndBody) {
    const TransportCase& c = GetParam();
    // When the fake is not trusted, NIMBO_CA_FILE is unset, so certificate checks fail and the
    // exchange gives status 0 with no body.
    testsupport::ScopedEnv ca("NIMBO_CA_FILE", c.trustFake ? fake_.certFile().c_str() : nullptr);
    // A stalled server is given up after one second without data. Elsewhere the
    // limit only keeps a fault from hanging the test: a busy machine can take
    // more than a second for the fake's first byte.
    testsupport::ScopedEnv stall("NIMBO_LOW_SPEED_TIME", c.stalls ? "1" : "60");
    std::string url;
    switch (c.scheme) {
        case kHttp:
            url = http(c.path);
            break;
        case kHttps:
            url = https(c.path);
            break;
        case kClosed:
            url = "http://127.0.0.1:" + std::to_string(closedPort()) + c.path;
            break;
        case kFile:
            url = std::string("file://") + c.path;
            break;
    }
    Exchange got = perform(http_, url);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.hasBody, c.hasBody);
    if (c.body) {
        EXPECT_EQ(got.body, c.body);
    }
}

// Failed exchanges report status 0 and no body, while 404 and 302 keep the server's body. 67108865
// is one byte over 64 MiB (67108864): the status is still 200, but no body is handed back.
INSTANTIATE_TEST_SUITE_P(
    Cases, NimboTransportCases,
    ::testing::Values(
        TransportCase{"Ok", kHttp, "/raw/ok", false, 200, true, "hello from fake"},
        TransportCase{"NotFoundKeepsBody", kHttp, "/raw/notfound", false, 404, true, "no such page"},
        TransportCase{"RedirectNotFollowed", kHttp, "/raw/redirect", false, 302, true, "moved"},
        TransportCase{"TlsTrusted", kHttps, "/raw/ok", true, 200, true, "hello from fake"},
        TransportCase{"TlsUntrusted", kHttps, "/raw/ok", false, 0, false, nullptr},
        TransportCase{"ClosedPort", kClosed, "/do", false, 0, false, nullptr},
        TransportCase{"DroppedConnection", kHttp, "/raw/drop", false, 0, false, nullptr},
        TransportCase{"HangIsBounded", kHttp, "/raw/hang", false, 0, false, nullptr, true},
        TransportCase{"FileUrlRefused", kFile, "/etc/hostname", false, 0, false, nullptr},
        TransportCase{"Body4095", kHttp, "/raw/size?n=4095", false, 200, true, nullptr},
        TransportCase{"Body4096", kHttp, "/raw/size?n=4096", false, 200, true, nullptr},
        TransportCase{"BodyOverTheCap", kHttp, "/raw/size?n=67108865", false, 200, false, nullptr}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return info.param.name; });

TEST_F(NimboTransport, BodySizesArriveWhole) {
    // The sizes straddle 4096 and include zero. Each body must arrive as exactly n 'x' bytes.
    for (int n : {0, 1, 4095, 4096, 4097, 100000}) {
        Exchange got = perform(http_, http("/raw/size?n=" + std::to_string(n)));
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, std::string(n, 'x')) << n;
    }
}

TEST_F(NimboTransport, GetThenPostUsesTheNewBody) {
    // The echo reply is the method, the byte count and the body, so "GET 0 " after a POST shows
    // the earlier body was not resent.
    EXPECT_EQ(perform(http_, http("/raw/echo")).body, "GET 0 ");
    std::string first = "abc";
    EXPECT_EQ(perform(http_, http("/raw/echo"), &first).body, "POST 3 abc");
    EXPECT_EQ(perform(http_, http("/raw/echo")).body, "GET 0 ");
    std::string second = "hello";
    EXPECT_EQ(perform(http_, http("/raw/echo"), &second).body, "POST 5 hello");
}

TEST_F(NimboTransport, OneContentTypeLinePerExchange) {
    std::string body = "payload";
    for (int round = 0; round < 2; ++round) {
        http_.clearHeader();
        http_.resetUrl(http("/raw/echo").c_str());
        // The header is set twice in each of two rounds. The fake must still record one
        // Content-Type per request, with the "Content-Type:" prefix removed.
        http_.setContentType("Content-Type:application/protobuf");
        http_.setContentType("Content-Type:application/protobuf");
        http_.setBody(&body[0], static_cast<long>(body.size()));
        void* data = nullptr;
        long len = 0;
        int status = 0;
        http_.httpPerform(&data, &len, &status);
        http_.resetBody();
        http_.httpFree(data);
        EXPECT_EQ(status, 200);
    }
    Json::Value requests = fake_.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Json::Value& r : requests) {
        ASSERT_EQ(r["content_types"].size(), 1u) << r.toStyledString();
        EXPECT_EQ(r["content_types"][0].asString(), "application/protobuf");
    }
}

TEST(NimboTransportPlain, HttpFreeOfNullIsAnError) {
    ZqHttpRequest http("");
    // Freeing a null buffer reports -1.
    EXPECT_EQ(http.httpFree(nullptr), -1);
}

}  // namespace
