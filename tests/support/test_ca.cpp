/*
 * Makes short-lived certificates with the openssl command line and points SSL_CERT_FILE at the
 * root for as long as an object lives. TestCa::Create has to succeed before Issue, which uses the
 * folder, request configuration and root key that it leaves behind. Both work through Write and
 * Run, which put the reason for a failure into error_. TestPki drives two such authorities and
 * holds the ScopedEnv that changes the environment and later restores it.
 */
#include "support/test_ca.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/child_process.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Our own configuration, so the machine's openssl.cnf adds nothing to the certificates.
constexpr char kRequestConfig[] =
    "[req]\n"
    "distinguished_name = dn\n"
    "prompt = no\n"
    "[dn]\n"
    "[root]\n"
    "basicConstraints = critical, CA:TRUE\n"
    "keyUsage = critical, keyCertSign, cRLSign\n"
    "subjectKeyIdentifier = hash\n";

// EC keys: made in a millisecond where RSA keys take a good part of a second.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};

}  // namespace

TestCa::~TestCa() {
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

bool TestCa::Create(const std::string& commonName) {
    std::string pattern = (fs::temp_directory_path() / "zembra-ca-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder";
        return false;
    }
    dir_ = pattern;
    caFile_ = dir_ + "/ca.pem";
    caKey_ = dir_ + "/ca.key";
    if (!Write("req.cnf", kRequestConfig)) {
        return false;
    }
    // With -x509, req writes a self-signed certificate instead of a request. The -nodes in kNewKey
    // leaves the key unencrypted, so Issue can sign with it without a passphrase.
    std::vector<std::string> args = {"req", "-x509", "-config", dir_ + "/req.cnf"};
    args.insert(args.end(), kNewKey.begin(), kNewKey.end());
    args.insert(args.end(), {"-keyout", caKey_, "-out", caFile_, "-days", "3", "-subj",
                             "/CN=" + commonName, "-extensions", "root"});
    return Run(args);
}

bool TestCa::Issue(const std::string& stem, const std::vector<std::string>& altNames,
                   ServerCertificate* out) {
    const std::string base = dir_ + "/" + stem;
    std::string names;
    for (const auto& name : altNames) {
        names += (names.empty() ? "" : ",") + name;
    }
    if (!Write(stem + ".ext",
               "basicConstraints = CA:FALSE\n"
               "keyUsage = critical, digitalSignature\n"
               "extendedKeyUsage = serverAuth\n"
               "subjectAltName = " +
                   names + "\n")) {
        return false;
    }
    std::vector<std::string> request = {"req", "-new", "-config", dir_ + "/req.cnf"};
    request.insert(request.end(), kNewKey.begin(), kNewKey.end());
    request.insert(request.end(),
                   {"-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=" + stem});
    // The extensions are added here, at signing, from the .ext file. serial_ starts at 1 and is
    // raised before use, so the first certificate gets 2 and no two of this authority share a
    // number.
    if (!Run(request) || !Run({"x509", "-req", "-in", base + ".csr", "-CA", caFile_, "-CAkey",
                               caKey_, "-set_serial", std::to_string(++serial_), "-days", "2",
                               "-extfile", base + ".ext", "-out", base + ".pem"})) {
        return false;
    }
    // Filled in only after both commands succeeded; a failure leaves the caller's structure as it
    // was.
    out->certFile = base + ".pem";
    out->keyFile = base + ".key";
    return true;
}

bool TestCa::Run(const std::vector<std::string>& args) {
    support::ChildSpec spec;
    spec.argv = {"/usr/bin/openssl"};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.outFile = spec.errFile = dir_ + "/openssl.log";
    pid_t pid = support::StartChild(spec);
    const int status = support::WaitChild(pid, std::chrono::seconds(60));
    // -1 is ruled out before the macros read status as a wait status. A child ended by a signal
    // fails WIFEXITED, so only a normal exit with code 0 passes.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "openssl " + args[0] +
                 " failed (scripts/setup installs openssl): " + ReadBytes(spec.outFile);
        return false;
    }
    return true;
}

bool TestCa::Write(const std::string& name, const std::string& text) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << text;
    // Flushing here brings out a write error, such as a full disk, that the stream's destructor
    // would swallow. A file that could not be opened fails here too.
    if (!out.flush()) {
        error_ = "cannot write " + name;
        return false;
    }
    return true;
}

bool TestPki::Create() {
    // The authorities come before the certificates they sign. The chain stops at the first
    // failure, so the two error texts joined below hold just that one reason.
    const bool ok = trusted.Create() && stranger.Create("Stranger CA") &&
                    trusted.IssueLoopback(&loopback) &&
                    trusted.Issue("other", {"DNS:other.example"}, &otherName) &&
                    trusted.Issue("nameonly", {"DNS:localhost"}, &nameOnly) &&
                    stranger.IssueLoopback(&untrusted);
    if (!ok) {
        error = trusted.Error() + stranger.Error();
    }
    return ok;
}

bool TestPki::CreateTrusted() {
    if (!Create()) {
        return false;
    }
    // Set only once the file exists. trust is the last member of TestPki and so is destroyed
    // first: the variable is put back before the folder it points into is removed.
    trust = std::make_unique<ScopedEnv>("SSL_CERT_FILE", trusted.caFile());
    return true;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. hadOld_
    // tells a variable that was set but empty from one that was not set.
    if (const char* old = std::getenv(name)) {
        old_ = old;
        hadOld_ = true;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}
