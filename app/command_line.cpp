#include "command_line.h"

#include "textcodec/textcodec.h"

// What ends the headless program: the console's keys on Windows, the signals elsewhere.
#ifdef _WIN32
#define ZEMBRA_END_WORDS "Ctrl+C/Ctrl+Break"
#else
#define ZEMBRA_END_WORDS "SIGINT/SIGTERM"
#endif

const char* const kUsage =
    "Usage: zembra [hide]                      the desktop program (hide: only the tray icon)\n"
    "       zembra --headless                  the same program without a window; the log\n"
    "                                          goes to standard output; ends on " ZEMBRA_END_WORDS
    "\n"
    "       zembra --headless --once           one check with its report; exit 0 on success\n"
    "       zembra --headless --test ip|mail|command|ip6\n"
    "                                          one test of the settings page with the saved\n"
    "                                          settings; exit 0 on success\n"
    "       zembra --headless --web [ADDRESS:]PORT\n"
    "                                          also serve the web page there (127.0.0.1\n"
    "                                          when no address is given; default of\n"
    "                                          [WEB] strListen: 127.0.0.1:48620)\n"
    "       zembra config list                 every setting of settings.ini with its value\n"
    "                                          (a password only as set or not set)\n"
    "       zembra config get KEY              one setting's value\n"
    "       zembra config set KEY VALUE        sets it, refused as the settings page refuses it\n"
    "       zembra config password [SECTION]   the mail password (or SECTION's), read from the\n"
    "                                          terminal without echo, else one line of standard\n"
    "                                          input; stored enciphered as the page stores it\n"
    "       zembra config web-password         the web page's login, read the same way (an\n"
    "                                          empty one removes it)\n"
    "                                          KEY is SECTION.key, or the key alone where one\n"
    "                                          section has it; a program running on the folder\n"
    "                                          takes the new settings at once (stop, read,\n"
    "                                          start again if it ran)\n"
    "Options: --dir DIR   keep settings.ini, IP.TXT and TESTIP.TXT in DIR (also ZEMBRA_DIR)\n"
    "         --help      this text\n"
    "         --version   the program's version\n"
    "\n"
#ifdef _WIN32
    "Files, in DIR, else the program's folder (%APPDATA%\\zembra when that is not writable,\n"
    "as under Program Files):\n"
#else
    "Files, in DIR, else ~/.config/zembra for a program installed in a system folder of\n"
    "programs (/usr/bin, /usr/local/bin, ...), else the program's own folder (when that\n"
    "is not writable, ~/.config/zembra):\n"
#endif
    "  settings.ini   the settings, written by the settings page; LastIP is the address\n"
    "                 reported last\n"
    "  IP.TXT         the new address (UTF-16), given to the command as its last argument\n"
    "  TESTIP.TXT     the same for the settings page's command test (0.0.0.0)\n"
    "  IP6.TXT        with bIPv6=1, the new IPv6 address, written and given to the command\n"
    "                 in place of IP.TXT when the IPv6 address changed (LastIP6)\n"
    "  A command that begins with a double quote names the program inside the quotes; the\n"
    "  words after it are the program's arguments, given before the path of the file.\n"
#ifdef _WIN32
    "  The start at log-on: the value zembra under the Run key\n"
    "  HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run.\n"
#else
    "  The start at log-on: $XDG_CONFIG_HOME/autostart/zembra.desktop (~/.config/...).\n"
#endif
    "\n"
    "Environment:\n"
    "  ZEMBRA_DIR                  the folder for the files, when --dir is not given\n"
#ifdef _WIN32
    "  https:// sources and mail over TLS trust the system's certificate store (add a\n"
    "  certificate of your own to the current user's Trusted Root Certification Authorities)\n"
    "  The command gets: ZEMBRA_IP (the new address), ZEMBRA_OLD_IP (the one reported\n"
    "  before) and ZEMBRA_IPTXT (the full path of IP.TXT).\n"
