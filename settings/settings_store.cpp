#include "settings/settings_store.h"

#include <initializer_list>
#include <string>

#include "iplookup/interface_choice.h"
#include "iplookup/url_split.h"
#include "log/logger.h"
#include "settings/password.h"
#include "settings/run_at_boot.h"
#include "settings/settings_schema.h"
#include "settings/settings_texts.h"

namespace {

// A value quoted in the log is cut to this many characters.
constexpr size_t kShownChars = 64;
// A line of the file quoted in the log: its first bytes, in hex.
constexpr size_t kShownBytes = 16;

// The text with %1, %2 ... replaced by the arguments.
std::u16string FillText(std::u16string_view text, std::initializer_list<std::u16string> args) {
    std::u16string out(text);
    char16_t mark = u'1';
    for (const std::u16string& arg : args) {
        const char16_t place[] = {u'%', mark++, 0};
        if (size_t at = out.find(place); at != std::u16string::npos) {
            out.replace(at, 2, arg);
        }
    }
    return out;
}

std::u16string Decimal(size_t value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Shown(const SettingRow& row, std::u16string_view value) {
    if (IsSecret(row)) {
        return kHiddenValue;
    }
    if (value.size() > kShownChars) {
        return std::u16string(value.substr(0, kShownChars)) + u"...";
    }
    return std::u16string(value);
}

std::u16string Hex(std::string_view bytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    for (size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += i == 0 ? u"" : u" ";
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xFu]);
    }
    return bytes.size() > kShownBytes ? out + u" ..." : out;
}

// Logs once when the file holds what is no setting: a UTF-16 text cut inside a
// character, or a line that is no section, key or comment (random bytes, UTF-16 read
// as bytes).
void CheckReadable(const plat::Profile& p, const std::u16string& path) {
    std::u16string found;
    if (p.CutUtf16()) {
        found = kCutUtf16;
    } else if (size_t line = p.FirstStrangeLine()) {
        found = FillText(kStrangeLine, {Decimal(line), Hex(p.LineBytes(line))});
    } else {
        return;
    }
    LogMessage(FillText(kNotSettings, {path, found}));
}

void Refuse(const SettingRow& row, std::u16string_view value, std::u16string_view refusal) {
    LogMessage(
        FillText(kValueRefused, {SettingName(row), Shown(row, value), std::u16string(refusal),
                                 Shown(row, SettingDefaultText(row))}));
}

// Reads the key into its field under the page's check; the password from its stored
// form. Flags read as the profile functions read integers; a choice that is none of its
// values takes its default.
void ReadRow(const plat::Profile& p, const SettingRow& row, AppSettings& s) {
    SetSettingDefault(row, s);
    std::u16string value;
    if (!p.Get(row.section, row.key, value)) {
        return;
    }
    switch (row.kind) {
        case SettingKind::Flag:
            s.*row.flag = p.GetInt(row.section, row.key, 0) != 0;
            return;
        case SettingKind::Choice: {
            const int n = p.GetInt(row.section, row.key, row.defaultNumber);
            s.*row.number = n >= row.min && n <= row.max ? n : row.defaultNumber;
            return;
        }
        case SettingKind::Password:
            value = DecryptPassword(value);
            break;
        case SettingKind::Number:
        case SettingKind::Text:
            break;
    }
    if (std::u16string refusal = SetSettingText(row, value, s); !refusal.empty()) {
        Refuse(row, value, refusal);
    }
}

// Writes the field; the password in its stored form only.
bool WriteRow(plat::Profile& p, const SettingRow& row, const AppSettings& s) {
    switch (row.kind) {
        case SettingKind::Flag:
            return p.SetInt(row.section, row.key, s.*row.flag ? 1 : 0);
        case SettingKind::Number:
        case SettingKind::Choice:
            return p.SetInt(row.section, row.key, s.*row.number);
        case SettingKind::Text:
            return p.SetString(row.section, row.key, s.*row.text);
        case SettingKind::Password:
            return p.SetString(row.section, row.key, EncryptPassword(s.*row.text));
    }
    return false;
}

void CopyRow(const SettingRow& row, const AppSettings& from, AppSettings& to) {
    if (row.flag) {
        to.*row.flag = from.*row.flag;
    } else if (row.number) {
        to.*row.number = from.*row.number;
    } else {
        to.*row.text = from.*row.text;
    }
}

