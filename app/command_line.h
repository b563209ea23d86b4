// The program's command line.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    bool headless = false;
    bool once = false;
    std::string test;  // "ip", "mail" or "command"
    std::string dir;
    std::string web;  // --web [ADDRESS:]PORT: serve the web page there
    bool help = false;
    bool version = false;
    // zembra config ...: the settings read or written; the words after "config".
    bool config = false;
    std::vector<std::string> configArgs;
    // The words that are not options, joined by blanks: the program's own command line,
    // of which it knows only "hide".
    std::u16string rest;
    std::string error;  // set when the line cannot be used
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char* const kUsage;
// What follows a bad command line's one line instead of the whole usage.
extern const char* const kHelpHint;