#else
    "  SSL_CERT_FILE, SSL_CERT_DIR certificates to trust for https:// sources and mail\n"
    "                              over TLS, besides the system's\n"
    "  XDG_CONFIG_HOME             the base (~/.config) of the start at log-on and of the\n"
    "                              folder ~/.config/zembra\n"
    "  The command gets, in UTF-8: ZEMBRA_IP (the new address), ZEMBRA_OLD_IP (the one\n"
    "  reported before) and ZEMBRA_IPTXT (the full path of IP.TXT).\n"
#endif
    "  With bIPv6=1 also ZEMBRA_FAMILY (4 or 6: the address that changed), ZEMBRA_IP6 and\n"
    "  ZEMBRA_OLD_IP6; ZEMBRA_IPTXT is then the path of the file given, and the other\n"
    "  family's variables hold its address as reported last.\n"
    "\n"
    "Exit codes: 0 success, or the headless cycle ended by " ZEMBRA_END_WORDS
    "; 1 a failed\n"
    "check or test, or one ended before it finished; 2 a bad command line,\n"
    "a folder that does not exist, or no display for the desktop program; 3 another\n"
    "program runs on the same folder (a desktop one is asked to show its window).\n"
    "zembra config: 2 also a value the settings page refuses (nothing is written); 1 the\n"
    "settings were written but the program running on the folder could not be told.\n";

const char* const kHelpHint = "Try 'zembra --help' for more information.\n";

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::string rest;
    bool literal = false;  // after "config --": every word is a word
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (line.config && (literal || a.rfind("--", 0) != 0 || a == "--")) {
            // A value may begin with "--": only --dir stays an option after "config".
            if (a == "--" && !literal) {
                literal = true;
            } else {
                line.configArgs.push_back(a);
            }
        } else if (a == "config" && rest.empty() && !line.config) {
            line.config = true;
        } else if (line.config && a != "--dir" && a.rfind("--dir=", 0) != 0) {
            line.configArgs.push_back(a);
        } else if (a == "--headless") {
            line.headless = true;
        } else if (a == "--once") {
            line.once = true;
        } else if (a == "--help") {
            line.help = true;
        } else if (a == "--version") {
            line.version = true;
        } else if (a == "--test" || a == "--dir" || a == "--web") {
            if (i + 1 >= args.size()) {
                line.error = a + " needs a value";
                return line;
            }
            (a == "--test" ? line.test : a == "--dir" ? line.dir : line.web) = args[++i];
        } else if (a.rfind("--web=", 0) == 0) {
            line.web = a.substr(6);
        } else if (a.rfind("--test=", 0) == 0) {
            line.test = a.substr(7);
        } else if (a.rfind("--dir=", 0) == 0) {
            line.dir = a.substr(6);
        } else if (a.rfind("--", 0) == 0) {
            line.error = "unknown option " + a;
            return line;
        } else {
            rest += (rest.empty() ? "" : " ") + a;
        }
    }
    if (line.config && (line.headless || line.once || !line.test.empty() || !line.web.empty() ||
                        line.help || line.version)) {
        line.error = "config runs without the program's other options, but --dir";
    } else if (!line.test.empty() && line.test != "ip" && line.test != "ip6" &&
               line.test != "mail" && line.test != "command") {
        line.error = "--test takes ip, ip6, mail or command";
    } else if ((line.once || !line.test.empty()) && !line.headless) {
        line.error = "--once and --test run with --headless";
    } else if (line.once && !line.test.empty()) {
        line.error = "--once and --test do not go together";
    } else if (!line.web.empty() && (!line.headless || line.once || !line.test.empty())) {
        line.error = "--web runs with --headless, without --once or --test";
    }
#ifndef ZEMBRA_WITH_WEB
    if (!line.web.empty()) {
        line.error = "this build has no web page";
    }
#endif
    line.rest = Utf8ToWide(rest.c_str());
    return line;
}
