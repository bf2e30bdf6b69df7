#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

// A private folder for one test, removed with everything in it afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes a file, making its folders first.
void write_file(const std::filesystem::path &path, std::string_view content);
std::string read_file(const std::filesystem::path &path);
std::vector<std::string> read_lines(const std::filesystem::path &path);
// Every entry below the folder, relative and sorted; empty when the folder is missing.
std::vector<std::string> tree(const std::filesystem::path &folder);

} // namespace kvtest
