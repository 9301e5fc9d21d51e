#include "platform/hosts/live_host.h"

namespace pc {

// Stand-in until the window host lands.
std::unique_ptr<LiveHost> make_live_host(Machine&, const LiveOptions&, std::string& error) {
    error = "live play is not built yet; use --out FILE";
    return nullptr;
}

} // namespace pc
