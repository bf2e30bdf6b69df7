// The configuration file as a document: where it lives, how it is opened, created and saved.
// Several processes (and several configurations of one process) may have the file open at
// once; each save writes, under the file's lock, the file as it then is with the changes made
// through this document applied to it, so that no writer loses another's changes. A file that
// exists but cannot be read is never written over: the first save sets it aside.
#pragma once

#include "config/xml_document.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvo {

// "kvconfig.kvx" in the user's application-data folder ("korvo" below it, made when missing).
std::string DefaultConfigPath();

class ConfigDocument {
public:
    static constexpr uint32_t kNewVersion = 0x100;
    // One change to a document; false when it finds nothing to change.
    using Change = std::function<bool(XmlDocument &)>;

    // Reads the file; a missing, unreadable or malformed file gives an empty document. Fails
    // only for a well-formed file whose root is not "Korvo".
    bool Open(const std::string &path);
    // An empty document bound to `path`; the file is not touched, and a save replaces what it
    // holds.
    void Create(const std::string &path);
    // Without a path: to the bound path, and only when changed, merged with what the file holds
    // by then. With one: this document as it stands, always, there. 0, or the errno value of the
    // failure.
    int Save(const std::optional<std::string> &path = std::nullopt);

    uint32_t Version() const { return version_; }
    const XmlDocument &Document() const { return document_; }
    // Makes the change to this document now, and keeps it to make again to the file at the
    // next save. False, with nothing kept, when it finds nothing to change.
    bool Apply(Change change);

    // Whether the file existed but could not be read, when opened or at a save.
    bool WasUnreadable() const { return unreadable_; }
    // Where a save moved the unreadable file; empty while none has.
    const std::string &KeptAs() const { return keptAs_; }

private:
    XmlDocument document_;
    std::vector<Change> changes_;  // since the last save
    std::string path_;
    uint32_t version_ = kNewVersion;
    bool changed_ = false;
    bool created_ = false;  // a save replaces the file instead of merging with it
    bool unreadable_ = false;
    std::string keptAs_;
};

}  // namespace korvo
