// The debug dump against an in-memory board: finding the trace, choosing the entries,
// formatting the DSP program's messages, and the file it writes.
#include "board/debug_dump.h"

#include "emulator_process.h"

#include <korvo/korvo.h>
#include <korvo_wire/mailbox.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;

// The result FakeBoard::ReadMemory gives when any byte it is asked for lies in a page that was
// never created; tests compare WriteTraceDump's result with it to see a read failure passed
// through unchanged.
constexpr HRESULT kReadError = static_cast<HRESULT>(0x8007001E);
// Where the tests place the control structure, the ring of entries and the format texts; kControl
// is also FakeBoard's default command answer, so a dump finds the structure there unless a test
// says otherwise.
constexpr uint32_t kControl = 0x80100000;
constexpr uint32_t kRing = 0x80200000;
constexpr uint32_t kTexts = 0x80300000;

// DSP memory that exists only where something was put; it counts the reads made at each
// address and answers CMD_GET_TRACE_CONTROL as told.
class FakeBoard final : public TraceSource {
public:
    // Returned by SendCommandResult; a test sets E_FAIL to make the dump look for the control
    // structure by itself.
    HRESULT commandResult = S_OK;
    // Written to *result on every command, even when commandResult is a failure; 0 and 0xFFFFFFFF
    // are used in the tests for "no trace" and "cannot say".
    uint32_t commandAnswer = kControl;
    std::vector<std::pair<uint32_t, uint32_t>> commands;  // command, time-out
    // Keyed by the start address of each ReadMemory call, not by each byte, so a text read in one
    // call counts once at its own address.
    std::map<uint32_t, int> readsAt;
    // Counts every call, including those that fail on a missing page.
    int reads = 0;

    // Copies byte by byte so the data may cross page boundaries; each page it touches is created
    // zero-filled first.
    void Put(uint32_t address, const void *data, size_t size) {
        const auto *bytes = static_cast<const uint8_t *>(data);
        for (size_t i = 0; i < size; ++i) Page(address + uint32_t(i))[(address + i) % kPage] = bytes[i];
    }
    // Stores the terminating NUL as well, so a text read back from the board ends where it should.
    void PutText(uint32_t address, const std::string &text) { Put(address, text.c_str(), text.size() + 1); }
    // Memory that exists but holds nothing yet.
    void Reserve(uint32_t address, size_t size) {
        // Creates each page from address onward in steps of kPage; the pages read back as zeros
        // until something is put there.
        for (size_t i = 0; i < size; i += kPage) Page(address + uint32_t(i));
    }

    HRESULT SendCommandResult(uint32_t command, const void *, uint32_t, uint32_t timeoutMs, uint32_t *result) override {
        commands.emplace_back(command, timeoutMs);
        *result = commandAnswer;
        return commandResult;
    }
    // The counters go up before any byte is checked. On the first byte in a missing page it stops
    // with kReadError, and the bytes before it have already been copied out.
    HRESULT ReadMemory(uint32_t dspAddress, void *destination, uint32_t length) override {
        ++reads;
        ++readsAt[dspAddress];
        auto *out = static_cast<uint8_t *>(destination);
        for (uint32_t i = 0; i < length; ++i) {
            // Each byte looks up its own page, so a read may span several pages as long as all of
            // them exist.
            auto page = pages_.find((dspAddress + i) / kPage);
            if (page == pages_.end()) return kReadError;
            out[i] = page->second[(dspAddress + i) % kPage];
        }
        return S_OK;
    }

private:
    static constexpr uint32_t kPage = 4096;
    // try_emplace leaves an existing page alone; only a newly added page is zero-filled, so Put
    // and Reserve never wipe earlier data.
    std::array<uint8_t, kPage> &Page(uint32_t address) {
        auto [page, added] = pages_.try_emplace(address / kPage);
        if (added) page->second.fill(0);
        return page->second;
    }
    // A sparse map of 4096-byte pages, keyed by address / kPage, so far-apart addresses across the
    // 32-bit space cost only the pages actually touched.
    std::map<uint32_t, std::array<uint8_t, kPage>> pages_;
};

