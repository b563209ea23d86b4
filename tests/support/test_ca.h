// A certificate authority that a test makes for itself with openssl's command line, in a
// temporary folder: its own root and the server certificates it signs. Trusting it is a
// matter of pointing SSL_CERT_FILE at caFile(), as a user with a server of their own does.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct ServerCertificate {
    std::string certFile;  // PEM: the server's certificate
    std::string keyFile;   // PEM: its private key, unencrypted
};

class TestCa {
  public:
    TestCa() = default;
    // Removes the folder with every key and certificate in it.
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // Makes the root key and its self-signed certificate, named commonName. False, with
    // the reason in Error(), when openssl is missing or fails.
    bool Create(const std::string& commonName = "Zembra Test CA");
    // Signs a server certificate for the host names and addresses given as
    // subjectAltName entries ("DNS:localhost", "IP:127.0.0.1"); stem names its files.
    bool Issue(const std::string& stem, const std::vector<std::string>& altNames,
               ServerCertificate* out);
    // A certificate for localhost, 127.0.0.1 and ::1, the names every loopback test uses.
    bool IssueLoopback(ServerCertificate* out) {
        return Issue("loopback", {"DNS:localhost", "IP:127.0.0.1", "IP:::1"}, out);
    }

    const std::string& caFile() const { return caFile_; }
    const std::string& Error() const { return error_; }

  private:
    bool Run(const std::vector<std::string>& args);
    bool Write(const std::string& name, const std::string& text);

    std::string dir_;
    std::string caFile_;
    std::string caKey_;
    int serial_ = 1;
    std::string error_;
};

// Sets an environment variable for the life of the object and puts back what was there.
// Only for the test's main thread, before the code under test starts its threads.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

// The certificates the TLS tests connect to: one authority that the tests trust (through
// SSL_CERT_FILE), one that nobody trusts, and server certificates that each get one
// thing right or wrong.
struct TestPki {
    // Makes them all. False, with the reason in error.
    bool Create();
    // Makes them all and trusts the trusted authority through SSL_CERT_FILE until the
    // object goes, as a suite whose every test connects over TLS wants.
    bool CreateTrusted();

    TestCa trusted;
    TestCa stranger;
    ServerCertificate loopback;   // localhost and 127.0.0.1, by the trusted authority
    ServerCertificate otherName;  // other.example only, by the trusted authority
    ServerCertificate nameOnly;   // localhost but not its address, by the trusted authority
    ServerCertificate untrusted;  // localhost and 127.0.0.1, by the stranger
    std::string error;
    std::unique_ptr<ScopedEnv> trust;
};
