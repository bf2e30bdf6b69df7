// Scratch folders and small file helpers for the installer's tests.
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

    const std::filesystem::path &Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes a file, making its folders first.
void WriteFile(const std::filesystem::path &path, std::string_view content);
std::string ReadFile(const std::filesystem::path &path);
std::vector<std::string> ReadLines(const std::filesystem::path &path);
// Every entry below the folder, relative and sorted; empty when the folder is missing.
std::vector<std::string> Tree(const std::filesystem::path &folder);

}  // namespace kvtest
