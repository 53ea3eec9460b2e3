// The board's HTTP/1.1 front on Boost.Beast: connections are held asynchronously, so
// a slow or idle client holds a socket, never a thread; each whole request must arrive
// within `requestDeadline` (headers and body together) or the connection is dropped.
// A parsed request is answered on the thread that read it, which waits on Redis
// meanwhile: `threads` bounds the requests answered at once, while the others' reads
// and writes go on. Plain HTTP: TLS ends at HAProxy in front.
#pragma once

#include "server/BoardApi.h"

#include <chrono>
#include <memory>
#include <string>

namespace bulwark::board {

struct ListenerSettings {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: any free port (Port() tells which)
    // Handing a request to another thread and its answer back cost more than the
    // work itself, so the connection threads answer too; enough of them to keep
    // Redis busy while each waits for its replies.
    int threads = 32;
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
