// The settings by name, for callers without the page (the configuration command, the web
// page): every row with its name and value, and a value set from text under the page's
// check, which gives back the page's refusal text instead of showing it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

std::span<const SettingRow> SettingRows();

// "SECTION.key", as settings.ini spells them.
std::u16string SettingName(const SettingRow& row);

enum class SettingLookup { Found, Unknown, Ambiguous };
// By "SECTION.key" or by a bare key that only one section holds; letter case does not
// count, as in settings.ini. row is set only when found.
SettingLookup FindSetting(std::u16string_view name, const SettingRow*& row);

// A password is enciphered in the file and never given out.
constexpr bool IsSecret(const SettingRow& row) {
    return row.kind == SettingKind::Password;
}
// On the page, and so written by its save; the others are the check cycle's.
constexpr bool OnPage(const SettingRow& row) {
    return row.control != 0;
}

// The value as text: flags 0 or 1, numbers in decimal; empty for a password.
std::u16string SettingText(const SettingRow& row, const AppSettings& settings);

// Checks the text as the page checks its control (a flag takes 0 or 1) and, when it
// passes, sets the value. Returns the page's refusal text, or an empty text when set.
std::u16string SetSettingText(const SettingRow& row, std::u16string_view text,
                              AppSettings& settings);

// The row's default into its field.
void SetSettingDefault(const SettingRow& row, AppSettings& settings);
// The default as text, as SettingText gives it.
std::u16string SettingDefaultText(const SettingRow& row);
