#include "server/HttpListener.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <thread>
#include <vector>

namespace bulwark::board {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, BoardApi& api, std::chrono::milliseconds deadline)
        : stream_(std::move(socket)), api_(api), deadline_(deadline) {
        beast::error_code ec;
        const auto peer = stream_.socket().remote_endpoint(ec);
        if (!ec) remote_ = peer.address().to_string();
        stream_.socket().set_option(tcp::no_delay(true), ec);
    }

    void Read() {
        parser_.emplace();
        parser_->body_limit(kMaxBodyBytes);
        parser_->header_limit(kMaxHeaderBytes);
        stream_.expires_after(deadline_);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

private:
    void OnRead(beast::error_code ec) {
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
        Write(api_.Handle(in), request.method() == http::verb::head, request.keep_alive(), request.version());
    }

    void Answer(int status, const std::string& message, bool keepAlive) {
        ApiResponse out;
        out.status = status;
        out.body = "{\"error\":\"" + message + "\"}";
        Write(std::move(out), false, keepAlive, 11);
    }

    void Write(ApiResponse out, bool head, bool keepAlive, unsigned version) {
        auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), version);
        response->set(http::field::content_type, out.contentType);
        response->set(http::field::cache_control, "no-store");
        response->set("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : out.headers) response->set(name, value);
        response->body() = std::move(out.body);
        response->keep_alive(keepAlive);
        response->prepare_payload();
        if (head) response->body().clear();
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

}  // namespace

struct HttpListener::State {
    State(BoardApi& api, ListenerSettings s)
        : api(api), settings(std::move(s)), io(settings.threads), acceptor(io) {}

    void Accept() {
        acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
            if (!ec) std::make_shared<Session>(std::move(socket), api, settings.requestDeadline)->Read();
            Accept();
        });
    }

    BoardApi& api;
    ListenerSettings settings;
    net::io_context io;
    tcp::acceptor acceptor;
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
    s.port = s.acceptor.local_endpoint().port();
    s.Accept();
    for (int i = 0; i < s.settings.threads; ++i) s.threads.emplace_back([&s] { s.io.run(); });
}

HttpListener::~HttpListener() { Stop(); }

int HttpListener::Port() const { return state_->port; }

void HttpListener::Stop() {
    auto& s = *state_;
    if (s.stopped) return;
    s.stopped = true;
    net::post(s.io, [&s] {
        beast::error_code ec;
        s.acceptor.close(ec);
    });
    s.io.stop();
    for (auto& t : s.threads) t.join();
}

}  // namespace bulwark::board
