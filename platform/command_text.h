// How the command text the user typed divides into the program and its arguments.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct CommandText {
    std::u16string program;
    // What follows the program, as typed (blanks at its start taken off); empty when none.
    std::u16string arguments;
};

// A text that begins with a double quote names the program inside the quotes, and what
// follows the closing quote are its arguments ("C:\tools\rec 1.exe" --flag); a quote that
// is never closed runs to the end. Any other text is the program as a whole, blanks and
// all, with no arguments: an unquoted path with blanks keeps naming one program.
CommandText SplitCommand(const std::u16string& text);

// The arguments as words, for a system that starts programs with a list of them: blanks
// and tabs divide words, double quotes keep blanks inside one word and are taken out,
// and \" stands for a quote itself.
std::vector<std::u16string> SplitArguments(const std::u16string& arguments);

}  // namespace plat
