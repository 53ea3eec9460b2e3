// The board's HTTP/1.1 front on Boost.Beast: a few I/O threads own every connection
// asynchronously, so a slow or idle client holds a socket, never a thread; each whole
// request must arrive within `requestDeadline` (headers and body together) or the
// connection is dropped. Parsed requests run on a separate pool of handler threads,
// which may block on Redis. Plain HTTP: TLS ends at HAProxy in front.
#pragma once

#include "server/BoardApi.h"

#include <chrono>
#include <memory>
#include <string>

namespace bulwark::board {

struct ListenerSettings {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: any free port (Port() tells which)
    int ioThreads = 2;
    int handlerThreads = 32;
    std::chrono::milliseconds requestDeadline{10000};
};

class HttpListener {
public:
    HttpListener(BoardApi& api, ListenerSettings settings);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    int Port() const;
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace bulwark::board
