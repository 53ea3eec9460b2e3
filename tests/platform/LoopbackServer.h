#pragma once
// A small HTTP server on 127.0.0.1 for tests of the real HTTP client: good answers,
// hostile ones and an echo of what was sent. Started by the test, on a port of its own, stopped with it.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace bulwark::test {

class LoopbackServer {
public:
    // Serves each body at its path, beside the fixed hostile answers.
    explicit LoopbackServer(const std::map<std::string, std::string>& files = {}) {
        for (const auto& [path, body] : files)
            server_.Get(path, [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "application/octet-stream");
            });
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            // Never answers while the test runs; lets go when the server stops.
            for (int i = 0; i < 5000 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            res.set_content("late", "text/plain");
        });
        server_.Get("/boom", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int n = std::stoi(req.matches[1]);
            if (n == 0) res.set_content("arrived", "text/plain");
            else res.set_redirect("/hops/" + std::to_string(n - 1));
        });
        server_.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;  // hang up after the first bytes
                                         sink.write("0123456789", 10);
                                         return true;
                                     });
        });
        server_.Get(R"(/stream/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // Chunked, so no length is announced: only the running count can stop it.
            const std::size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider("application/octet-stream",
                                             [total](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string block(std::min<std::size_t>(65536, total - offset), 'x');
                                                 sink.write(block.data(), block.size());
                                                 return true;
                                             });
        });
        // What a request with a body brought: method, type, authorization, then the body.
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + "\n" + req.get_header_value("Content-Type") + "\n" +
                                req.get_header_value("Authorization") + "\n" + req.body,
                            "application/octet-stream");
        };
        server_.Post("/echo", echo);
        server_.Put("/echo", echo);
        server_.Post("/conflict", [](const httplib::Request&, httplib::Response& res) {
            res.status = 409;
            res.set_content(R"({"error":"this key was already used for another score"})", "application/json");
        });
        server_.Post("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 307); });
        // Counted once answered, on the server's own threads.
        server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++served_; });
        // One request a connection: a client that keeps its connection open must not hold
        // the server's stop up for the keep-alive wait.
        server_.set_keep_alive_max_count(1);
        // Bound means listening: requests queue until the thread accepts them.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    // Requests answered so far.
    int served() const { return served_; }

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> served_{0};
    int port_ = 0;
};

} // namespace bulwark::test
