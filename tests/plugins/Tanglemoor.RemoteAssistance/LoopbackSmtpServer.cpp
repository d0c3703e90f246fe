/*
 * Runs the scripted server on its own thread from the moment it is constructed. The constructor
 * starts Winsock, takes a loopback listener and its port from ListenOnLoopback, and launches
 * Serve. Serve accepts at most one client and plays the script against it. Wait joins the thread
 * before handing back received_, so the vector is read only after Serve has finished writing it.
 * The destructor waits the same way before Winsock cleanup.
 */
#include "LoopbackSmtpServer.h"

#include "LoopbackSocket.h"

namespace velostra::test {

namespace {

// Far above the client's own time limits: the server never ends a test.
constexpr DWORD kServerLimit = 30000;

}  // namespace

// Three replies answering three successive client lines: two 334 prompts, then the 235 success.
std::vector<std::string> LoginAccepted() {
    return {"334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 2.7.0 Authentication successful\r\n"};
}

LoopbackSmtpServer::LoopbackSmtpServer(std::vector<std::string> replies, bool closeAtEnd)
    : replies_(std::move(replies)), closeAtEnd_(closeAtEnd) {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(1, &port_);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackSmtpServer::~LoopbackSmtpServer() {
    Wait();
    ::WSACleanup();
}

std::vector<std::string> LoopbackSmtpServer::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return received_;
}

void LoopbackSmtpServer::Serve() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener_, &readable);
    // If no client connects within 30 seconds, Serve returns with nothing received. The listener
    // is closed either way, so a second connection is never accepted.
    timeval limit{kServerLimit / 1000, 0};
    SOCKET client = INVALID_SOCKET;
    if (::select(0, &readable, nullptr, nullptr, &limit) == 1) {
        client = ::accept(listener_, nullptr, nullptr);
    }
    ::closesocket(listener_);
    if (client == INVALID_SOCKET) {
        return;
    }
    // A receive time limit makes a silent client end the wait after 30 seconds instead of blocking
    // the join in Wait.
    DWORD receiveLimit = kServerLimit;
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveLimit), sizeof(receiveLimit));
    size_t next = 0;
    const auto reply = [&] {
        if (next < replies_.size()) {
            const std::string& text = replies_[next++];
            ::send(client, text.data(), static_cast<int>(text.size()), 0);
            return true;
        }
        return false;
    };
    // The first scripted reply goes out as soon as the client connects, before anything is read.
    bool more = reply();
    bool inMessage = false;
    std::string pending;
    while (more) {
        const std::string ending = inMessage ? "\r\n.\r\n" : "\n";
        size_t end = pending.find(ending);
        if (end == std::string::npos) {
            char buffer[16384];
            const int received = ::recv(client, buffer, sizeof(buffer), 0);
            if (received <= 0) {
                break;
            }
            pending.append(buffer, static_cast<size_t>(received));
            continue;
        }
        end += ending.size();
        received_.push_back(pending.substr(0, end));
        pending.erase(0, end);
        // This is decided before reply() sends replies_[next], so the client's next unit becomes a
        // message only when the reply about to be sent starts with 354. For a script of 220, 250,
        // 354, 250, the third line gets 354, and everything up to the dot line is one entry
        // answered by the final 250. After a message the flag always falls back to lines.
        inMessage = !inMessage && next < replies_.size() && replies_[next].compare(0, 3, "354") == 0;
        more = reply();
    }
    // A recv failure breaks the loop with more still true, so only a script that ran out leads to
    // the silent wait.
    if (!more && !closeAtEnd_) {
        // Silent until the client gives up; what it still sends is kept.
        char buffer[4096];
        int received = 0;
        while ((received = ::recv(client, buffer, sizeof(buffer), 0)) > 0) {
            pending.append(buffer, static_cast<size_t>(received));
        }
    }
    // Bytes left without their ending form one last entry.
    if (!pending.empty()) {
        received_.push_back(pending);
    }
    ::shutdown(client, SD_BOTH);
    ::closesocket(client);
}

}  // namespace velostra::test