// n becomes entryCount and s becomes sequence. currentPosition is fixed at 17, which the header
// test expects to see printed.
wire::TraceControl Control(uint32_t n, uint32_t s, uint32_t bufferSize) {
    wire::TraceControl control{};
    std::memcpy(control.tag, wire::kTraceTag, sizeof control.tag);
    control.bufferSize = bufferSize;
    control.entryCount = n;
    control.currentPosition = 17;
    control.sequence = s;
    control.ringAddress = kRing;
    return control;
}

// A ring of n entries whose entry i says "entry %d" with i, and i in its first column.
void PutNumberedTrace(FakeBoard &board, uint32_t n, uint32_t s, uint32_t bufferSize = 0) {
    // By default the buffer holds exactly n entries. With 100 entries the header reports 2800
    // bytes, so one entry takes 28 bytes.
    bufferSize = bufferSize ? bufferSize : n * uint32_t(sizeof(wire::TraceEntry));
    auto control = Control(n, s, bufferSize);
    board.Put(kControl, &control, sizeof control);
    board.PutText(kTexts, "entry %d");
    // The 0xFFFFFFF0 case would otherwise create pages for almost the whole address space.
    if (bufferSize <= 0x100000) board.Reserve(kRing, bufferSize);  // a larger ring is never read
    // Entries are written only while they fit in bufferSize: with 280 bytes and n = 100, only
    // entries 0 to 9 exist.
    for (uint32_t i = 0; i < n && (i + 1) * sizeof(wire::TraceEntry) <= bufferSize; ++i) {
        // The dump prints the last field first: this entry becomes "0000000 0001000 entry 0", so i
        // is the first column and 1000 + i the second.
        wire::TraceEntry entry{kTexts, {i, 0, 0, 0}, int32_t(1000 + i), int32_t(i)};
        board.Put(kRing + i * uint32_t(sizeof entry), &entry, sizeof entry);
    }
}

// A trace whose entries are given.
void PutTrace(FakeBoard &board, const std::vector<wire::TraceEntry> &entries) {
    // Because sequence equals n, the given entries fill slots 0 to n-2 and are all listed, oldest
    // first. The empty slot n-1 counts as the newest entry and is left out.
    const uint32_t n = uint32_t(entries.size()) + 1;  // the newest is never listed
    auto control = Control(n, n, n * uint32_t(sizeof(wire::TraceEntry)));
    board.Put(kControl, &control, sizeof control);
    // The whole ring is reserved, so the unlisted last slot reads as zeros instead of failing.
    board.Reserve(kRing, control.bufferSize);
    board.Put(kRing, entries.data(), entries.size() * sizeof(wire::TraceEntry));
}

