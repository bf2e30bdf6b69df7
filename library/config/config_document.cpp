/*
 * Loads and stores the configuration file as an XmlDocument. ReadConfigFile sorts what is on disk
 * into missing, read, wrong root or unreadable, and keeps the file's permission bits. Open builds
 * the in-memory document from that result. Apply records each successful change. Save takes the
 * file's lock, reads the file again under it, sets an unreadable one aside, replays the recorded
 * changes onto what it read, and writes the result with the old mode. Reading and replacing inside
 * one lock keeps another writer from changing the file between the two.
 */
#include "config/config_document.h"

#include "config/atomic_file.h"
#include "config/config_sections.h"
#include "config/file_lock.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "core/debug_print.h"
#include "platform/shell_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace korvo {
namespace {

// Where the file goes when the user has no application-data folder.
constexpr const char *kFallbackPath = "/etc/korvo/kvconfig.kvx";
// New files are the user's alone: camera set-ups may hold serial settings of the cameras.
constexpr mode_t kNewFileMode = 0600;

// The file as it is on disk.
struct FileOnDisk {
    // Missing and Read are the cases Open accepts without notice; Unreadable is accepted with a
    // debug message, and OtherRoot makes Open fail.
    enum class State {
        Missing,     // no file, or one that holds nothing
        Read,        // `document` holds it
        OtherRoot,   // well-formed, but no configuration file
        Unreadable,  // `why` says why
    } state = State::Missing;
    XmlDocument document;
    std::string why;
    mode_t mode = kNewFileMode;  // of a file a save may replace
};

// Only ENOENT counts as missing; any other read error makes the file Unreadable, with strerror's
// text as the reason.
FileOnDisk ReadConfigFile(const std::string &path) {
    FileOnDisk file;
    std::string text;
    if (int error = ReadWholeFile(path, text)) {
        if (error == ENOENT) return file;
        file.state = FileOnDisk::State::Unreadable;
        file.why = std::strerror(error);
        return file;
    }
    struct stat status;
    // Masking with 07777 keeps permission and mode bits and drops the file type, so the
    // replacement gets the same permissions; when stat fails, 0600 stays.
    if (stat(path.c_str(), &status) == 0) file.mode = status.st_mode & 07777;
    // A file that is empty or holds only whitespace is treated like a missing one.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return file;
    auto parsed = ParseXml(text, &file.why);
    if (!parsed) {
        file.state = FileOnDisk::State::Unreadable;
        return file;
    }
    file.document = std::move(*parsed);
    file.state = file.document.Root()->name == kConfigRoot ? FileOnDisk::State::Read : FileOnDisk::State::OtherRoot;
    if (file.state == FileOnDisk::State::OtherRoot) file.why = "its root element is not " + std::string(kConfigRoot);
    return file;
}

}  // namespace

std::string DefaultConfigPath() {
    std::string base = platform::ApplicationDataDirectory();
    if (base.empty()) return kFallbackPath;
    std::filesystem::path folder = std::filesystem::path(base) / "korvo";
    // Errors from create_directories are not reported here.
    std::error_code ignored;  // a folder that cannot be made shows when the file is written
    std::filesystem::create_directories(folder, ignored);
    return (folder / "kvconfig.kvx").string();
}

bool ConfigDocument::Open(const std::string &path) {
    *this = ConfigDocument();
    path_ = path;
    // An opened file without a version leaf reports 0, while a created document keeps kNewVersion.
    version_ = 0;
    FileOnDisk file = ReadConfigFile(path);
    if (file.state == FileOnDisk::State::OtherRoot) return false;
    if (file.state == FileOnDisk::State::Unreadable) {
        unreadable_ = true;
        DebugPrint("kvconfig: %s cannot be read (%s); it opens empty\n", path.c_str(), file.why.c_str());
    }
    document_ = file.state == FileOnDisk::State::Read ? std::move(file.document) : EmptyConfigDocument();
    if (const XmlNode *version = document_.FindPath("Korvo/VerInfo/Version/"))
        version_ = uint32_t(std::strtoul(version->text.c_str(), nullptr, 16));
    return true;
}

void ConfigDocument::Create(const std::string &path) {
    *this = ConfigDocument();
    document_ = EmptyConfigDocument();
    path_ = path;
    created_ = true;
}

bool ConfigDocument::Apply(Change change) {
    // The change runs on the in-memory document first; only one that reports a change is kept for
    // replay.
    if (!change(document_)) return false;
    changes_.push_back(std::move(change));
    changed_ = true;
    return true;
}

int ConfigDocument::Save(const std::optional<std::string> &path) {
    // A save to the bound path with nothing changed writes nothing and reports success.
    if (!path && !changed_) return 0;
    int error = 0;
    const std::string target = FinalTarget(path.value_or(path_), error);
    if (error) return error;
    FileLock lock(target);
    if (lock.Error()) return lock.Error();
    RemoveStaleTemporaries(target);

    // The file is read again under the lock, so the merge starts from whatever other writers saved
    // last.
    FileOnDisk onDisk = ReadConfigFile(target);
    if (onDisk.state == FileOnDisk::State::Unreadable || onDisk.state == FileOnDisk::State::OtherRoot) {
        auto kept = MoveAside(target, error);
        if (!kept) return error;
        unreadable_ = true;
        keptAs_ = *kept;
        // The new file replaces the one set aside, so it gets 0600 rather than the old file's
        // mode.
        onDisk.mode = kNewFileMode;
        DebugPrint("kvconfig: %s cannot be read (%s); kept as %s\n", target.c_str(), onDisk.why.c_str(), kept->c_str());
    }
    XmlDocument merged;
    if (!path) {
        // A created document, or a file that was not Read (missing or set aside), starts from an
        // empty document instead of the disk's content.
        const bool onto = onDisk.state == FileOnDisk::State::Read && !created_;
        merged = onto ? std::move(onDisk.document) : EmptyConfigDocument();
        // Changes replay in the order they were applied; one whose target another writer removed
        // returns false and simply changes nothing.
        for (const Change &change : changes_) change(merged);
    }
    // A save to an explicit path writes the in-memory document and leaves the recorded changes in
    // place for a later save to the bound path.
    auto text = SerializeXml(path ? document_ : merged);
    if (!text) return EINVAL;  // deeper than the writer goes: no document the reader or the changes make
    if ((error = ReplaceFile(target, *text, onDisk.mode))) return error;
    if (!path) {
        // After a merged save, memory holds the merged file, so it now shows other writers'
        // changes too.
        document_ = std::move(merged);
        changes_.clear();
        changed_ = false;
        created_ = false;
    }
    return 0;
}

}  // namespace korvo
