#include "config_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_texts.h"
#include "log/logger.h"
#include "one_program.h"
#include "platform/codepage.h"
#include "platform/secret_input.h"
#include "platform/single_instance.h"
#include "platform/start.h"
#include "program_files.h"
#include "settings/password.h"
#include "settings/settings_schema.h"
#include "settings/settings_store.h"
#include "textcodec/controls.h"
#include "textcodec/textcodec.h"

#ifdef ZEMBRA_WITH_WEB
#include "web/web_keys.h"
#endif

namespace {

constexpr int kWrittenNotTaken = 1;
constexpr int kRefused = 2;
constexpr const char16_t* kMailSection = u"EMAIL";

std::string Utf8(std::u16string_view text) {
    return plat::ToCodePage(plat::kCpUtf8, text);
}

// A line of the settings' own log (a value the load refused, a file that cannot be
// written) goes to standard error, without its time stamp and line end.
class StderrAppender : public TavoLogger::Appender {
  public:
    int write(const std::u16string& line) override {
        std::u16string text = line.substr(line.find(u" - ") + 3);
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) {
            text.pop_back();
        }
        std::fprintf(stderr, kConfigWarning, Utf8(EscapeControls(text)).c_str());
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}
};

// The page's check across values ends in a line end that the log wants and stderr not.
std::string CrossCheckText(const char16_t* refusal) {
    std::u16string text = refusal;
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) {
        text.pop_back();
    }
    return Utf8(text);
}

// The row of a name, or null with the reason printed.
const SettingRow* Lookup(const std::string& name) {
    std::u16string wide;
    const SettingRow* row = nullptr;
    if (!WellFormedUtf8ToWide(name, wide)) {
        std::fprintf(stderr, kConfigUnknownKey, name.c_str());
        return nullptr;
    }
    switch (FindSetting(wide, row)) {
        case SettingLookup::Found:
            return row;
        case SettingLookup::Unknown:
            std::fprintf(stderr, kConfigUnknownKey, name.c_str());
            return nullptr;
        case SettingLookup::Ambiguous:
            break;
    }
    std::string candidates;
    for (const SettingRow& r : SettingRows()) {
        const SettingRow* same = nullptr;
        if (FindSetting(std::u16string(r.section) + u"." + wide, same) == SettingLookup::Found &&
            same == &r) {
            candidates += ' ';
            candidates += Utf8(SettingName(r));
        }
    }
    std::fprintf(stderr, kConfigAmbiguousKey, name.c_str(), candidates.c_str());
    return nullptr;
}

// The password row of a section (letter case as in settings.ini), or null.
const SettingRow* PasswordOf(const std::u16string& section) {
    for (const SettingRow& r : SettingRows()) {
        const SettingRow* same = nullptr;
        if (IsSecret(r) &&
            FindSetting(section + u"." + std::u16string(r.key), same) == SettingLookup::Found &&
            same == &r) {
            return &r;
        }
    }
    return nullptr;
}

void WriteOut(const std::u16string& text) {
    plat::WriteStandardOutput(text);
}

std::u16string SecretState(const SettingRow& row, const AppSettings& settings) {
    const std::string state = (settings.*row.text).empty() ? kConfigSecretNotSet : kConfigSecretSet;
    return std::u16string(state.begin(), state.end());
}

// One line each: a line break in a value shows as \x0A, as every other control character.
std::u16string OneLine(std::u16string_view value) {
    std::u16string line;
    for (char16_t c : EscapeControls(value)) {
        if (c == u'\n') {
            line += u"\\x0A";
        } else {
            line.push_back(c);
        }
    }
    return line;
}

std::u16string ListLine(const SettingRow& row, const AppSettings& settings) {
    if (IsSecret(row)) {
        return SettingName(row) + u" (" + SecretState(row, settings) + u")\n";
    }
    return SettingName(row) + u"=" + OneLine(SettingText(row, settings)) + u"\n";
}

// The folder's program, found or kept away while the file is written: a program that
// starts meanwhile is turned away, not left with the old settings.
class FolderProgram {
  public:
    FolderProgram() {
        folder_ = ProgramLockFolder();
        if (folder_.empty()) {
            return;
        }
        claim_ = lock_.Take(folder_, "config");
        if (claim_ == plat::SingleInstance::Claim::Failed) {
            std::fprintf(stderr, kLockFailed, lock_.Error().c_str());
        }
    }
    bool Runs() const { return claim_ == plat::SingleInstance::Claim::Running; }
    std::string Folder() const { return Utf8(folder_); }
    std::string Holder() const { return LockHolder(lock_); }

    // Has the running program take the settings just written; the exit code.
    int Tell() {
        if (!Runs()) {
            return 0;
        }
        if (lock_.OtherMode() == "once") {
            std::fprintf(stderr, kConfigOnceRuns, Folder().c_str(), Holder().c_str());
            return 0;
        }
        if (lock_.AskToReload()) {
            std::fprintf(stdout, kConfigTaken, Folder().c_str(), Holder().c_str());
            return 0;
        }
        std::fprintf(stderr, kConfigNotTaken, Folder().c_str(), Holder().c_str());
        return kWrittenNotTaken;
    }

  private:
    std::u16string folder_;
    plat::SingleInstance lock_;
    plat::SingleInstance::Claim claim_ = plat::SingleInstance::Claim::First;
};

plat::ProfileFile SettingsFile() {
    std::u16string path;
    FileBesideProgram(kSettingsFileName, path);
    return plat::ProfileFile(path);
}