class DebugDump : public ::testing::Test {
protected:
    // Runs the dump; the lines of the file (without their "\r\n").
    std::vector<std::string> Dump(FakeBoard &board, HRESULT expected = S_OK) {
        // The board numbers 1 and 2 appear in the header as "Board ID: 1-2".
        EXPECT_EQ(WriteTraceDump(board, path, 1, 2), expected);
        std::vector<std::string> lines;
        std::string text = Contents();
        // Splits on "\r\n"; text after the last terminator counts as a failure and is dropped.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "every line ends with \\r\\n";
            if (end == std::string::npos) break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    std::string Contents() const {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // Skips the five header lines; a file with only the header, or with nothing at all, gives no
    // messages.
    std::vector<std::string> Messages(FakeBoard &board) {
        auto lines = Dump(board);
        return lines.size() > 5 ? std::vector<std::string>(lines.begin() + 5, lines.end()) : std::vector<std::string>{};
    }

    test::TempDir directory;
    // The ".Alder" suffix has no effect on what is checked; only the file at this path is read
    // back.
    std::string path = directory.Path() + "/kvfile.dump.Alder";
};

TEST_F(DebugDump, WritesTheHeaderLines) {
    FakeBoard board;
    PutNumberedTrace(board, 100, 5);
    auto lines = Dump(board);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(KVFile written at \d\d:\d\d:\d\d \d\d/\d\d/\d\d)")))
        << lines[0];
    EXPECT_EQ(lines[1], "Driver version 1.9.12.481 [Windows x86]");
    // 100 entries of 28 bytes make 2800.
    EXPECT_EQ(lines[2], "KV Buffer size: 2800   Number of entries 100");
    EXPECT_EQ(lines[3], "Current position 17  sequence 5");
    EXPECT_EQ(lines[4], "Board ID: 1-2");
    // Sequence 5 lists entries 0 to 3, so the first message is entry 0.
    EXPECT_EQ(lines[5], "0000000 0001000 entry 0");
    // Exactly one command is sent, with a 100 ms time-out. It is the only way the control
    // structure is found here.
    EXPECT_EQ(board.commands, (std::vector<std::pair<uint32_t, uint32_t>>{{wire::CMD_GET_TRACE_CONTROL, 100}}));
}

struct SelectionCase {
    // Entry count, sequence, and the ring indices expected in the order listed.
    uint32_t n, s;
    std::vector<uint32_t> listed;
};

std::vector<uint32_t> Range(uint32_t first, uint32_t end) {
    std::vector<uint32_t> r;
    for (uint32_t i = first; i < end; ++i) r.push_back(i);
    return r;
}

TEST_F(DebugDump, ListsAllButTheNewestEntryOldestFirst) {
    std::vector<uint32_t> wrapped = Range(50, 100);
    for (uint32_t i : Range(0, 49)) wrapped.push_back(i);
    // Traced cases: when s is n or less, entries 0 to s-2 are listed (s = 5 gives 0 to 3; s = 0 or
    // 1 gives nothing). When s is above n the newest entry sits at (s-1) % n. For n = 100 and s =
    // 250 that is 49, so 50 to 99 are listed, then 0 to 48. For n = 3 and s = 7 the newest is slot
    // 0, so 1 and 2 are listed. For n = 1 nothing is listed.
    const SelectionCase cases[] = {
        {100, 5, {0, 1, 2, 3}},   {100, 250, wrapped}, {100, 0, {}}, {100, 1, {}},
        {100, 100, Range(0, 99)}, {3, 7, {1, 2}},      {1, 9, {}},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " s=" << c.s);
        FakeBoard board;
        PutNumberedTrace(board, c.n, c.s);
        std::vector<std::string> expected;
        for (uint32_t i : c.listed) {
            char line[64];
            // The first column is the entry's last field (i); the second is 1000 + i.
            std::snprintf(line, sizeof line, "%07u %07u entry %u", i, 1000 + i, i);
            expected.push_back(line);
        }
        EXPECT_EQ(Messages(board), expected);
    }
}

TEST_F(DebugDump, ARingThatBreaksItsRulesListsNothing) {
    struct Case {
        const char *name;
        uint32_t n, s, bufferSize;
        HRESULT result;
        size_t lines;
    } cases[] = {
        {"no entries", 0, 5, 280, S_OK, 5},
        {"more entries than the buffer holds", 100, 250, 280, S_OK, 5},
        {"entries beyond any count", 0xFFFFFFFF, 0xFFFFFFFE, 280, S_OK, 5},
        {"a ring larger than the DSP's memory", 100, 5, 0xFFFFFFF0, E_OUTOFMEMORY, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard board;
        PutNumberedTrace(board, c.n, c.s, c.bufferSize);
        EXPECT_EQ(Dump(board, c.result).size(), c.lines);
    }
}

// All texts are read from board memory: the format, and every %s argument, by its address.
TEST_F(DebugDump, FormatsMessagesWithTextsFromTheBoard) {
    FakeBoard board;
    board.PutText(kTexts, "value %d name %s");
    board.PutText(kTexts + 0x100, "100%% done by %s");
    board.PutText(kTexts + 0x200, "dsp");
    // Stored without a terminator; the zero-filled page follows the 300 bytes. The expected 254
    // characters equal the bytes from kTexts + 0x302 up to kTexts + 0x400.
    board.Put(kTexts + 0x302, std::string(300, 'x').c_str(), 300);
    board.PutText(kTexts + 0x500, "%s and %s");
    PutTrace(board, {
                        {kTexts, {42, 0xDEAD0000, 0, 0}, 2, 1},
                        {kTexts + 0x100, {kTexts + 0x200, 7, 0, 0}, 4, 3},
                        {kTexts + 0x302, {0, 0, 0, 0}, 6, 5},
                        {0xDEAD0000, {0, 0, 0, 0}, 8, 7},
                        {kTexts + 0x500, {kTexts + 0x302, kTexts + 0x200, 0, 0}, 10, 9},
                    });
    auto messages = Messages(board);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0], "0000001 0000002 value 42 name " + std::string(kUnreadableText));
    EXPECT_EQ(messages[1], "0000003 0000004 100% done by dsp");
    EXPECT_EQ(messages[2], "0000005 0000006 " + std::string(254, 'x'));  // two bytes into its window
    EXPECT_EQ(messages[3], "0000007 0000008 " + std::string(kUnreadableText));
    EXPECT_EQ(messages[4], "0000009 0000010 " + std::string(254, 'x') + " and dsp");
}

