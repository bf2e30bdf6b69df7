// Reading and writing the driver store's index as tab-separated text.

#include "store_index.h"

#include "file_contents.h"
#include "win32_error.h"

#include <algorithm>
#include <system_error>

namespace korvo::difx {
namespace {

// Read skips lines that start with '#', so this header, which is written first, is ignored when
// the file is read back.
constexpr std::string_view kHeader = "# inf\tclass\tprovider\tfiles...\n";

// Every separator yields a field, so "a\tb\t" gives a, b and an empty field, and an empty line
// gives one empty field.
std::vector<std::string> Split(std::string_view line, char separator) {
    std::vector<std::string> fields;
    for (size_t end; (end = line.find(separator)) != std::string_view::npos;) {
        fields.emplace_back(line.substr(0, end));
        line.remove_prefix(end + 1);
    }
    fields.emplace_back(line);
    return fields;
}

// Keeps a field on its line and in its column.
std::string Field(std::string_view text) {
    std::string out(text);
    // A provider given as "A\tB" is stored, and read back, as "A B".
    std::ranges::replace_if(
        out, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

}  // namespace

std::variant<StoreIndex, uint32_t> StoreIndex::Read(const std::filesystem::path &file) {
    StoreIndex index;
    auto text = ReadFile(file);
    if (auto *error = std::get_if<uint32_t>(&text))
        return *error == win32::kFileNotFound ? std::variant<StoreIndex, uint32_t>(index) : *error;
    // The newline after the last record leaves an empty final line, which is skipped below.
    for (auto &line : Split(std::get<std::string>(text), '\n')) {
        if (line.empty() || line.front() == '#') continue;
        auto fields = Split(line, '\t');
        // Fields past the third are the files, so "x.inf\tNet\tP\ta.sys\tb.cat" lists a.sys and
        // b.cat. A line with fewer than three fields makes the whole index unreadable.
        if (fields.size() < 3) return win32::kInvalidData;
        index.records_.push_back(
            {std::move(fields[0]),
             std::move(fields[1]),
             std::move(fields[2]),
             {std::make_move_iterator(fields.begin() + 3), std::make_move_iterator(fields.end())}});
    }
    return index;
}

uint32_t StoreIndex::Write(const std::filesystem::path &file) const {
    std::string text(kHeader);
    for (const auto &record : records_) {
        text += Field(record.infName) + '\t' + Field(record.className) + '\t' + Field(record.provider);
        for (const auto &name : record.files) text += '\t' + Field(name);
        text += '\n';
    }
    auto staged = file;
    staged += ".new";
    std::error_code ec;
    // A leftover .new file is removed first, because WriteNewFile refuses an existing name.
    std::filesystem::remove(staged, ec);
    if (const auto error = WriteNewFile(staged, text)) return error;
    // rename swaps the index in one step. Filesystem calls given an error_code clear it on
    // success, so a failed remove above leaves no trace in the result.
    std::filesystem::rename(staged, file, ec);
    return win32::FromErrno(ec.value());
}

const PackageRecord *StoreIndex::Find(std::string_view infName) const {
    // Names compare exactly here, with case, unlike in the .inf lookups.
    const auto it = std::ranges::find(records_, infName, &PackageRecord::infName);
    return it == records_.end() ? nullptr : &*it;
}

void StoreIndex::Put(PackageRecord record) {
    // Erasing first keeps one record per name, and the new record goes to the end.
    Erase(record.infName);
    records_.push_back(std::move(record));
}

void StoreIndex::Erase(std::string_view infName) {
    std::erase_if(records_, [&](const PackageRecord &r) { return r.infName == infName; });
}

}  // namespace korvo::difx
