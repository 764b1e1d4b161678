// The front end in use, and the one that shows nothing.
#include "process/frontend.h"

#include <stdexcept>

namespace platform {

namespace {

class NullFrontend final : public Frontend {
public:
    int video_mode() override { return 1; }
    void present() override {}
    void poll_input() override {}
    void wait_input() override { throw std::runtime_error("no front end: no key can arrive"); }
    void bell() override {}
    void tone(unsigned, unsigned) override {}
    void shutdown() override {}
};

NullFrontend g_null;
Frontend* g_frontend = &g_null;

}  // namespace

Frontend& frontend() { return *g_frontend; }
void set_frontend(Frontend* f) { g_frontend = f ? f : &g_null; }

}  // namespace platform
