/*
 * Binary reads and writes of whole files; writeWhole makes any missing parent folders first, so a
 * test can name a file deep in a fresh folder in one call.
 */
#pragma once

// Whole files, read and written, for the tools' tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeWhole(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
