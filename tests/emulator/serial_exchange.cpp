/*
 * Puts the line and a carriage return into a 64-word block with a 5000 ms deadline and sends it
 * with CMD_SERIAL_SEND, failing unless every byte was taken. It then repeats CMD_SERIAL_RECEIVE,
 * appending each answer's counted bytes, until a carriage return ends the reply or five receives
 * have come back empty.
 */
#include "serial_exchange.h"

#include <korvo_wire/mailbox.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace korvo::test {

namespace {

constexpr uint32_t kGenerousMilliseconds = 5000;
constexpr int kEmptyReceives = 5;  // each waits the program's 100 ms
constexpr uint32_t kBlockWords = 64;

}  // namespace

std::string SerialExchange(DspHost &host, std::string_view line) {
    std::string text = std::string(line) + "\r";
    std::vector<uint32_t> block(kBlockWords);
    block[0] = static_cast<uint32_t>(text.size());
    block[1] = kGenerousMilliseconds;
    std::memcpy(block.data() + 2, text.data(), text.size());
    auto accepted = host.Command(wire::CMD_SERIAL_SEND, block);
    if (!accepted || accepted->front() != text.size()) throw std::runtime_error("the line did not take the command");

    std::string reply;
    // Only empty receives count against the limit, so a reply that arrives in several nonempty
    // pieces keeps the loop going for as long as it takes.
    for (int empty = 0; empty < kEmptyReceives && (reply.empty() || reply.back() != '\r');) {
        std::vector<uint32_t> ask(kBlockWords);
        ask[0] = 127;
        auto answer = host.Command(wire::CMD_SERIAL_RECEIVE, ask, kBlockWords);
        if (!answer) throw std::runtime_error("no answer to a receive");
        uint32_t count = answer->front();
        if (count == 0) ++empty;
        reply.append(reinterpret_cast<const char *>(answer->data() + 1), count);
    }
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    return reply;
}

}  // namespace korvo::test
