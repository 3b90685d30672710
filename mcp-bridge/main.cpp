// OrvantaMCP: the stdio bridge an MCP client starts to reach the running application.
#include <span>

#include "mcp-bridge/MCPRelay.h"

int main(int argc, char** argv) { return OrvantaMCP::runBridge(std::span<char* const>(argv, argc)); }
