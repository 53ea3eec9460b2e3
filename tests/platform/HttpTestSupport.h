#pragma once
// Drives an HTTP client the way the frame loop does, for tests of the real client.
#include "engine/services/HttpClient.h"

#include <chrono>
#include <thread>

namespace bulwark::test {

// Pumps once a millisecond until the request is done; false when it never was within
// the bound (a hung transfer fails the test instead of hanging it).
inline bool PumpUntilDone(engine::HttpClient& client, const engine::HttpRequest& request, int maxPumps = 20000) {
    for (int i = 0; i < maxPumps; ++i) {
        client.Pump();
        if (request.Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace bulwark::test
