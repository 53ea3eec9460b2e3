// The board's HTTP/1.1 front on Boost.Beast. Each thread runs an io_context of its own
// and keeps the connections it was given, so a request is read, answered (a coroutine
// that awaits Redis without holding the thread) and written on one thread, with no
// locks or hand-offs between threads. A slow or idle client holds a socket, never a
// thread; each whole request must arrive within `requestDeadline` (headers and body
// together) or the connection is dropped. Plain HTTP: TLS ends at HAProxy in front.
#pragma once

#include "server/BoardApi.h"

#include <chrono>
#include <memory>
#include <string>

namespace bulwark::board {

struct ListenerSettings {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: any free port (Port() tells which)
    int threads = 0;  // 0: one for each core this process may use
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
