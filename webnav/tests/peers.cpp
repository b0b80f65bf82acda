// Test peers and the shared environment of the retriever's tests.
#include "peers.h"

#include "src/htext.h"
#include "src/navglobals.h"

#include "corelib.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace peers {

namespace {

// Scripted loopback servers and small readers that let the tests drive the retriever without a
// real network. A global environment first prepares WinSock, a temporary data directory and the
// retriever's globals. Each server then binds a free port and runs one thread, which hands each
// accepted socket to the handler given to Start, so connections are served strictly one after
// another. The handlers record what they receive under a mutex, because the test thread reads
// those records while the server thread may still append to them.
std::string dataDir;

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(0, WSAStartup(MAKEWORD(1, 1), &data));
        dataDir = testkit::MakeTempDir("webnav");
        // The variable and the current directory both point at the temporary directory before
        // init_globals runs, so whatever is resolved through either of them from then on lands
        // there.
        SetEnvironmentVariableA("OMBRA_DATA", dataDir.c_str());
        SetCurrentDirectoryA(dataDir.c_str());
        init_globals();
        hMyInstance = GetModuleHandleA(nullptr);
    }
};

// The initialiser runs before main, which is early enough for the registration to count.
// Googletest takes ownership of the object, so nothing here deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

Server::Server(Handler handler)
{
    Start(std::move(handler));
}

// Does nothing when a derived destructor has already called Stop. The derived classes have to stop
// first, because their mutex and records are gone by the time this body runs and a handler still
// at work would use them.
Server::~Server()
{
    Stop();
}

