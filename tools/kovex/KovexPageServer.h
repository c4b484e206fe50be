// Serves one page on the loopback address until Ctrl-C: for kovex view
// --serve. Only GET and HEAD of "/" (or "/index.html") answer the page;
// every other request gets an error status.
#pragma once

#include <string>

// Binds 127.0.0.1:port (0: any free port), calls ready with the bound port,
// then answers requests until SIGINT or SIGTERM. Answers false, with error,
// when it could not listen.
bool KovexServePage(const std::string& page, int port, void (*ready)(int port, void* context), void* context,
                    std::string& error);
