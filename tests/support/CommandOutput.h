#pragma once
// Tools run on what the program wrote, such as a second XML parser on a saved file.
#include <cstdio>
#include <string>

// What the shell command writes to its standard output; empty when it cannot be started.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}
