// A scripted journal of a small line: two stations, three shifts, units with
// stores, tools that pass and fail, a command refused, a session without a store.
// Local time is UTC in these tests, so the shifts begin at 06:00, 14:00 and 22:00 UTC.
#pragma once
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "journal/event.h"

namespace testing_support {

inline void use_utc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

class LineScript {
public:
    // Starts a session of a station at a time ("2026-12-24T07:00:00").
    LineScript& session(const std::string& station, const std::string& id, const std::string& time) {
        station_ = station;
        session_ = id;
        number_ = 0;
        return at(time).add("session-start", "", "iicadj 1.0.0", "{}");
    }
    LineScript& at(const std::string& time) {
        time_ = time + ".000Z";
        return *this;
    }
    LineScript& add(const std::string& kind, const std::string& subject, const std::string& outcome,
                    const std::string& detail) {
        journal::Event e;
        e.session = session_;
        e.event_id = session_ + "-" + std::to_string(++number_);
        e.time = time_;
        e.station = station_;
        e.model_file = "DEMO.SFD";
        e.work_name = "DEMO.DAT";
        e.backend = "simulated";
        e.event = kind;
        e.subject = subject;
        e.outcome = outcome;
        e.detail = detail;
        e.unit = unit_;
        events.push_back(e);
        return *this;
    }
    // A store of FOS ADJUSTMENT in mode 1 with H-POSI and V-POSI.
    LineScript& store(int h_posi, int v_posi) {
        return add("store", "FOS ADJUSTMENT", "stored",
                   R"({"mode":1,"values":[{"item":"H-POSI","value":)" + std::to_string(h_posi) +
                       R"(,"max":255},{"item":"V-POSI","value":)" + std::to_string(v_posi) + R"(,"max":127}]})");
    }
    LineScript& end() { return add("session-end", "", "exit 1", "{}"); }
    // The unit under work from here on (a serial number), as with --units.
    LineScript& unit(const std::string& serial) {
        unit_ = serial;
        return *this;
    }

    std::vector<journal::Event> events;

private:
    std::string station_, session_, time_, unit_;
    int number_ = 0;
};

// The line's day: st01 in the morning (a unit of 300 s, WRITE EDID passed) and the
// afternoon (120 s, WRITE EDID failed, DEGAUSS refused); st02 at night (a unit of
// 60 s with READ 2421 failed, then a session with no store, which is no unit).
inline std::vector<journal::Event> line_day() {
    LineScript s;
    s.session("st01", "aaaa000000000001", "2026-12-24T07:00:00")
        .at("2026-12-24T07:01:00").store(120, 60)
        .at("2026-12-24T07:04:00").add("tool", "WRITE EDID", "EDID Write OK !!", "{}")
        .at("2026-12-24T07:05:00").end();
    s.session("st01", "aaaa000000000002", "2026-12-24T15:00:00")
        .at("2026-12-24T15:01:00").store(122, 61)
        .add("tool", "WRITE EDID", "Error bytes = 3", "{}")
        .add("command", "DEGAUSS", "not acknowledged", R"({"code":"0x00","value":0})")
        .at("2026-12-24T15:02:00").end();
    s.session("st02", "bbbb000000000001", "2026-12-24T23:00:00")
        .at("2026-12-24T23:00:30").store(121, 62)
        .add("tool", "READ 2421", "N.G", "{}")
        .at("2026-12-24T23:01:00").end();
    s.session("st02", "bbbb000000000002", "2026-12-25T03:00:00")
        .add("command", "DEGAUSS", "acknowledged", R"({"code":"0x00","value":0})")
        .add("tool", "INIT EEP", "nothing sent", R"({"choice":""})")
        .end();
    return s.events;
}

}  // namespace testing_support
