// A request of the caller's against nginx over TLS, its certificate from an authority
// the test makes and trusts: the method and body arrive, a redirect is followed, and a
// certificate nobody trusts is refused with its reason.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "iplookup/url_fetch.h"
#include "support/nginx_server.h"
#include "support/test_ca.h"
#include "support/text.h"

namespace {

class UrlFetchNginxTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pki_.CreateTrusted()) << pki_.error;
        for (auto [server, cert] :
             {std::pair{&good_, &pki_.loopback}, {&untrusted_, &pki_.untrusted}}) {
            server->UseTls(cert->certFile, cert->keyFile);
            server->AddServerConfig(
                "        location = /hook { return 201 \"$request_method $content_length "
                "$http_x_token\"; }\n"
                "        location = /old { return 308 /hook; }\n");
            ASSERT_TRUE(server->Start({})) << server->Error();
        }
    }

    std::u16string Url(const NginxServer& server, const std::string& object) {
        return Wide("https://localhost:" + std::to_string(server.port()) + object);
    }

    TestPki pki_;
    NginxServer good_;
    NginxServer untrusted_;
};

TEST_F(UrlFetchNginxTest, MethodsHeadersAndBodyReachTheServerOverVerifiedTls) {
    for (const HttpMethod method : {HttpMethod::Post, HttpMethod::Put, HttpMethod::Patch}) {
        const HttpRequest request{method, {"X-Token: t1", "Content-Type: text/plain"}, "abcde"};
        for (const char* object : {"/hook", "/old"}) {
            UrlAnswer answer;
            ASSERT_EQ(FetchUrl(Url(good_, object), request, 200, plat::DeadlineIn(10000), answer),
                      FetchFailure::None)
                << object;
            EXPECT_EQ(answer.status, 201);
            EXPECT_EQ(answer.body, std::string(MethodName(method)) + " 5 t1") << object;
            EXPECT_EQ(answer.url, Url(good_, "/hook"));
        }
    }
    UrlAnswer answer;
    ASSERT_EQ(FetchUrl(Url(good_, "/hook"), {}, 3, plat::DeadlineIn(10000), answer),
              FetchFailure::None);
    EXPECT_EQ(answer.body, "GET");
    EXPECT_TRUE(answer.truncated);
}

TEST_F(UrlFetchNginxTest, ACertificateNobodyTrustsIsRefusedWithItsReason) {
    UrlAnswer answer;
    EXPECT_EQ(FetchUrl(Url(untrusted_, "/hook"), {HttpMethod::Post, {}, "x"}, 200,
                       plat::DeadlineIn(10000), answer),
              FetchFailure::Tls);
    EXPECT_EQ(answer.tlsError, plat::TlsError::kUntrusted);
    EXPECT_EQ(answer.status, -1);
    EXPECT_EQ(good_.AccessLog().find("POST"), std::string::npos);
}

}  // namespace
