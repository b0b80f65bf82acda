// Test peers on 127.0.0.1 (HTTP, FTP, Gopher servers of our own, each on a
// thread of this process) and the shared test environment: WinSock started,
// this program's string table as the retriever's, the core's log and
// notifications read back.
#pragma once

#include "wwwlib/www.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace peers {

// A TCP server that serves each accepted connection, one after another, with
// `handler` on its own thread; stopped by its destructor.
class Server {
public:
    using Handler = std::function<void(SOCKET)>;
    explicit Server(Handler handler);
    virtual ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    // "scheme://127.0.0.1:port" followed by `path`.
    std::string Url(const char* scheme, const std::string& path) const;
    int connections() const { return connections_; }

protected:
    Server() = default;
    void Start(Handler handler);
    void Stop();

private:
    static DWORD WINAPI Run(void* self);
    Handler handler_;
    SOCKET listen_ = INVALID_SOCKET;
    int port_ = 0;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
};

// A port of 127.0.0.1 that nobody listens on.
int UnusedPort();

// One line up to a line feed, without the carriage return and line feed;
// false at the end of the data (or after 5 s of silence).
bool ReadLine(SOCKET s, std::string& line);
void SendAll(SOCKET s, const std::string& text);
// The raw bytes of an HTTP request up to its blank line.
std::string ReadRequest(SOCKET s);

// Answers every request with `reply` (the whole raw reply) and keeps the requests.
class HttpServer : public Server {
public:
    using Responder = std::function<std::string(const std::string& request, int index)>;
    explicit HttpServer(std::string reply);
    explicit HttpServer(Responder responder);
    ~HttpServer() override { Stop(); }
    std::vector<std::string> requests();

private:
    std::mutex lock_;
    std::vector<std::string> requests_;
};

// An FTP server over an in-memory tree: `files` maps paths to contents,
// `dirs` maps directory paths to their LIST text. Keeps every command.
class FtpServer : public Server {
public:
    FtpServer(std::map<std::string, std::string> files, std::map<std::string, std::string> dirs,
              std::string greeting = "220 test ftp ready\r\n");
    ~FtpServer() override { Stop(); }
    std::vector<std::string> commands();
    // When set, the reply to this command (its first word) is "421 closing".
    std::string closeOn;
    // The reply after each data transfer.
    std::string finalReply = "226 Transfer complete\r\n";

private:
    void Serve(SOCKET s);
    std::map<std::string, std::string> files_, dirs_;
    std::string greeting_;
    std::mutex lock_;
    std::vector<std::string> commands_;
};

// A Gopher server: answers each selector line with the text mapped to it.
class GopherServer : public Server {
public:
    explicit GopherServer(std::map<std::string, std::string> replies);
    ~GopherServer() override { Stop(); }
    std::vector<std::string> selectors();

private:
    std::mutex lock_;
    std::vector<std::string> selectors_;
};

// The core's log (<data directory>\log.txt) as one text; ClearLog empties it.
std::string ReadLog();
void ClearLog();
// Takes every queued client notification.
std::vector<std::string> TakeNotifications();
// The page text that the last load collected (empty when none).
std::string MainText();

}  // namespace peers
