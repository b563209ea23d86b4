/*
 * Builds the script of one accepted mail session, in which every reply after the greeting waits
 * for the client, and reads the local host name.
 */
#include "support/smtp_script.h"

#include <platform/socket.h>

Script AcceptingSession(int recipients) {
    Script script = {Say("220 test ESMTP\r\n"),
                     Hear(),
                     Say("250 test\r\n"),
                     Hear(),
                     Say("334 VXNlcm5hbWU6\r\n"),
                     Hear(),
                     Say("334 UGFzc3dvcmQ6\r\n"),
                     Hear(),
                     Say("235 2.7.0 Authentication successful\r\n"),
                     Hear(),
                     Say("250 OK\r\n")};
    for (int i = 0; i < recipients; ++i) {
        // With recipients at 2 this adds two pairs of Hear and Say, one for each RCPT TO line.
        script.push_back(Hear());
        script.push_back(Say("250 OK\r\n"));
    }
    for (Step step : {Hear(), Say("354 End data with <CR><LF>.<CR><LF>\r\n"), HearMessage(),
                      Say("250 OK: queued\r\n"), Hear(), Say("221 Bye\r\n")}) {
        script.push_back(std::move(step));
    }
    return script;
}

std::string LocalHostName() {
    char name[256] = {};
    // The last byte is held back from the call and stays zero, so the name is terminated even when
    // it fills the rest.
    plat::GetHostName(name, sizeof name - 1);
    return name;
}
