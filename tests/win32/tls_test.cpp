// Schannel behind platform/tls.h against a TLS server on the Linux side of loopback
// (peers.py), its certificate from an authority made for the run.
//
// Wine reads its trusted roots when a process starts, so the tests with the authority
// trusted run in a child of this program started after the authority was added to the
// machine's root store (which needs an administrator on Windows: this is a Wine test).
#include <windows.h>

#include <gtest/gtest.h>
#include <wincrypt.h>

#include <string>

#include "peers.h"
#include "platform/module.h"
#include "platform/socket.h"
#include "platform/tls.h"
#include "temp_folder.h"
#include "wine.h"

namespace {

constexpr const char16_t* kTrustedRun = u"ZEMBRA_TLS_TRUSTED";

// The test's authority in the machine's root store while the child runs.
class TrustedAuthority {
  public:
    explicit TrustedAuthority(const std::string& der) {
        store_ = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE,
                                 L"Root");
        if (store_ != nullptr) {
            ::CertAddEncodedCertificateToStore(
                store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &cert_);
            // Into the registry now, where the child's roots are read from.
            ::CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        }
    }
    ~TrustedAuthority() {
        if (cert_ != nullptr) {
            ::CertDeleteCertificateFromStore(cert_);  // frees the context too
        }
        if (store_ != nullptr) {
            ::CertCloseStore(store_, 0);
        }
    }
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;

    bool Added() const { return cert_ != nullptr; }

  private:
    HCERTSTORE store_ = nullptr;
    PCCERT_CONTEXT cert_ = nullptr;
};

class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Peers::Get(peers_) || peers_.tlsPort == 0) {
            GTEST_SKIP() << "run through peers.py, which starts the servers";
        }
    }
    void TearDown() override { CloseConnection(); }

    // A connection to the TLS server, and the handshake for host.
    plat::TLS Open(const char* host, plat::TlsError& error) {
        CloseConnection();
        socket_ = plat::CreateTcpSocket();
        std::uint32_t address = 0;
        EXPECT_TRUE(plat::ResolveIPv4("127.0.0.1", &address));
        EXPECT_EQ(plat::Connect(socket_, address, peers_.tlsPort, plat::DeadlineIn(20000)), 0);
        return plat::TlsConnect(socket_, host, &error, plat::DeadlineIn(20000));
    }
    void CloseConnection() {
        if (socket_ != plat::kInvalidSocket) {
            plat::CloseSocket(socket_);
            socket_ = plat::kInvalidSocket;
        }
    }

    Peers peers_;
    plat::SOCKET socket_ = plat::kInvalidSocket;
};

using Tls = TlsTest;

TEST_F(Tls, AnAuthorityNotTrustedIsRefused) {
    if (!Environment(kTrustedRun).empty()) {
        GTEST_SKIP() << "the child trusts the authority";
    }
    plat::TlsError error = plat::TlsError::kNone;
    EXPECT_EQ(Open("localhost", error), nullptr);
    EXPECT_EQ(error, plat::TlsError::kUntrusted);
}

TEST_F(Tls, WithTheAuthorityTrustedTheTrustedTestsPass) {
    if (!Environment(kTrustedRun).empty()) {
        GTEST_SKIP() << "this is the child";
    }
    TrustedAuthority authority(ReadBytes(peers_.tlsCa));
    ASSERT_TRUE(authority.Added());
    ::SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(kTrustedRun), L"1");
    std::u16string line = Quoted(plat::GetModuleFileNameW()) + u" --gtest_filter=TrustedTls.*";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr,
                                 TRUE, 0, nullptr, nullptr, &start, &child));
    ::SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(kTrustedRun), nullptr);
    EXPECT_EQ(::WaitForSingleObject(child.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 1;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    EXPECT_EQ(code, 0u) << "a TrustedTls test failed (its output is above)";
}

class TrustedTls : public TlsTest {
  protected:
    void SetUp() override {
        if (Environment(kTrustedRun).empty()) {
            GTEST_SKIP() << "runs in the child of Tls.WithTheAuthorityTrustedTheTrustedTestsPass";
        }
        TlsTest::SetUp();
    }
};

TEST_F(TrustedTls, AServerTalksAndEndsWithItsCloseNotify) {
    for (const char* host : {"localhost", "127.0.0.1"}) {
        if (RunningUnderWine() && host[0] == '1') {
            continue;  // Wine's name check knows no addresses in the certificate
        }
        plat::TlsError error = plat::TlsError::kNone;
        plat::TLS tls = Open(host, error);
        ASSERT_NE(tls, nullptr) << host << ": " << plat::TlsErrorText(error);
        const std::string line = "hello 你好\n";
        EXPECT_EQ(plat::TlsSend(tls, line.data(), static_cast<int>(line.size())),
                  static_cast<int>(line.size()));
        char buffer[64];
        ASSERT_EQ(plat::TlsPeek(tls, buffer, 1, plat::DeadlineIn(20000)), 1);
        EXPECT_EQ(buffer[0], 'e') << "a peek leaves the byte for the next receive";
        std::string echoed;
        for (;;) {
            int n = plat::TlsRecv(tls, buffer, sizeof buffer, plat::DeadlineIn(20000));
            ASSERT_GE(n, 0) << host;
            if (n == 0) {
                break;  // the server's close_notify
            }
            echoed.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_EQ(echoed, "echo: " + line);
        plat::TlsClose(tls);
    }
}

TEST_F(TrustedTls, ACertificateForAnotherNameIsRefused) {
    plat::TlsError error = plat::TlsError::kNone;
    EXPECT_EQ(Open("mail.example.com", error), nullptr);
    EXPECT_EQ(error, plat::TlsError::kNameMismatch);
}

}  // namespace
