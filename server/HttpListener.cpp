/*
 * Accepts connections and carries HTTP requests to BoardApi and its answers back. State accepts on
 * the first io_context and gives each new socket to the next context in turn; a Session then loops
 * through Read, OnRead, Handle and Write until an error or a response without keep-alive closes
 * it. A session has one request in progress at a time. The BoardApi is held by reference and must
 * outlive the listener.
 */
#include "server/HttpListener.h"

#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <optional>
#include <sched.h>
#include <thread>
#include <vector>

namespace bulwark::board {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

// No list of sessions exists: each pending operation holds a shared_ptr to its session, and the
// session is destroyed when the last one finishes without starting another. It must therefore be
// made by make_shared before Read is called.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, BoardApi& api, std::chrono::milliseconds deadline)
        : stream_(std::move(socket)), api_(api), deadline_(deadline) {
        beast::error_code ec;
        // The peer may already be gone, in which case remote_ stays empty and the first read finds
        // the error.
        const auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = peer.address().to_string();
        stream_.socket().set_option(tcp::no_delay(true), ec);
    }

    void Read() {
        // A Beast parser takes one message, so each request gets a new one. buffer_ is kept,
        // because it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(kMaxBodyBytes);
        parser_->header_limit(kMaxHeaderBytes);
        // Set once for the whole message, so slow bytes do not extend it. It also limits how long
        // a kept-alive connection may sit idle between requests.
        stream_.expires_after(deadline_);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

private:
    void OnRead(beast::error_code ec) {
        // Here the client has left, the time is up or the operation was cancelled, so no answer is
        // tried. The errors below still get one, but the connection closes after it, since the
        // rest of the bad request may be unread.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == net::error::eof)
            return Close();
        if (ec == http::error::body_limit) return Answer(413, "the body is too large", false);
        if (ec == http::error::header_limit) return Answer(431, "the headers are too large", false);
        if (ec) return Answer(400, "malformed HTTP request", false);

        auto request = parser_->release();
        ApiRequest in;
        in.method = std::string(request.method_string());
        in.target = std::string(request.target());
        in.body = std::move(request.body());
        in.remote = remote_;
        in.authorization = std::string(request[http::field::authorization]);
        in.forwardedFor = std::string(request["X-Forwarded-For"]);
        const bool head = request.method() == http::verb::head;
        // The coroutine runs on this connection's own executor, so its completion can touch the
        // session without a lock. No read is pending meanwhile, so the next request waits.
        net::co_spawn(stream_.get_executor(), api_.Handle(std::move(in)),
                      [self = shared_from_this(), head, keepAlive = request.keep_alive(),
                       version = request.version()](std::exception_ptr error, ApiResponse out) {
                          // Handle answers every failure itself; this is only for one it could not.
                          if (error) return self->Answer(500, "internal error", false);
                          self->Write(std::move(out), head, keepAlive, version);
                      });
    }

    void Answer(int status, const std::string& message, bool keepAlive) {
        ApiResponse out;
        out.status = status;
        // The message goes into the JSON unescaped; callers must pass text without quotes,
        // backslashes or control characters, as the fixed strings here are.
        out.body = "{\"error\":\"" + message + "\"}";
        Write(std::move(out), false, keepAlive, 11);
    }

    void Write(ApiResponse out, bool head, bool keepAlive, unsigned version) {
        // async_write keeps a reference to the response, so the completion handler shares
        // ownership until the last byte is out. It also reads keep_alive from it.
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), version);
        response->set(http::field::content_type, out.contentType);
        response->set(http::field::cache_control, "no-store");
        response->set("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : out.headers) response->set(name, value);
        response->body() = std::move(out.body);
        response->keep_alive(keepAlive);
        response->prepare_payload();
        // Has to come after prepare_payload, which takes Content-Length from the body: a HEAD
        // request for a 40-byte answer gets "Content-Length: 40" and no body.
        if (head) response->body().clear();
        // Gives the write its full time, apart from what reading and handling the request used up.
        stream_.expires_after(deadline_);
        http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
            if (ec || !response->keep_alive()) return self->Close();
            self->Read();
        });
    }

    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    BoardApi& api_;
    std::chrono::milliseconds deadline_;
    std::string remote_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

// Threads left at 0 become one per core the process may run on.
ListenerSettings Resolved(ListenerSettings s) {
    if (s.threads > 0) return s;
    cpu_set_t cores;
    // Counts the cores in the affinity mask, so a process bound to 4 cores of 64 gets 4 threads.
    // If the call fails, the hardware count is used, and 1 if that is unknown (0).
    s.threads = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    if (s.threads <= 0) s.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return s;
}

}  // namespace

// The order of the members matters: settings must be resolved before ios is sized from it, and ios
// must exist before the acceptor takes ios[0]. In destruction the acceptor and guards go before
// the contexts they refer to.
struct HttpListener::State {
    State(BoardApi& api, ListenerSettings s)
        : api(api), settings(Resolved(std::move(s))), ios(Contexts(settings.threads)), acceptor(*ios[0]) {}

    static std::vector<std::unique_ptr<net::io_context>> Contexts(int n) {
        std::vector<std::unique_ptr<net::io_context>> out;
        // The hint 1 tells Asio that a single thread will run this context.
        for (int i = 0; i < n; ++i) out.push_back(std::make_unique<net::io_context>(1));
        return out;
    }

    void Accept() {
        // With 3 contexts, connections go to 0, 1, 2, 0 and so on. `next` needs no lock: the first
        // call comes before the threads start, and later ones come from the acceptor's handler on
        // ios[0].
        net::io_context& io = *ios[next++ % ios.size()];
        acceptor.async_accept(io, [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
            // A failed accept loses that one connection, and the loop below goes on accepting.
            if (!ec) std::make_shared<Session>(std::move(socket), api, settings.requestDeadline)->Read();
            Accept();
        });
    }

    BoardApi& api;
    ListenerSettings settings;
    std::vector<std::unique_ptr<net::io_context>> ios;
    std::size_t next = 0;
    tcp::acceptor acceptor;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::vector<std::thread> threads;
    bool stopped = false;
    int port = 0;
};

HttpListener::HttpListener(BoardApi& api, ListenerSettings settings)
    : state_(std::make_unique<State>(api, std::move(settings))) {
    auto& s = *state_;
    const tcp::endpoint endpoint(net::ip::make_address(s.settings.address), static_cast<unsigned short>(s.settings.port));
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(net::socket_base::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen(net::socket_base::max_listen_connections);
    // Read back from the socket because a configured port of 0 is replaced by the system's choice
    // at bind.
    s.port = s.acceptor.local_endpoint().port();
    s.Accept();
    for (auto& io : s.ios) {
        // Each thread's io_context would return at once while it has no connection yet.
        s.guards.emplace_back(net::make_work_guard(*io));
        s.threads.emplace_back([&io] { io->run(); });
    }
}

HttpListener::~HttpListener() { Stop(); }

int HttpListener::Port() const { return state_->port; }

// A second call does nothing, so the destructor may follow an explicit Stop. It joins the
// listener's threads and so must not be called from one of them.
void HttpListener::Stop() {
    auto& s = *state_;
    if (s.stopped) return;
    s.stopped = true;
    net::post(*s.ios[0], [&s] {
        beast::error_code ec;
        s.acceptor.close(ec);
    });
    // stop() makes run() return even though the guards are still held; requests in progress are
    // left unanswered.
    for (auto& io : s.ios) io->stop();
    for (auto& t : s.threads) t.join();
}

}  // namespace bulwark::board
