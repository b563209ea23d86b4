#include "settings/settings_schema.h"

#include <string>

#include "settings/data_exchange.h"
#include "settings/settings_texts.h"

namespace {

char16_t FoldCase(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

std::u16string Decimal(int value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The integer of the text within min..max, or the page's refusal.
std::u16string CheckInteger(std::u16string_view text, int min, int max, int& value) {
    if (!ParseInteger(text, value)) {
        return kNotAnInteger;
    }
    if (value < min || value > max) {
        return OutOfRangeText(min, max);
    }
    return {};
}

}  // namespace

std::span<const SettingRow> SettingRows() {
    return kSettingRows;
}

std::u16string SettingName(const SettingRow& row) {
    return std::u16string(row.section) + u"." + std::u16string(row.key);
}

SettingLookup FindSetting(std::u16string_view name, const SettingRow*& row) {
    const size_t dot = name.find(u'.');
    const SettingRow* found = nullptr;
    for (const SettingRow& r : kSettingRows) {
        const bool match =
            dot == std::u16string_view::npos
                ? SameName(r.key, name)
                : SameName(r.section, name.substr(0, dot)) && SameName(r.key, name.substr(dot + 1));
        if (!match) {
            continue;
        }
        if (found) {
            return SettingLookup::Ambiguous;
        }
        found = &r;
    }
    if (!found) {
        return SettingLookup::Unknown;
    }
    row = found;
    return SettingLookup::Found;
}

std::u16string SettingText(const SettingRow& row, const AppSettings& settings) {
    switch (row.kind) {
        case SettingKind::Flag:
            return settings.*row.flag ? u"1" : u"0";
        case SettingKind::Number:
        case SettingKind::Choice:
            return Decimal(settings.*row.number);
        case SettingKind::Text:
            return settings.*row.text;
        case SettingKind::Password:
            break;
    }
    return {};
}

std::u16string SetSettingText(const SettingRow& row, std::u16string_view text,
                              AppSettings& settings) {
    int value = 0;
    std::u16string refusal;
    switch (row.kind) {
        case SettingKind::Flag:
            refusal = CheckInteger(text, 0, 1, value);
            if (refusal.empty()) {
                settings.*row.flag = value != 0;
            }
            break;
        case SettingKind::Number:
        case SettingKind::Choice:
            refusal = CheckInteger(text, row.min, row.max, value);
            if (refusal.empty()) {
                settings.*row.number = value;
            }
            break;
        case SettingKind::Text:
        case SettingKind::Password:
            if (row.maxChars > 0 && text.size() > static_cast<size_t>(row.maxChars)) {
                refusal = TooLongText(row.maxChars);
            } else {
                settings.*row.text = text;
            }
            break;
    }
    return refusal;
}

void SetSettingDefault(const SettingRow& row, AppSettings& settings) {
    switch (row.kind) {
        case SettingKind::Flag:
            settings.*row.flag = row.defaultNumber != 0;
            break;
        case SettingKind::Number:
        case SettingKind::Choice:
            settings.*row.number = row.defaultNumber;
            break;
        case SettingKind::Text:
        case SettingKind::Password:
            settings.*row.text = row.defaultText;
            break;
    }
}

std::u16string SettingDefaultText(const SettingRow& row) {
    AppSettings settings;
    SetSettingDefault(row, settings);
    return SettingText(row, settings);
}