// Three entries share the same format and the same argument. Each address is read in a single
// call, so both texts are read once and reused across entries.
TEST_F(DebugDump, ReadsEachTextOnce) {
    FakeBoard board;
    board.PutText(kTexts, "%s");
    board.PutText(kTexts + 0x100, "shared");
    PutTrace(board,
             {{kTexts, {kTexts + 0x100}, 0, 0}, {kTexts, {kTexts + 0x100}, 0, 0}, {kTexts, {kTexts + 0x100}, 0, 0}});
    EXPECT_EQ(Messages(board).size(), 3u);
    EXPECT_EQ(board.readsAt[kTexts], 1);
    EXPECT_EQ(board.readsAt[kTexts + 0x100], 1);
}

// Three cases. In the first, the command's answer 0xFFFFFFFF sends the dump to the word published
// at kSharedTraceControl. In the other two, a failed command or a published address without the
// tag starts a search. The minimum read counts show at least one read per 128 bytes from
// 0x80000000 up to the structure.
TEST_F(DebugDump, FindsTheControlStructureWhenTheProgramCannotSay) {
    struct Case {
        const char *name;
        HRESULT commandResult;
        uint32_t answer;
        uint32_t published;  // the word at 0x8000022C
        uint32_t control;    // where the structure really is
        int minimumReads;
    } cases[] = {
        {"published address", S_OK, 0xFFFFFFFF, 0x80100000, 0x80100000, 0},
        {"search after a failed command", E_FAIL, 0, 0x80000000, 0x81F00080, 0x1F00080 / 128},
        {"search after a published address without the tag", S_OK, 0xFFFFFFFF, 0x80000100, 0x80040000, 0x40000 / 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard board;
        // Every read in the search succeeds and finds zeros until it reaches the structure.
        board.Reserve(0x80000000, 0x2000000);  // all of external memory exists
        board.commandResult = c.commandResult;
        board.commandAnswer = c.answer;
        board.Put(wire::kSharedTraceControl, &c.published, sizeof c.published);
        // Two entries in 56 bytes with sequence 2: only slot 0 is listed.
        auto control = Control(2, 2, 56);
        board.Put(c.control, &control, sizeof control);
        board.PutText(kTexts, "found");
        // No arguments and zero fields, so the message is "0000000 0000000 found".
        wire::TraceEntry entry{kTexts, {}, 0, 0};
        board.Put(kRing, &entry, sizeof entry);
        EXPECT_EQ(Messages(board), std::vector<std::string>{"0000000 0000000 found"});
        EXPECT_GE(board.reads, c.minimumReads);
    }
}

TEST_F(DebugDump, WithoutATraceNoFileIsWritten) {
    test::TempDir logs;
    const std::string log = logs.Path() + "/debug.txt";
    // Debug output goes to this file while kvEnableDebugPrint is given a non-null pointer.
    setenv("KORVO_DEBUG_FILE", log.c_str(), 1);
    kvEnableDebugPrint(reinterpret_cast<void *>(1), nullptr);
    struct Case {
        const char *name;
        HRESULT commandResult;
        uint32_t answer;
        bool searched;
    } cases[] = {
        {"the program keeps no trace", S_OK, 0, false},
        {"nothing found in memory", S_OK, 0xFFFFFFFF, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so the check below sees only this case's message.
        std::filesystem::remove(log);
        FakeBoard board;
        board.commandResult = c.commandResult;
        board.commandAnswer = c.answer;
        EXPECT_EQ(WriteTraceDump(board, path, 1, 2), E_FAIL);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(board.reads, c.searched ? 1 + 0x2000000 / 128 : 0);
        std::ifstream file(log);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "No dump information found\n");
    }
    // Switches output off and drops the variable so later tests start with debug output off.
    kvEnableDebugPrint(nullptr, nullptr);
    unsetenv("KORVO_DEBUG_FILE");
}

TEST_F(DebugDump, FailuresAfterTheControlStructureWasRead) {
    {
        SCOPED_TRACE("the control structure cannot be read");
        FakeBoard board;
        // No page exists at 0x90000000, so reading the control structure fails; that error is
        // returned as it is and no file is created.
        board.commandAnswer = 0x90000000;
        EXPECT_EQ(WriteTraceDump(board, path, 1, 2), kReadError);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        SCOPED_TRACE("the ring cannot be read: the file stays empty");
        // The control structure is readable but no ring page exists. The file has already been
        // created by then and stays empty, while the result is E_FAIL.
        FakeBoard board;
        auto control = Control(100, 5, 2800);
        board.Put(kControl, &control, sizeof control);
        EXPECT_EQ(WriteTraceDump(board, path, 1, 2), E_FAIL);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(Contents(), "");
    }
    {
        SCOPED_TRACE("the file cannot be created");
        FakeBoard board;
        PutNumberedTrace(board, 100, 5);
        // The directory does not exist, so the file cannot be opened.
        EXPECT_EQ(WriteTraceDump(board, directory.Path() + "/missing/kvfile.dump", 1, 2), E_FAIL);
    }
}

struct FormatCase {
    const char *format;
    std::array<uint32_t, 4> arguments;
    std::string expected;
};

TEST(TraceFormat, FormatsTheDspProgramsConversions) {
    const std::map<uint32_t, std::string> texts = {{0x100, "hello"}, {0x200, "hi"}};
    // Stands in for reading texts from the board: an unknown address gives kUnreadableText.
    auto text = [&](uint32_t address) {
        auto found = texts.find(address);
        return found != texts.end() ? found->second : std::string(kUnreadableText);
    };
    // Each conversion takes the next of the four 32-bit words. Length modifiers narrow the value:
    // %hd of 0x12345 keeps 0x2345 = 9029, and %hhd of 0x80 gives -128. %p prints eight hex digits.
    // %n, %*, unknown conversions, and conversions beyond the fourth word are copied as text; an
    // unknown one uses no word, so "%y%d" prints 2. An unreadable %s makes the whole result
    // kUnreadableText, with no padding.
    const FormatCase cases[] = {
        {"plain text", {}, "plain text"},
        {"%d", {uint32_t(-5)}, "-5"},
        {"%i|%u", {0xFFFFFFFF, 0xFFFFFFFF}, "-1|4294967295"},
        {"%08x", {0xBEEF}, "0000beef"},
        {"%#X %#x", {255, 0}, "0XFF 0"},
        {"%#o %o", {8, 8}, "010 10"},
        {"%-5d|%5d", {42, 42}, "42   |   42"},
        {"%+d % d %+d", {5, 5, uint32_t(-5)}, "+5  5 -5"},
        {"%.3d|%.0d|%5.3d|%05d", {7, 0, uint32_t(-7), uint32_t(-7)}, "007|| -007|-0007"},
        {"%-05d|", {7}, "7    |"},
        {"%hd %hhu %hhd", {0x12345, 0x1FF, 0x80}, "9029 255 -128"},
        {"%ld %lld %zu %Lx", {1, 2, 3, 0xA}, "1 2 3 a"},
        {"%c%c|%3c", {'O', 'K', 'x'}, "OK|  x"},
        {"%p", {0x1234}, "00001234"},
        {"%s, %-4s|%.3s", {0x100, 0x200, 0x100}, "hello, hi  |hel"},
        {"100%% %s", {0x200}, "100% hi"},
        {"%%d %d", {3}, "%d 3"},
        // Whatever the format says, no word is used as a host address and nothing is written.
        {"%10s", {1}, std::string(kUnreadableText)},
        {"%s", {0}, std::string(kUnreadableText)},
        {"%n", {0x100}, "%n"},
        {"%d %n %d", {1, 2, 3}, "1 %n 3"},
        {"%d %hn %s", {1, 2, 0x200}, "1 %hn hi"},
        {"%d %d %d %d %d %s", {1, 2, 3, 4}, "1 2 3 4 %d %s"},
        {"end %", {}, "end %"},
        {"%-5", {}, "%-5"},
        {"%y%d", {1, 2}, "%y2"},
        {"%*d", {1, 2}, "%*d"},
        {"%.*s", {0x100, 5}, "%.*s"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.format);
        // 4096 is the output limit; no case here comes near it.
        EXPECT_EQ(FormatDspMessage(c.format, c.arguments, text, 4096), c.expected);
    }
}

TEST(TraceFormat, WidthsAndTextsStopAtTheLimit) {
    auto none = [](uint32_t) { return std::string(); };
    // The padding alone fills the 100 characters, so the digit never appears.
    EXPECT_EQ(FormatDspMessage("%999999999d", std::array<uint32_t, 4>{1}, none, 100), std::string(100, ' '));
    // Left-justified, the digit comes first, then padding up to the limit of 10.
    EXPECT_EQ(FormatDspMessage("%-999999999d|", std::array<uint32_t, 4>{1}, none, 10), "1" + std::string(9, ' '));
    // A format with no conversions is also cut at the limit: 5000 characters become 4093.
    EXPECT_EQ(FormatDspMessage(std::string(5000, 'a'), std::array<uint32_t, 4>{}, none, 4093).size(), 4093u);
}

TEST(DumpPath, TheSuffixMustFitWithTheTerminator) {
    struct Case {
        std::u16string path;
        std::u16string suffix;
        std::optional<std::string> expected;
    } cases[] = {
        {u"/tmp/kvfile.dump", u".Cedar", "/tmp/kvfile.dump.Cedar"},
        {u"/tmp/k\u00e9", u".Birch", "/tmp/k\xc3\xa9.Birch"},
        {std::u16string(251, u'a'), u".BirchHD", std::string(251, 'a') + ".BirchHD"},
        {std::u16string(252, u'a'), u".BirchHD", std::nullopt},
        {std::u16string(255, u'a'), u".BirchHD", std::nullopt},
        {std::u16string(u"/tmp/\xD800x"), u".Alder", std::nullopt},  // an unpaired surrogate
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(DumpPathWithSuffix(c.path, c.suffix), c.expected);
    }
}

TEST(DebugFileExports, ADeviceThatIsNotABoardWritesNothing) {
    test::TempDir directory;
    const std::string path = directory.Path() + "/kvfile.dump";
    // The system device is a valid handle that is not a board.
    KvHandle system = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    ASSERT_NE(system, 0u);
    // Each char is widened to one char16_t.
    std::u16string wide(path.begin(), path.end());
    // Both the wide and narrow forms return -1 for a non-board handle, handle 0, a null path, and
    // a narrow path that is not valid text, and none of them creates a file.
    EXPECT_EQ(kvWriteDeviceDebugFileW(system, wide.c_str()), -1);
    EXPECT_EQ(kvWriteDeviceDebugFileA(system, path.c_str()), -1);
    EXPECT_EQ(kvWriteDeviceDebugFileW(0, wide.c_str()), -1);
    EXPECT_EQ(kvWriteDeviceDebugFileW(system, nullptr), -1);
    EXPECT_EQ(kvWriteDeviceDebugFileA(system, "\xff"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(directory.Path()));
    EXPECT_EQ(kvCloseDevice(system), 0);
}

}  // namespace