// A new TCP socket bound to a free port of 127.0.0.1; the port goes to *port.
static SOCKET BindLoopback(int* port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address carries port 0, which asks the stack to choose a free port; getsockname
    // then reads back the choice.
    bind(s, (sockaddr*)&address, sizeof address);
    int size = sizeof address;
    getsockname(s, (sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
    return s;
}

void Server::Start(Handler handler)
{
    handler_ = std::move(handler);
    listen_ = BindLoopback(&port_);
    listen(listen_, 4);
    // The thread starts last because Run reads handler_ and listen_ without a lock. Clients that
    // connect before the first accept wait in the listen queue.
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

// Run notices the flag within about 50 ms when idle, otherwise after the current handler returns,
// for which this waits up to 10 s. The listening socket is closed after that wait because Run
// still selects on it. Clearing thread_ turns a second call into a no-op.
void Server::Stop()
{
    if (!thread_)
        return;
    stop_ = true;
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    thread_ = nullptr;
    closesocket(listen_);
}

std::string Server::Url(const char* scheme, const std::string& path) const
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
}

DWORD WINAPI Server::Run(void* self)
{
    Server* me = (Server*)self;
    while (!me->stop_) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(me->listen_, &readable);
        // A short wait instead of a blocking accept lets the loop see stop_ even if no client ever
        // connects.
        timeval wait = {0, 50000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        SOCKET s = accept(me->listen_, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            continue;
        // Counted before the handler runs, so a client that has received a reply also finds its
        // connection counted.
        me->connections_++;
        me->handler_(s);
        closesocket(s);
    }
    return 0;
}

// The port is bound but never put into the listening state, then released, so a connect to it
// fails as long as no other program takes it.
int UnusedPort()
{
    int port = 0;
    closesocket(BindLoopback(&port));
    return port;
}

// Reads single bytes so that nothing after the line feed is consumed and the next call starts at
// the next line. The 5 s limit applies to each byte. Data that ends without a line feed still
// counts as a line, whereas silence gives false even when part of a line has arrived.
bool ReadLine(SOCKET s, std::string& line)
{
    line.clear();
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait = {5, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
            return false;
        char c;
        if (recv(s, &c, 1, 0) != 1)
            return !line.empty();
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Never reads a request body, since it stops at the blank line. On silence or a closed connection
// it returns what has arrived so far, possibly nothing.
std::string ReadRequest(SOCKET s)
{
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait = {5, 0};
        char c;
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0 || recv(s, &c, 1, 0) != 1)
            break;
        request += c;
    }
    return request;
}

void SendAll(SOCKET s, const std::string& text)
{
    size_t sent = 0;
    // One send may take only part of the text, so the loop goes on from the first unsent byte;
    // after an error the rest is dropped.
    while (sent < text.size()) {
        int n = send(s, text.data() + sent, (int)(text.size() - sent), 0);
        if (n <= 0)
            return;
        sent += (size_t)n;
    }
}

HttpServer::HttpServer(std::string reply) : HttpServer(Responder([reply](const std::string&, int) { return reply; }))
{
}

HttpServer::HttpServer(Responder responder)
{
    Start([this, responder](SOCKET s) {
        // The raw bytes of the request up to its blank line (an HTTP0 request
        // has no headers: its blank line follows at once), carriage returns
        // kept so that tests check the framing byte for byte.
        std::string request = ReadRequest(s);
        int index;
        {
            // Recorded before the reply is made, so a client that holds a reply finds its request
            // in requests(). The index counts from 0 in order of arrival. The lock ends with this
            // block, which leaves the responder free to call requests() itself.
            std::lock_guard<std::mutex> hold(lock_);
            index = (int)requests_.size();
            requests_.push_back(request);
        }
        std::string reply = responder(request, index);
        if (reply == "<reset>") {
            // An abortive close: the client sees the connection reset.
            linger hard = {1, 0};
            // With a linger time of zero, the closesocket in Run sends a reset instead of an
            // orderly close.
            setsockopt(s, SOL_SOCKET, SO_LINGER, (const char*)&hard, sizeof hard);
            return;
        }
        SendAll(s, reply);
        shutdown(s, SD_SEND);
    });
}

std::vector<std::string> HttpServer::requests()
{
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

FtpServer::FtpServer(std::map<std::string, std::string> files, std::map<std::string, std::string> dirs,
                     std::string greeting)
    : files_(std::move(files)), dirs_(std::move(dirs)), greeting_(std::move(greeting))
{
    Start([this](SOCKET s) { Serve(s); });
}

std::vector<std::string> FtpServer::commands()
{
    std::lock_guard<std::mutex> hold(lock_);
    return commands_;
}

// Holds one control connection until QUIT, closeOn, or the end or silence of the client. The
// directory and the data address last only for this connection.
void FtpServer::Serve(SOCKET s)
{
    SendAll(s, greeting_);
    sockaddr_in dataAddress = {};
    std::string cwd, line;
    // Active mode: the server connects out to the address of the last PORT command. The data
    // socket is closed before finalReply is sent, so the client can read the body to its end.
    auto sendData = [&](const std::string& body) {
        SOCKET data = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(data, (sockaddr*)&dataAddress, sizeof dataAddress) == 0) {
            SendAll(s, "150 Opening data connection\r\n");
            SendAll(data, body);
        } else {
            SendAll(s, "425 Cannot open data connection\r\n");
        }
        shutdown(data, SD_SEND);
        closesocket(data);
        SendAll(s, finalReply);
    };
    while (ReadLine(s, line)) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            commands_.push_back(line);
        }
        std::string verb = line.substr(0, line.find(' '));
        std::string arg = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        if (!closeOn.empty() && verb == closeOn) {
            SendAll(s, "421 Service closing control connection\r\n");
            return;
        }
        if (verb == "USER") {
            SendAll(s, "331 Password required\r\n");
        } else if (verb == "PASS") {
            SendAll(s, "230 Logged in\r\n");
        } else if (verb == "TYPE") {
            SendAll(s, "200 Type set\r\n");
        } else if (verb == "PORT") {
            int a, b, c, d, p1, p2;
            if (sscanf(arg.c_str(), "%d,%d,%d,%d,%d,%d", &a, &b, &c, &d, &p1, &p2) == 6) {
                dataAddress.sin_family = AF_INET;
                dataAddress.sin_addr.s_addr = htonl((u_long)((a << 24) | (b << 16) | (c << 8) | d));
                // The port comes as two decimal bytes, high one first: 127,0,0,1,4,210 means port
                // 4 * 256 + 210 = 1234.
                dataAddress.sin_port = htons((u_short)(p1 * 256 + p2));
                SendAll(s, "200 PORT command successful\r\n");
            } else {
                SendAll(s, "501 Bad PORT\r\n");
            }
        } else if (verb == "RETR") {
            // The argument is looked up exactly as sent, without cwd, so the keys must be the
            // paths the client uses.
            auto file = files_.find(arg);
            if (file == files_.end())
                SendAll(s, "550 No such file\r\n");
            else
                sendData(file->second);
        } else if (verb == "CWD") {
            if (dirs_.count(arg)) {
                cwd = arg;
                SendAll(s, "250 Directory changed\r\n");
            } else {
                SendAll(s, "550 No such directory\r\n");
            }
        } else if (verb == "LIST") {
            sendData(dirs_[cwd]);
        } else if (verb == "QUIT") {
            SendAll(s, "221 Bye\r\n");
            return;
        } else {
            SendAll(s, "502 Not implemented\r\n");
        }
    }
}

GopherServer::GopherServer(std::map<std::string, std::string> replies)
{
    Start([this, replies](SOCKET s) {
        std::string line;
        ReadLine(s, line);
        {
            std::lock_guard<std::mutex> hold(lock_);
            selectors_.push_back(line);
        }
        auto reply = replies.find(line);
        // A mapped reply is sent as it stands, with no closing dot line added; the fallback is an
        // error item of type 3 that brings its own.
        SendAll(s, reply == replies.end() ? "3Not found\t\terror.host\t1\r\n.\r\n" : reply->second);
        shutdown(s, SD_SEND);
    });
}

std::vector<std::string> GopherServer::selectors()
{
    std::lock_guard<std::mutex> hold(lock_);
    return selectors_;
}

std::string ReadLog()
{
    return testkit::ReadFileText(dataDir + "\\log.txt");
}

void ClearLog()
{
    DeleteFileA((dataDir + "\\log.txt").c_str());
}

std::vector<std::string> TakeNotifications()
{
    std::vector<std::string> all;
    char text[512];
    uint32_t kind;
    while (NetGetNotification(&kind, text, sizeof text))
        all.push_back(text);
    return all;
}

std::string MainText()
{
    const char* text = HText_getText(HTMainText);
    return text ? text : "";
}

}  // namespace peers