// Writes the settings with the value set, the page's checks across values a warning, and
// has a running program take them.
int Store(const AppSettings& settings) {
    if (const char16_t* refusal = SettingsRefusal(settings)) {
        std::fprintf(stderr, kConfigWarning, CrossCheckText(refusal).c_str());
    }
    FolderProgram program;
    if (!WriteSettings(SettingsFile(), settings)) {
        return kWrittenNotTaken;  // the store has said why
    }
    return program.Tell();
}

int List() {
    AppSettings settings;
    ReadSettings(SettingsFile(), settings);
    std::u16string text;
    for (const SettingRow& row : SettingRows()) {
        text += ListLine(row, settings);
    }
    WriteOut(text);
    return 0;
}

int Get(const std::string& name) {
    const SettingRow* row = Lookup(name);
    if (!row) {
        return kRefused;
    }
    AppSettings settings;
    ReadSettings(SettingsFile(), settings);
    WriteOut((IsSecret(*row) ? SecretState(*row, settings) : SettingText(*row, settings)) + u"\n");
    return 0;
}

int Set(const std::string& name, const std::string& value) {
    const SettingRow* row = Lookup(name);
    if (!row) {
        return kRefused;
    }
    const std::string full = Utf8(SettingName(*row));
    if (!OnPage(*row)) {
        std::fprintf(stderr, kConfigNotSettable, full.c_str());
        return kRefused;
    }
    if (IsSecret(*row)) {
        const std::string section(row->section.begin(), row->section.end());
        std::fprintf(stderr, kConfigSecretNotOnLine, full.c_str(),
                     row->section == kMailSection ? "" : (" " + section).c_str());
        return kRefused;
    }
    std::u16string text;
    if (!WellFormedUtf8ToWide(value, text)) {
        std::fprintf(stderr, kConfigNotUtf8, full.c_str());
        return kRefused;
    }
    AppSettings settings;
    ReadSettings(SettingsFile(), settings);
    if (std::u16string refusal = SetSettingText(*row, text, settings); !refusal.empty()) {
        std::fprintf(stderr, kConfigRefused, full.c_str(), Utf8(refusal).c_str());
        return kRefused;
    }
    return Store(settings);
}

// The password typed (or piped), as UTF-16; false with the reason printed.
bool ReadPassword(std::u16string& password) {
    std::string typed;
    if (!plat::ReadSecretLine(kConfigPrompt, typed)) {
        std::fputs(kConfigNoPasswordGiven, stderr);
        return false;
    }
    if (!WellFormedUtf8ToWide(typed, password)) {
        std::fprintf(stderr, kConfigNotUtf8, "password");
        return false;
    }
    return true;
}

int Password(const std::string& sectionName) {
    std::u16string section = kMailSection;
    if (!sectionName.empty() && !WellFormedUtf8ToWide(sectionName, section)) {
        section.clear();
    }
    const SettingRow* row = PasswordOf(section);
    if (!row) {
        std::fprintf(stderr, kConfigNoPasswordIn, sectionName.c_str());
        return kRefused;
    }
    std::u16string password;
    if (!ReadPassword(password)) {
        return kRefused;
    }
    const std::string full = Utf8(SettingName(*row));
    AppSettings settings;
    ReadSettings(SettingsFile(), settings);
    if (std::u16string refusal = SetSettingText(*row, password, settings); !refusal.empty()) {
        std::fprintf(stderr, kConfigRefused, full.c_str(), Utf8(refusal).c_str());
        return kRefused;
    }
    // The stored form keeps the password's bytes in the ANSI code page: a character it
    // lacks would come back as "?" and the mail server's login fail without a word.
    if (DecryptPassword(EncryptPassword(password)) != password) {
        std::fputs(kConfigPasswordLost, stderr);
        return kRefused;
    }
    return Store(settings);
}

int WebPassword() {
#ifdef ZEMBRA_WITH_WEB
    std::string typed;
    if (!plat::ReadSecretLine(kConfigPrompt, typed)) {
        std::fputs(kConfigNoPasswordGiven, stderr);
        return kRefused;
    }
    FolderProgram program;
    if (!web::SetWebPassword(SettingsFile().Path(), typed)) {
        std::fputs(kConfigNoWebHash, stderr);
        return kWrittenNotTaken;
    }
    // The page reads its login when it starts.
    if (program.Runs()) {
        std::fprintf(stderr, kConfigWebPasswordLater, program.Folder().c_str(),
                     program.Holder().c_str());
    }
    return 0;
#else
    std::fputs(kConfigNoWebPage, stderr);
    return kRefused;
#endif
}

int BadArguments(const char* why) {
    std::fprintf(stderr, kConfigBadArguments, why);
    std::fputs(kConfigUsage, stderr);
    return kRefused;
}

}  // namespace

int RunConfig(const CommandLine& line) {
    // The store's own lines (a value it refused at load, a file it cannot write).
    theLogger.init(kLogTimeFormat);
    theLogger.addAppender(std::make_unique<StderrAppender>());
    const std::vector<std::string>& args = line.configArgs;
    const std::string command = args.empty() ? std::string() : args[0];
    const size_t more = args.empty() ? 0 : args.size() - 1;
    if (command == "list" && more == 0) {
        return List();
    }
    if (command == "get" && more == 1) {
        return Get(args[1]);
    }
    if (command == "set" && more == 2) {
        return Set(args[1], args[2]);
    }
    if (command == "password" && more <= 1) {
        return Password(more == 1 ? args[1] : std::string());
    }
    if (command == "web-password" && more == 0) {
        return WebPassword();
    }
    if (command == "--help" || command == "help") {
        std::fputs(kConfigUsage, stdout);
        return 0;
    }
    if (command == "list" || command == "get" || command == "set" || command == "password" ||
        command == "web-password") {
        return BadArguments("wrong number of words");
    }
    return BadArguments(command.empty() ? "what to do?" : "unknown command");
}
