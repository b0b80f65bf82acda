// The demos' servers: a listening socket on a free port of 127.0.0.1.
#pragma once

#include <winsock2.h>

inline SOCKET ListenOnLoopback(int* port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (sockaddr*)&address, sizeof address);
    int size = sizeof address;
    getsockname(s, (sockaddr*)&address, &size);
    listen(s, 5);
    *port = ntohs(address.sin_port);
    return s;
}
