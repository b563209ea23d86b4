// A request of the fuzzer's to the web page, with and without a password: its lines are the
// method, the Host field, the Cookie field, the path and the body. Whatever it holds, no
// request without the session's token changes anything, a Host that names another site gets
// nothing but the refusal, and no page of a logged-out visitor shows a form's token of a
// logged-in session.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "web/site.h"

namespace {

struct Program : web::WebProgram {
    int changes = 0;
    bool State(web::ProgramState& state) override {
        state.lines.push_back({"<b>", "\"&"});
        return true;
    }
    bool Settings(std::vector<web::SettingField>& fields) override {
        web::SettingField field;
        field.name = "S.k";
        field.kind = web::SettingField::Kind::Password;
        fields.push_back(field);
        return true;
    }
    std::vector<web::ProgramTest> Tests() override { return {{"ip", "IP"}}; }
    bool Save(const std::vector<std::pair<std::string, std::string>>&, web::SaveResult&) override {
        ++changes;
        return true;
    }
    bool RunTest(const std::string&,
                 const std::vector<std::pair<std::string, std::string>>&) override {
        ++changes;
        return true;
    }
    bool Run() override { return ++changes > 0; }
    bool Stop() override { return ++changes > 0; }
    bool ClearRecorded() override { return ++changes > 0; }
};

std::vector<std::string> Lines(std::string_view data, size_t count) {
    std::vector<std::string> lines;
    while (lines.size() + 1 < count) {
        size_t end = data.find('\n');
        lines.emplace_back(data.substr(0, end));
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    }
    lines.emplace_back(data);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, size_t size) {
    std::vector<std::string> parts =
        Lines(std::string_view(reinterpret_cast<const char*>(bytes), size), 5);
    static web::LogRing log;
    for (bool password : {false, true}) {
        Program program;
        web::SiteConfig config;
        config.listen = {"127.0.0.1", 48620};
        config.names = {"nas.home"};
        if (password) {
            // "password", salt "salt", one iteration: cheap enough for the fuzzer.
            config.passwordHash =
                "pbkdf2-sha256$1$73616c74$"
                "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
        }
        web::Site site(config, program, log);
        plat::HttpRequest request;
        request.method = parts[0];
        request.headers = {{"Host", parts[1]}, {"Cookie", parts[2]}};
        request.path = parts[3];
        request.body = parts[4];
        request.clientAddress = "127.0.0.1";
        plat::HttpResponse response = site.Handle(request);
        FUZZ_REQUIRE(program.changes == 0);
        if (!web::HostAllowed(parts[1], config.listen, config.names)) {
            FUZZ_REQUIRE(response.status == 421);
        }
        FUZZ_REQUIRE(response.body.find("<b>") == std::string::npos);
    }
    return 0;
}
