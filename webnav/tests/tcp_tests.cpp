// The TCP layer: addresses, connecting, reading.
#include "peers.h"

#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TcpLayer, ParsesDottedAddressesAndPorts)
{
    sockaddr_in sin = {};
    ASSERT_EQ(0, HTParseInet(&sin, "10.1.2.3:8080"));
    EXPECT_EQ(8080, ntohs(sin.sin_port));
    EXPECT_STREQ("10.1.2.3", HTInetString(&sin));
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
    while ((n = HTDoRead(s, buffer, sizeof buffer)) > 0)
        got.append(buffer, (size_t)n);
    EXPECT_EQ(0, n);
    EXPECT_EQ("hello", got);
    closesocket(s);
}

TEST(TcpLayer, ResolvesALocalNameOnce)
{
    const char* host = HTHostName();
    ASSERT_TRUE(host && *host);
    sockaddr_in first = {}, second = {};
    ASSERT_EQ(0, HTParseInet(&first, "localhost"));
    ASSERT_EQ(0, HTParseInet(&second, "localhost"));
    EXPECT_EQ(first.sin_addr.s_addr, second.sin_addr.s_addr);
}

}  // namespace
