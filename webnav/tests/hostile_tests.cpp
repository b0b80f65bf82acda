// Servers that misbehave: replies larger than a retrieval may hold, peers that
// send slowly or never, replies cut short. Each load ends, within its bounds,
// with the failure status.
#include "peers.h"

#include "src/navglobals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using peers::FtpServer;
using peers::HttpServer;

class HostileServers : public testing::Test {
protected:
    void SetUp() override
    {
        savedLimit_ = retrieval_limit;
        savedSeconds_ = transfer_seconds;
    }
    void TearDown() override
    {
        retrieval_limit = savedLimit_;
        transfer_seconds = savedSeconds_;
    }

    uint32_t savedLimit_ = 0, savedSeconds_ = 0;
};

TEST_F(HostileServers, AReplyOverTheLimitFailsWithoutRetry)
{
    retrieval_limit = 256 * 1024;
    std::string body(1024 * 1024, 'x');
    HttpServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body);
    EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(server.Url("http", "/huge.txt").c_str()));
    EXPECT_EQ(1u, server.requests().size()) << "an exhausted budget is not retried as HTTP0";
    EXPECT_LE(peers::MainText().size(), retrieval_limit + 65536u) << "no more than the limit is collected";
}

TEST_F(HostileServers, SlowAndSilentPeersAreBoundedAsAWhole)
{
    transfer_seconds = 2;
    std::atomic<bool> done{false};
    // One byte every 100 ms: each read gets data in time, the transfer never ends.
    peers::Server slow([&done](SOCKET s) {
        peers::ReadRequest(s);
        peers::SendAll(s, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n");
        for (int i = 0; i < 300 && !done; i++) {
            if (send(s, "x", 1, 0) != 1)
                break;
            Sleep(100);
        }
    });
    peers::Server silent([&done](SOCKET s) {
        peers::ReadRequest(s);
        for (int i = 0; i < 300 && !done; i++)
            Sleep(100);
    });
    for (peers::Server* server : {&slow, &silent}) {
        DWORD start = GetTickCount();
        EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(server->Url("http", "/slow").c_str()));
        EXPECT_LT(GetTickCount() - start, 5000u);
    }
    done = true;
}

TEST_F(HostileServers, RepliesCutShortFail)
{
    const struct {
        const char* name;
        const char* reply;
    } cases[] = {
        {"body shorter than its Content-Length",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n<p>only this</p>"},
        {"header that never ends", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX-More: 1\r\n"},
    };
    for (const auto& c : cases) {
        HttpServer server(c.reply);
        EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(server.Url("http", "/cut.html").c_str())) << c.name;
    }
    HttpServer whole("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 6\r\n\r\n<p>ok!");
    EXPECT_EQ(HT_LOADED, HTLoadAbsolute(whole.Url("http", "/whole.html").c_str()));
}

TEST_F(HostileServers, AnFtpTransferTheServerAbortedFails)
{
    FtpServer server({{"/f.txt", "part of the fi"}}, {});
    server.finalReply = "426 Connection closed; transfer aborted\r\n";
    EXPECT_EQ(HT_NOT_LOADED, HTLoadAbsolute(server.Url("ftp", "/f.txt").c_str()));
}

}  // namespace
