// The peers that peers.py runs on the Linux side of loopback for the Windows tests.
#pragma once

#include <cstdint>
#include <string>

struct Peers {
    std::uint16_t httpPort = 0;
    std::uint16_t smtpPort = 0;
    std::u16string user;
    std::u16string password;
    std::u16string mailDir;              // where the SMTP server writes each mail it takes
    std::uint16_t scriptedSmtpPort = 0;  // writes what it heard to mailDir\N.scripted
    std::uint16_t tlsPort = 0;
    std::u16string tlsCa;  // the DER certificate of the authority behind the TLS server

    // False, with the peers empty, when the program was not started by peers.py.
    static bool Get(Peers& peers);
    std::u16string PageUrl(const char16_t* page) const;
};

// An environment variable as UTF-16; empty when unset.
std::u16string Environment(const char16_t* name);
