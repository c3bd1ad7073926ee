#pragma once
// Tools run on what the program wrote, such as a second XML parser on a saved file.
#include <cstdio>
#include <string>
#include <utility>

// What the shell command writes to its standard output and standard error, and whether it ended
// with status 0; false and nothing when it cannot be started.
inline std::pair<bool, std::string> RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return {false, output};
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    return {pclose(pipe) == 0, output};
}

// What xmllint, a second XML parser, gives for the XPath expression over the file at path, without
// the line end it adds.
inline std::string XPath(const std::string& path, const std::string& expression)
{
    std::string out = RunCommand("xmllint --xpath '" + expression + "' '" + path + "'").second;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
