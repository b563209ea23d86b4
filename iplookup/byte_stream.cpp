/*
 * Forwards each call to the platform socket functions under one deadline that is never restarted
 * between calls.
 */
#include "iplookup/byte_stream.h"

int SocketStream::send(const char* data, int len) {
    return plat::Send(sock_, data, len, deadline_);
}

int SocketStream::receive(char* buffer, int len) {
    return plat::Recv(sock_, buffer, len, deadline_);
}

int SocketStream::peek(char* buffer, int len) {
    return plat::Peek(sock_, buffer, len, deadline_);
}
