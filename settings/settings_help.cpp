#include "settings/settings_help.h"

#include <algorithm>
#include "settings/settings_schema.h"

#include "platform/codepage.h"

namespace {

// The names are padded to this column.
constexpr size_t kNameColumn = 24;

std::string Utf8(const std::u16string& text) {
    return plat::ToCodePage(plat::kCpUtf8, text);
}

std::string Takes(const SettingRow& row) {
    switch (row.kind) {
        case SettingKind::Flag:
            return "0 or 1";
        case SettingKind::Number:
        case SettingKind::Choice:
            return std::to_string(row.min) + " to " + std::to_string(row.max);
        case SettingKind::Text:
            return row.maxChars > 0 ? "up to " + std::to_string(row.maxChars) + " characters"
                                    : "text";
        case SettingKind::Password:
            return "up to " + std::to_string(row.maxChars) +
                   " characters, kept enciphered (set it on the settings page)";
    }
    return {};
}

std::string Default(const SettingRow& row) {
    if (row.kind == SettingKind::Password) {
        return "";
    }
    if (row.kind == SettingKind::Choice && row.defaultNumber < row.min) {
        return ", default: follows the port";  // the only such row: the mail's security
    }
    const std::u16string text = SettingDefaultText(row);
    return text.empty() ? ", default empty" : ", default " + Utf8(text);
}

}  // namespace

std::string SettingsHelp() {
    std::string out =
        "\nSettings (settings.ini, SECTION.key; a value out of its range is logged at\n"
        "start and its default used):\n";
    for (const SettingRow& row : SettingRows()) {
        std::string name = "  " + Utf8(SettingName(row));
        name.resize(std::max(name.size() + 1, kNameColumn), ' ');
        out += name + Takes(row) + Default(row) +
               (row.key == kLastIpKey ? "; written by each report" : "") + "\n";
    }
    return out;
}
