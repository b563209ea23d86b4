// What a later start and the program that holds the lock say to each other, over the
// system's local channel: the later start asks "show", the holder shows its window and
// answers "shown"; the configuration command asks "reload", the holder reads its settings
// anew and answers "reloaded" (or "failed"). The exchange is written once; each system
// gives the channel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::exchange {

using Handle = std::intptr_t;

// The holder's listening end, as the system keeps it.
struct Listening;

// Starts listening at address; null when it cannot be done (another program holds the
// address, or the system refuses).
Listening* StartListening(const std::string& address);
// Waits without a time-out for the next start to connect. False once listening has ended
// (the listening end is then freed).
bool AcceptPeer(Listening& listening, Handle* peer);
// Ends the conversation with the peer AcceptPeer gave.
void EndPeer(Listening& listening, Handle peer);
// Stops listening and frees the listening end, for a holder that cannot answer.
void StopListening(Listening* listening);

// One attempt to reach the holder within ms: true with the peer; false with *tryAgain set
// when the holder is not listening yet (or busy with another start).
bool TryOpen(const std::string& address, int ms, Handle* peer, bool* tryAgain);
// Whether the program at the other end runs as our user; it may then take the
// foreground in our stead.
bool TrustHolder(Handle peer);
void ClosePeer(Handle peer);

// One read of what the peer sent, given up after ms; empty for nothing.
std::string ReadSome(Handle peer, int ms);
bool SendAll(Handle peer, std::string_view text, int ms);

}  // namespace plat::exchange
