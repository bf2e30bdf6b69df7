// Reading a driver package from its .inf and checking the files it lists.

#include "driver_package.h"

#include "file_contents.h"
#include "inf_file.h"
#include "win32_error.h"

#include <algorithm>
#include <system_error>

namespace korvo::difx {
namespace {

namespace fs = std::filesystem;

// The signature is compared without regard to case, so "$WINDOWS NT$" is also accepted.
bool IsKnownSignature(std::string_view signature) {
    return EqualIgnoringCase(signature, "$Windows NT$") || EqualIgnoringCase(signature, "$Chicago$");
}

// The files a package lists: its catalog and the keys of [SourceDisksFiles] and of its
// platform-decorated forms such as [SourceDisksFiles.amd64].
std::vector<std::string> ListedFiles(const InfFile &inf) {
    std::vector<std::string> files;
    if (auto catalog = inf.Value("Version", "CatalogFile")) files.push_back(*catalog);
    for (const auto &section : inf.Sections()) {
        const std::string_view name = section.name;
        // When the name has no '.', find gives npos and substr keeps the whole name. So both
        // "SourceDisksFiles" and "SourceDisksFiles.amd64" match.
        if (!EqualIgnoringCase(name.substr(0, name.find('.')), "SourceDisksFiles")) continue;
        for (const auto &line : section.lines) files.push_back(line.key.empty() ? line.value : line.key);
    }
    // std::unique drops only adjacent duplicates, so the list is sorted first. A file listed in
    // several platform sections then appears once.
    std::ranges::sort(files);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

}  // namespace

std::vector<std::string> DriverPackage::AllFiles() const {
    // The inf's own name comes first, followed by the listed files.
    std::vector<std::string> all{infName};
    all.insert(all.end(), files.begin(), files.end());
    return all;
}

bool IsPlainFileName(std::string_view name) {
    constexpr std::string_view kForbidden = "/\\:*?\"<>|";
    // A plain name has 1 to 255 characters, does not start with '.' (which excludes "." and ".."),
    // and contains no control characters, separators or Windows-reserved characters. Joining it to
    // the folder therefore stays inside that folder.
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           std::ranges::none_of(name, [&](unsigned char c) {
               return c < 0x20 || c == 0x7F || kForbidden.find(c) != std::string_view::npos;
           });
}

std::variant<DriverPackage, uint32_t> ReadDriverPackage(const fs::path &infPath) {
    DriverPackage package;
    package.folder = infPath.parent_path().empty() ? fs::path(".") : infPath.parent_path();
    package.infName = infPath.filename().string();
    // The inf's own name is checked before anything is read.
    if (!IsPlainFileName(package.infName)) return win32::kInvalidData;

    auto text = ReadFile(infPath);
    if (auto *error = std::get_if<uint32_t>(&text)) return *error;
    const auto inf = InfFile::Parse(std::get<std::string>(text));
    if (!inf) return win32::kInvalidData;

    const auto signature = inf->Value("Version", "Signature");
    auto className = inf->Value("Version", "Class");
    auto provider = inf->Value("Version", "Provider");
    // Signature, Class and Provider must all be present; Class and Provider must also be
    // non-empty.
    if (!signature || !IsKnownSignature(*signature) || !className || className->empty() || !provider ||
        provider->empty())
        return win32::kInvalidData;
    package.className = std::move(*className);
    package.provider = std::move(*provider);

    package.files = ListedFiles(*inf);
    // An inf that lists itself is removed here, so AllFiles does not contain it twice.
    std::erase(package.files, package.infName);
    // Names are checked before the filesystem is touched, so no listed name can reach outside the
    // package folder.
    if (!std::ranges::all_of(package.files, IsPlainFileName)) return win32::kInvalidData;
    // With the error_code overload, a failed check makes is_regular_file return false, reported as
    // kFileNotFound instead of an exception.
    std::error_code ec;
    for (const auto &file : package.files)
        if (!fs::is_regular_file(package.folder / file, ec)) return win32::kFileNotFound;
    return package;
}

}  // namespace korvo::difx
