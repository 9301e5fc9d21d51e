#pragma once
// A fresh editor on a fresh stand-in PC, its chip writes read back from the port trace, and a
// script host to type at its prompts.
#include "platform/hosts/script_host.h"
#include "platform/machine.h"
#include "revu/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace revu_test {

using Write = std::pair<int, int>; // register, value

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_'); // a parameterised test's name has one
        trace_path = ::testing::TempDir() + "revu_trace_" + std::to_string(::getpid()) + "_" + name;
        ASSERT_TRUE(m.trace.open(trace_path));
        e = std::make_unique<revu::Revu>(m);
        e->s.kanava = 1;
        e->s.kanavamaara = 1;
        pc::init_graph(e->g, e->s.grdriver, e->s.grmode, "");
    }
    void TearDown() override {
        m.set_host(nullptr);
        m.trace.close();
        std::remove(trace_path.c_str());
    }

    // The chip writes since the last call, as (register, value) pairs.
    std::vector<Write> writes() {
        m.trace.close();
        std::ifstream in(trace_path);
        std::string op, port, val;
        std::vector<Write> all;
        int reg = -1;
        while (in >> op >> port >> val) {
            if (op != "out") continue;
            int v = std::stoi(val, nullptr, 16);
            if (port == "0388") reg = v;
            else if (port == "0389") all.push_back({reg, v});
        }
        m.trace.open(trace_path); // empties it: the next call sees only what comes after
        return all;
    }

    // Follows a script from now on (keys typed at a prompt, say).
    void script(const std::string& text) {
        std::vector<pc::ScriptEvent> ev;
        std::string err;
        ASSERT_TRUE(pc::parse_script(text, ev, err)) << err;
        host = std::make_unique<pc::ScriptHost>(std::move(ev));
        m.set_host(host.get());
    }

    uint8_t px(int x, int y) const { return m.screen.f640.px[static_cast<size_t>(y) * 640 + x]; }

    pc::Machine m;
    std::unique_ptr<revu::Revu> e;
    std::unique_ptr<pc::ScriptHost> host;
    std::string trace_path;
};

} // namespace revu_test
