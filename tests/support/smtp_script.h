// Scripts of SMTP sessions for the tests' scripted server.
#pragma once

#include <string>

#include "support/scripted_server.h"

// The replies of a server that accepts every step of one whole session, the mail
// included, for recipients RCPT TO lines.
Script AcceptingSession(int recipients);

// The local host name as the client puts it into HELO.
std::string LocalHostName();
