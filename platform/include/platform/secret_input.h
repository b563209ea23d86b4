// Reading a password from the user: from the terminal without echo, or one line of standard
// input when that is not a terminal (a pipe, a file).
#pragma once

#include <string>

namespace plat {

// Writes prompt to standard error when standard input is a terminal, reads one line and
// gives it without its line end (UTF-8 as typed). False when standard input ended before
// any character or could not be read; the terminal's echo is restored in every case.
bool ReadSecretLine(const char* prompt, std::string& secret);

}  // namespace plat
