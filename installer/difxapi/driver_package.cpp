#include "driver_package.h"

#include "file_contents.h"
#include "inf_file.h"
#include "win32_error.h"

#include <algorithm>
#include <system_error>

namespace korvo::difx {
namespace {

namespace fs = std::filesystem;

bool is_known_signature(std::string_view signature)
{
    return equal_ignoring_case(signature, "$Windows NT$") ||
           equal_ignoring_case(signature, "$Chicago$");
}

// The files a package lists: its catalog and the keys of [SourceDisksFiles] and of its
// platform-decorated forms such as [SourceDisksFiles.amd64].
std::vector<std::string> listed_files(const InfFile &inf)
{
    std::vector<std::string> files;
    if (auto catalog = inf.value("Version", "CatalogFile"))
        files.push_back(*catalog);
    for (const auto &section : inf.sections()) {
        const std::string_view name = section.name;
        if (!equal_ignoring_case(name.substr(0, name.find('.')), "SourceDisksFiles"))
            continue;
        for (const auto &line : section.lines)
            files.push_back(line.key.empty() ? line.value : line.key);
    }
    std::ranges::sort(files);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

} // namespace

std::vector<std::string> DriverPackage::all_files() const
{
    std::vector<std::string> all{inf_name};
    all.insert(all.end(), files.begin(), files.end());
    return all;
}

bool is_plain_file_name(std::string_view name)
{
    constexpr std::string_view kForbidden = "/\\:*?\"<>|";
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           std::ranges::none_of(name, [&](unsigned char c) {
               return c < 0x20 || c == 0x7F || kForbidden.find(c) != std::string_view::npos;
           });
}

std::variant<DriverPackage, uint32_t> read_driver_package(const fs::path &inf_path)
{
    DriverPackage package;
    package.folder = inf_path.parent_path().empty() ? fs::path(".") : inf_path.parent_path();
    package.inf_name = inf_path.filename().string();
    if (!is_plain_file_name(package.inf_name))
        return win32::kInvalidData;

    auto text = read_file(inf_path);
    if (auto *error = std::get_if<uint32_t>(&text))
        return *error;
    const auto inf = InfFile::parse(std::get<std::string>(text));
    if (!inf)
        return win32::kInvalidData;

    const auto signature = inf->value("Version", "Signature");
    auto class_name = inf->value("Version", "Class");
    auto provider = inf->value("Version", "Provider");
    if (!signature || !is_known_signature(*signature) || !class_name || class_name->empty() ||
        !provider || provider->empty())
        return win32::kInvalidData;
    package.class_name = std::move(*class_name);
    package.provider = std::move(*provider);

    package.files = listed_files(*inf);
    std::erase(package.files, package.inf_name);
    if (!std::ranges::all_of(package.files, is_plain_file_name))
        return win32::kInvalidData;
    std::error_code ec;
    for (const auto &file : package.files)
        if (!fs::is_regular_file(package.folder / file, ec))
            return win32::kFileNotFound;
    return package;
}

} // namespace korvo::difx
