// Scratch folders and file helpers for the installer's tests.

#include "scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kvtest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string name = (fs::path(testing::TempDir()) / "kvinstaller-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the string's own buffer is
    // passed; on failure it throws, so no test runs in a shared folder.
    if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = name;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ignored);
}

void WriteFile(const fs::path &path, std::string_view content) {
    fs::create_directories(path.parent_path());
    // trunc replaces earlier content, and binary writes the bytes unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const fs::path &path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    // getline drops each '\n'; a final line without one still counts, and a missing file yields no
    // lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Tree(const fs::path &folder) {
    std::vector<std::string> entries;
    std::error_code ec;
    // Any error ends the walk quietly, so a missing folder gives an empty list.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(fs::relative(it->path(), folder).string());
    // Sorted so comparisons do not depend on directory order.
    std::ranges::sort(entries);
    return entries;
}

}  // namespace kvtest
