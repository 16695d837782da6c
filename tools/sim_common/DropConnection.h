#pragma once
// Dropping a connection on purpose under the server library, for the
// simulators' close and reset answers.
#include <httplib.h>

namespace simcommon {

// The accepted socket of a request, found by its two ends (-1 when there is
// none): the server library does not hand it to the handlers. The client's own
// socket, when it runs in this process, has the ends the other way round and
// is not taken.
int SocketOf(const httplib::Request& req);

// Ends the connection under the server library, which then fails to write
// its answer and closes the socket: a shutdown sends FIN (the client reads
// nothing), a disconnect with a zero linger sends RST.
void DropConnection(const httplib::Request& req, bool reset);

}  // namespace simcommon
