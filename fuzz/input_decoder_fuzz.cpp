// The terminal's input decoder: any bytes, cut into reads as a terminal might deliver them.
// The first byte of the input picks the cuts and the time between reads; the rest is what
// the terminal sends.

#include "drivers/terminal/input_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using drv::InputEvent;
using drv::term::InputDecoder;

void check(bool holds) {
    if (!holds)
        std::abort();
}

struct Read {
    std::string_view bytes;
    std::uint64_t gapMs; // since the read before
};

// Reads of 1 to 8 bytes, 0 to 180 ms apart, from a small generator seeded by `seed`.
std::vector<Read> cutIntoReads(std::string_view bytes, std::uint8_t seed) {
    std::vector<Read> reads;
    std::uint32_t state = seed;
    while (!bytes.empty()) {
        state = state * 1103515245u + 12345u;
        size_t length = std::min<size_t>(1 + (state >> 16) % 8, bytes.size());
        reads.push_back({bytes.substr(0, length), ((state >> 24) % 4) * 60});
        bytes.remove_prefix(length);
    }
    return reads;
}

// What each event is, whenever it came.
bool sameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].mods != b[i].mods ||
            a[i].ch != b[i].ch || a[i].mouse != b[i].mouse || a[i].column != b[i].column ||
            a[i].row != b[i].row)
            return false;
    return true;
}

void checkEvents(const std::vector<InputEvent>& events, std::uint64_t now) {
    for (const InputEvent& e : events) {
        check(e.time == now);
        switch (e.kind) {
        case InputEvent::Kind::Key:
            check(e.key != 0);
            break;
        case InputEvent::Kind::Char:
            // Control characters arrive as keys; a character is one a note can hold.
            check(e.ch >= 0x20 && e.ch != 0x7F && e.ch <= 0x10FFFF &&
                  (e.ch < 0xD800 || e.ch > 0xDFFF));
            break;
        case InputEvent::Kind::Mouse:
            check(e.column >= 0 && e.row >= 0);
            break;
        default:
            check(false); // the terminal's other events do not come from its bytes
        }
    }
}

void append(std::vector<InputEvent>& to, const std::vector<InputEvent>& events) {
    to.insert(to.end(), events.begin(), events.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<Read> reads = cutIntoReads(bytes, data[0]);

    // As the driver runs it: each read decoded when it comes, a waiting Esc decided once
    // its delay has passed.
    InputDecoder live;
    std::uint64_t now = 0;
    for (const Read& read : reads) {
        if (auto deadline = live.deadline(); deadline && *deadline <= now + read.gapMs)
            checkEvents(live.expire(*deadline), *deadline);
        now += read.gapMs;
        checkEvents(live.feed(read.bytes, now), now);
    }
    if (auto deadline = live.deadline())
        checkEvents(live.expire(*deadline), *deadline);
    // Nothing waits for ever: once expired, every byte has been decided.
    check(!live.deadline());

    // Where the reads are cut does not change what they mean, as long as nothing expires
    // between them.
    InputDecoder cut, whole;
    std::vector<InputEvent> fromCut, fromWhole;
    for (const Read& read : reads)
        append(fromCut, cut.feed(read.bytes, 0));
    append(fromCut, cut.expire(InputDecoder::kEscDelayMs));
    append(fromWhole, whole.feed(bytes, 0));
    append(fromWhole, whole.expire(InputDecoder::kEscDelayMs));
    check(sameEvents(fromCut, fromWhole));
    check(cut.pasting() == whole.pasting());
    return 0;
}
