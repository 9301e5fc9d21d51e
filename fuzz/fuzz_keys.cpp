// The player's --keys reader on any text and, when it takes the text, the keys delivered as the
// headless host does at their machine times: in time order, each one once.
#include "fuzz/fuzz_support.h"
#include "platform/hosts/headless_host.h"
#include "platform/hosts/timed_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string list(reinterpret_cast<const char*>(data), size);
    std::vector<pc::TimedKey> keys;
    std::string error;
    if (!pc::parse_timed_keys(list, keys, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i - 1].ms <= keys[i].ms)) std::abort();
    pc::HeadlessHost host;
    host.add_keys(keys);
    pc::Machine m(fuzz::fast_machine());
    // Each key's moment as the host works it out, then one poll there.
    for (const pc::TimedKey& k : keys) {
        m.clock.samples = m.clock.samples_at_ms(k.ms);
        host.poll(m);
    }
    size_t got = 0;
    while (m.keys.waiting()) {
        m.keys.pop();
        ++got;
    }
    if (got != keys.size()) std::abort();
    return 0;
}
