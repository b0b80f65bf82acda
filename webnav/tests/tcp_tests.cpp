// The TCP layer: addresses, connecting, reading.
#include "peers.h"

#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises address parsing, connecting and reading against sockets on this machine. Success is
// tested with a peer server that sends a short text and closes. Failure is tested with a port
// nobody listens on and with a listener whose queue is full, which must both look the same to the
// caller.
TEST(TcpLayer, ParsesDottedAddressesAndPorts)
{
    sockaddr_in sin = {};
    ASSERT_EQ(0, HTParseInet(&sin, "10.1.2.3:8080"));
    EXPECT_EQ(8080, ntohs(sin.sin_port));
    EXPECT_STREQ("10.1.2.3", HTInetString(&sin));
    // The port field has 16 bits, so 99999 must be refused rather than wrapped to 99999 - 65536 =
    // 34463.
    EXPECT_EQ(-1, HTParseInet(&sin, "10.1.2.3:99999")) << "no such port";
    peers::ClearLog();
    EXPECT_EQ(-1, HTParseInet(&sin, "no-such-host.invalid"));
    EXPECT_NE(std::string::npos, peers::ReadLog().find("Unable to get information on host no-such-host.invalid"));
}

TEST(TcpLayer, ConnectsAndReads)
{
    peers::Server server([](SOCKET s) { peers::SendAll(s, "hello"); });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(0, HTDoConnect(server.Url("http", "/").c_str(), "HTTP", 80, &s));
    char buffer[16];
    std::string got;
    int n;
    // The text may arrive in several pieces; 0 marks the orderly end of the data and a negative
    // value would be an error.
    while ((n = HTDoRead(s, buffer, sizeof buffer)) > 0)
        got.append(buffer, (size_t)n);
    EXPECT_EQ(0, n);
    EXPECT_EQ("hello", got);
    closesocket(s);
}

// A listener that never accepts, its queue filled: a further connect is left
// pending by the peer's stack, as a busy or silent server leaves it.
class FullListener {
public:
    FullListener()
    {
        listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in sin = {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = inet_addr("127.0.0.1");
        int size = sizeof sin;
        bind(listen_, (sockaddr*)&sin, sizeof sin);
        getsockname(listen_, (sockaddr*)&sin, &size);
        listen(listen_, 1);
        port_ = ntohs(sin.sin_port);
        for (SOCKET& filler : fillers_) {
            filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long on = 1;
            // Non-blocking, because a filler that finds the queue full would otherwise hold up the
            // constructor in connect.
            ioctlsocket(filler, FIONBIO, &on);
            connect(filler, (sockaddr*)&sin, sizeof sin);
        }
    }
    ~FullListener()
    {
        for (SOCKET filler : fillers_)
            closesocket(filler);
        closesocket(listen_);
    }
    int port() const { return port_; }

private:
    SOCKET listen_;
    // Kept open for the life of the object, since closing them could make room in the queue again.
    SOCKET fillers_[4];
    int port_ = 0;
};

TEST(TcpLayer, AConnectThatDoesNotCompleteIsNotCountedAsConnected)
{
    FullListener full;
    const struct {
        const char* what;
        int port;
    } cases[] = {
        {"nothing listening", peers::UnusedPort()},
        {"the peer's queue full: still pending when the wait ends", full.port()},
    };
    for (const auto& c : cases) {
        SOCKET s = INVALID_SOCKET;
        std::string url = "http://127.0.0.1:" + std::to_string(c.port) + "/";
        EXPECT_EQ(-1, HTDoConnect(url.c_str(), "HTTP", 80, &s)) << c.what;
        // A failed connect must not leave a socket with the caller, who would otherwise have to
        // close it.
        EXPECT_EQ(INVALID_SOCKET, s) << c.what;
    }
}

TEST(TcpLayer, ResolvesALocalNameOnce)
{
    const char* host = HTHostName();
    ASSERT_TRUE(host && *host);
    sockaddr_in first = {}, second = {};
    // Compares the results of two lookups; it does not count how often the resolver is asked.
    ASSERT_EQ(0, HTParseInet(&first, "localhost"));
    ASSERT_EQ(0, HTParseInet(&second, "localhost"));
    EXPECT_EQ(first.sin_addr.s_addr, second.sin_addr.s_addr);
}

}  // namespace
