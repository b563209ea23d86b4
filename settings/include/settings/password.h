// The stored form of the mail password: its bytes in the ANSI code page, enciphered with
// DES in ECB mode under the build's key (zero padding), in Base64 on one line. An empty
// password is stored as an empty value.
#pragma once

#include <string>

std::u16string EncryptPassword(const std::u16string& strPwd);
// The clear password; empty for an empty or unreadable stored form (not Base64, cut in a
// group, or not a whole number of blocks).
std::u16string DecryptPassword(const std::u16string& strPwd);
