#include "platform/hosts/headless_host.h"

#include <algorithm>

namespace pc {

void HeadlessHost::add_keys(const std::vector<TimedKey>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    std::stable_sort(keys_.begin() + static_cast<long>(next_key_), keys_.end(),
                     [](const TimedKey& a, const TimedKey& b) { return a.ms < b.ms; });
}

void HeadlessHost::poll(Machine& m) {
    while (next_key_ < keys_.size() && m.clock.samples >= m.clock.samples_at_ms(keys_[next_key_].ms))
        m.keys.push(keys_[next_key_++].key);
}

void HeadlessHost::finish(Machine& m) {
    m.sync();
    audio_.close();
}

} // namespace pc