// A row that the file need not hold: its key is written once it holds another value than
// its default, and kept up to date from then on.
bool Skipped(const plat::Profile& p, const SettingRow& row, const AppSettings& s) {
    std::u16string stored;
    return row.writtenWhenSet && !p.Get(row.section, row.key, stored) &&
           SettingText(row, s) == SettingDefaultText(row);
}

bool Store(plat::Profile& p, const AppSettings& s) {
    for (const SettingRow& row : kSettingRows) {
        if (OnPage(row) && !Skipped(p, row, s) && !WriteRow(p, row, s)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadSettings(const plat::ProfileFile& profile, AppSettings& settings) {
    settings.bRunAtBoot = IsRunAtBootRegistered();
    // A settings.ini that cannot be read (not a file, say) is neither waited for nor
    // replaced: the run goes on with the defaults, and saving refuses to write over it.
    plat::Profile p;
    if (!profile.Path().empty()) {
        if (!plat::ReadProfile(profile.Path(), p)) {
            LogMessage(kReadFailed, profile.Path(), kPathEnd);
            p = plat::Profile();
        } else {
            CheckReadable(p, profile.Path());
        }
    }
    for (const SettingRow& row : kSettingRows) {
        ReadRow(p, row, settings);
    }
    if (!IsSecurity(settings.nSecurity)) {
        settings.nSecurity = SecurityForPort(settings.Port);
    }
    return true;
}

bool LoadSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile) {
    ReadSettings(profile, settings);
    page.values = settings;
    page.UpdateData(false);
    return true;
}

namespace {

// The checks of one source and its format, the same for both families.
const char16_t* SourceRefusal(const std::u16string& source, const std::u16string& format) {
    if (source.empty() || format.empty()) {
        return kEmptySource;
    }
    if (!NamesHttpScheme(source) && !NamesInterface(source)) {
        return kNoHttp;
    }
    if (format.find(u'*') == std::u16string::npos) {
        return kNoStar;
    }
    return nullptr;
}

}  // namespace

const char16_t* SettingsRefusal(const AppSettings& s) {
    if (const char16_t* refusal = SourceRefusal(s.strIPSource, s.strFmt)) {
        return refusal;
    }
    if (s.bIPv6) {
        if (const char16_t* refusal = SourceRefusal(s.strIPSource6, s.strFmt6)) {
            return refusal;
        }
    }
    if (s.bSendEmail) {
        // No password is a server that takes mail without a login; the user name is still
        // the sender's address.
        if (s.strSmtp.empty() || s.strUserName.empty() || s.strRecvName.empty()) {
            return kMailIncomplete;
        }
        if (s.strContent.empty()) {
            return kNoContent;
        }
    }
    return nullptr;
}

bool WriteSettings(const plat::ProfileFile& profile, const AppSettings& settings) {
    if (profile.Update([&](plat::Profile& p) { return Store(p, settings); })) {
        return true;
    }
    LogMessage(kWriteFailed, profile.Path(), kPathEnd);
    return false;
}

bool SaveSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile,
                  bool running) {
    if (running) {
        LogMessage(kRunning);
        return false;
    }
    if (!page.UpdateData(true)) {
        return false;  // the page has told the user which value
    }
    if (const char16_t* refusal = SettingsRefusal(page.values)) {
        LogMessage(refusal);
        return false;
    }
    // The page's values, but what is not the page's (LastIP) as it stands. The file is
    // written before anything else changes, so a save that cannot be written leaves the
    // settings, the file and the autostart entry as they were.
    AppSettings saved = page.values;
    for (const SettingRow& row : kSettingRows) {
        if (!OnPage(row)) {
            CopyRow(row, settings, saved);
        }
    }
    if (!WriteSettings(profile, saved)) {
        return false;
    }
    settings = saved;
    ApplyRunAtBoot(settings.bRunAtBoot);  // a failure shows as unticked at the next start
    LogMessage(kSaved);
    return true;
}

bool WriteLastIP(const plat::ProfileFile& profile, std::u16string_view address,
                 std::u16string_view key) {
    if (profile.WriteProfileStringW(kSectionIp, key, address)) {
        return true;
    }
    LogMessage(kWriteFailed, profile.Path(), kPathEnd);
    return false;
}
