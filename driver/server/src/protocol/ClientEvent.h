// Events a client shares with the server. The client holds the same open
// file as the server and may change it at any time (make it blocking, fill
// its counter, read it first), so the server checks what it is given once
// and then touches it only in ways that cannot wait on the client.
#pragma once

namespace lumarix::pcserver::client_event {

// True for an eventfd in counting mode opened non-blocking: the only kind
// of descriptor the server takes as a client's event.
bool Acceptable(int fd);
// Adds one to the event when it can take it at once; false otherwise (the
// counter is full).
bool Raise(int fd);
// Empties the event when it reads set; one read, never a wait.
void Lower(int fd);

}  // namespace lumarix::pcserver::client_event
