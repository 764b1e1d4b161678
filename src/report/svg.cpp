// Inline SVG charts for the line report, drawn by hand: a few kinds of chart with
// fixed proportions, each scaled by its viewBox to the width of the page.
#include "report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <ctime>

namespace report {

namespace {

constexpr double kWidth = 640, kHeight = 260;
constexpr double kLeft = 56, kRight = 16, kTop = 16, kBottom = 46;
constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;

const char* const kPalette[] = {"#1f5fa8", "#e08a00", "#3b8f3b", "#8e44ad", "#7f7f7f", "#17a2b8"};

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// A value for a label: whole numbers without a point, others with up to two
// decimals (so that 209.5 beside 210 on an axis stays 209.5).
std::string label_num(double v) {
    char b[40];
    if (std::fabs(v - std::round(v)) < 1e-9) {
        std::snprintf(b, sizeof b, "%.0f", v);
        return b;
    }
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string out = b;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

std::string open_svg(const std::string& title, const std::string& desc, double height = kHeight) {
    return "<svg class=\"chart\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
           "\" role=\"img\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + escape(title) + "</title><desc>" +
           escape(desc) + "</desc>";
}

std::string text(double x, double y, const std::string& t, const char* anchor = "middle", const char* cls = "ax") {
    return "<text class=\"" + std::string(cls) + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor +
           "\">" + escape(t) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const char* cls) {
    return "<line class=\"" + std::string(cls) + "\" x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) +
           "\" y2=\"" + num(y2) + "\"/>";
}

// A scale from [lo, hi] to the plot's height; a round step for its ticks.
struct Scale {
    double lo, hi;
    bool whole;  // counts: ticks at whole numbers
    double y(double v) const { return kTop + kPlotH - (v - lo) / (hi - lo) * kPlotH; }
};

double nice_step(double span, int ticks, bool whole = false) {
    const double raw = span / ticks;
    if (whole && raw <= 1) return 1;
    const double mag = std::pow(10, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag) return m * mag;
    return 10 * mag;
}

Scale scale_for(double lo, double hi, bool whole = false) {
    if (!(hi > lo)) {
        lo -= 1;
        hi += 1;
    }
    const double step = nice_step(hi - lo, 5, whole);
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, whole};
}

// The y axis with its ticks, grid and label; the x axis with its label.
std::string axes(const Scale& s, const std::string& y_label, const std::string& x_label, double height = kHeight) {
    std::string out;
    const double step = nice_step(s.hi - s.lo, 5, s.whole);
    for (double v = s.lo; v <= s.hi + step / 2; v += step) {
        out += line(kLeft, s.y(v), kLeft + kPlotW, s.y(v), "grid");
        out += text(kLeft - 6, s.y(v) + 4, label_num(v), "end");
    }
    out += line(kLeft, kTop, kLeft, kTop + kPlotH, "axis");
    out += line(kLeft, kTop + kPlotH, kLeft + kPlotW, kTop + kPlotH, "axis");
    out += "<text class=\"ax\" transform=\"translate(14 " + num(kTop + kPlotH / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + escape(y_label) + "</text>";
    out += text(kLeft + kPlotW / 2, height - 6, x_label);
    return out;
}

std::string series_name(const Series& s) {
    return s.model + " " + s.screen + (s.mode.empty() ? "" : " " + s.mode) + " " + s.item;
}

// The rules' names for a tooltip.
// The short words are those of the drift list and the page's list of rules.
std::string rules_text(unsigned rules, bool short_words = false) {
    std::string out;
    for (const Rule r : {kBeyond, kRun, kTrend})
        if (rules & r)
            out += std::string(out.empty() ? "" : short_words ? "," : "; ") +
                   (short_words ? (r == kBeyond ? "beyond" : r == kRun ? "run" : "trend") : rule_name(r));
    return out;
}

// A chart in a figure whose caption is HTML, so that a long title wraps on a phone.
std::string figure(const std::string& title, const std::string& svg, const std::string& id = "") {
    return "<figure" + (id.empty() ? std::string() : " id=\"" + escape(id) + "\"") + "><figcaption>" + escape(title) +
           "</figcaption>" + svg + "</figure>";
}

}  // namespace

std::string escape(const std::string& t) {
    std::string out;
    out.reserve(t.size());
    for (const char c : t) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters from a hand-edited journal never reach the page.
                out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

std::string bar_chart(const std::string& title, const std::string& desc, const std::vector<std::string>& categories,
                      const std::vector<Bars>& bars, const std::string& y_label, const std::string& x_label) {
    double hi = 0;
    for (const Bars& b : bars)
        for (const double v : b.values) hi = std::max(hi, v);
    const Scale s = scale_for(0, std::max(hi, 1.0), true);
    const size_t n = std::max<size_t>(categories.size(), 1);
    const double group = kPlotW / static_cast<double>(n);
    // Category labels side by side where they fit, else upright below the axis (and
    // only every few of them where even that is too close); every bar keeps its
    // full label in its tooltip. The room below is reckoned for the larger type of
    // a narrow screen.
    constexpr size_t kLabelChars = 22;
    constexpr double kCharW = 0.6 * 15, kLineH = 16;
    size_t longest = 1;
    // Labels cut to their start and end; where two still read alike, a number tells
    // them apart (every bar keeps its full name in its tooltip).
    std::vector<std::string> labels;
    std::map<std::string, int> taken;
    for (const std::string& c : categories) {
        std::string l = short_label(c, kLabelChars);
        for (int k = 2; taken.count(l); ++k) l = short_label(c, kLabelChars - 4) + " #" + std::to_string(k);
        taken[l] = 1;
        labels.push_back(l);
        longest = std::max(longest, l.size());
    }
    auto colour = [&](size_t b) {
        return bars[b].colour.empty() ? std::string(kPalette[b % std::size(kPalette)]) : bars[b].colour;
    };
    const bool upright = group < kCharW * static_cast<double>(longest) + 4;
    const size_t every = upright ? static_cast<size_t>(std::ceil(kLineH / group)) : 1;
    const double drop = upright ? kCharW * static_cast<double>(longest) : 0;
    const double height = kHeight + 14 + drop;  // and a line for the legend
    std::string out = open_svg(title, desc, height) + axes(s, y_label, x_label, height);
    const double bar = group * 0.8 / static_cast<double>(std::max<size_t>(bars.size(), 1));
    for (size_t c = 0; c < categories.size(); ++c) {
        const double x0 = kLeft + group * static_cast<double>(c) + group * 0.1;
        for (size_t b = 0; b < bars.size(); ++b) {
            const double v = c < bars[b].values.size() ? bars[b].values[c] : 0;
            const double y = s.y(v);
            out += "<rect x=\"" + num(x0 + bar * static_cast<double>(b)) + "\" y=\"" + num(y) + "\" width=\"" +
                   num(std::max(bar - 1, 0.5)) + "\" height=\"" + num(kTop + kPlotH - y) + "\" fill=\"" +
                   colour(b) + "\"><title>" + escape(categories[c] + ", " + bars[b].name + ": " +
                                                                             label_num(v)) +
                   "</title></rect>";
        }
        if (c % every) continue;
        const std::string& shown = labels[c];
        const double cx = kLeft + group * (static_cast<double>(c) + 0.5);
        if (upright)
            out += "<text class=\"ax\" text-anchor=\"end\" transform=\"translate(" + num(cx + 4) + " " +
                   num(kTop + kPlotH + 6) + ") rotate(-90)\">" + escape(shown) + "</text>";
        else
            out += text(cx, kTop + kPlotH + 14, shown);
    }
    double lx = kLeft;
    for (size_t b = 0; b < bars.size(); ++b) {
        out += "<rect x=\"" + num(lx) + "\" y=\"" + num(height - 38) + "\" width=\"10\" height=\"10\" fill=\"" +
               colour(b) + "\"/>";
        out += text(lx + 14, height - 29, bars[b].name, "start");
        lx += 24 + kCharW * static_cast<double>(bars[b].name.size());
    }
    return figure(title, out + "</svg>");
}

std::string shown_time(int64_t epoch_ms, bool utc, bool seconds, bool offset) {
    const auto t = static_cast<std::time_t>(epoch_ms >= 0 ? epoch_ms / 1000 : (epoch_ms - 999) / 1000);
    std::tm tm{};
    if (utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M", &tm);
    std::string out = b;
    if (offset) {
        const long off = utc ? 0 : tm.tm_gmtoff;
        std::snprintf(b, sizeof b, " %c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 3600, std::labs(off) % 3600 / 60);
        out += b;
    }
    return out;
}

std::string short_label(const std::string& label, size_t max) {
    if (label.size() <= max || max < 5) return label;
    const size_t tail = (max - 1) / 2, head = max - 1 - tail;
    return label.substr(0, head) + "\xe2\x80\xa6" + label.substr(label.size() - tail);
}

namespace {

// The colour of a station's points: the palette in turn.
const char* station_colour(uint16_t station) { return kPalette[station % std::size(kPalette)]; }

// The y scale of a control chart: the values and the limits, kept to the item's
// range (0 to its maximum).
Scale item_scale(const Series& s, const Chart& c) {
    const Limits& l = c.limits;
    double lo = c.lo, hi = c.hi;
    if (l.has_limits()) {
        lo = std::min(lo, l.lcl);
        hi = std::max(hi, l.ucl);
        lo = std::min(lo, l.mean);
        hi = std::max(hi, l.mean);
    }
    const double room = std::max(hi - lo, 4.0) / 4;
    lo -= room;
    hi += room;
    const double top = s.max > 0 ? static_cast<double>(s.max) : std::max(hi, c.hi);
    lo = std::max(lo, 0.0);
    hi = std::min(hi, top);
    if (!(hi > lo)) {
        lo = std::max(0.0, c.lo - 1);
        hi = c.hi + 1;
    }
    Scale sc = scale_for(lo, hi);
    sc.lo = std::max(sc.lo, 0.0);
    if (s.max > 0) sc.hi = std::min(sc.hi, std::max(static_cast<double>(s.max), c.hi));
    if (!(sc.hi > sc.lo)) sc.hi = sc.lo + 1;
    return sc;
}

}  // namespace

std::string control_chart(const Series& s, const Chart& c, bool utc) {
    const Limits& l = c.limits;
    const Scale sc = item_scale(s, c);
    const std::string who = c.station >= 0 ? " at " + s.station_names[static_cast<size_t>(c.station)] : "";
    const std::string name = series_name(s) + who;
    std::string desc = std::to_string(c.n) + " stored values from " + shown_time(c.first, utc) + " to " +
                       shown_time(c.last, utc) + "; centre " + label_num(l.mean);
    if (l.has_limits()) desc += ", limits " + label_num(l.lcl) + " to " + label_num(l.ucl);
    desc += std::string(c.baseline ? " (from the baseline)" : " (from this period)") + ", maximum " +
            std::to_string(s.max) + "; " + std::to_string(c.marked) + " points marked.";
    std::string out = open_svg("Individuals chart: " + name, desc) +
                      axes(sc, "stored value (steps)", "stores in time order (" + std::to_string(c.n) + ")");
    out += text(kLeft, kTop + kPlotH + 14, shown_time(c.first, utc), "start");
    if (c.n > 1) out += text(kLeft + kPlotW, kTop + kPlotH + 14, shown_time(c.last, utc), "end");
    // A line within the scale at its height; one beyond it at the edge, its tag
    // saying where it really is.
    std::string tags;
    auto hline = [&](double v, const char* cls, const std::string& tag) {
        const bool below = v < sc.lo, above = v > sc.hi;
        const double y = sc.y(std::clamp(v, sc.lo, sc.hi));
        out += line(kLeft, y, kLeft + kPlotW, y, cls);
        tags += text(kLeft + kPlotW - 2, below ? y - 3 : above ? y + 11 : y - 3,
                     tag + (below ? " (below the axis)" : above ? " (above the axis)" : ""), "end", "tag");
    };
    if (static_cast<double>(s.max) <= sc.hi && s.max > 0) hline(static_cast<double>(s.max), "max", "max " + std::to_string(s.max));
    hline(l.mean, "mean", "centre " + label_num(l.mean));
    if (l.has_limits() && l.sigma > 0) {
        hline(l.ucl, "limit", "+3\xcf\x83 " + label_num(l.ucl));
        hline(l.lcl, "limit", "-3\xcf\x83 " + label_num(l.lcl));
    }
    const size_t cols = c.columns.size();
    auto x_of = [&](size_t i) {
        return kLeft + (cols > 1 ? kPlotW * static_cast<double>(i) / static_cast<double>(cols - 1) : kPlotW / 2);
    };
    if (c.per == 1) {
        std::string path;
        for (size_t i = 0; i < cols; ++i) path += (i ? " L" : "M") + num(x_of(i)) + " " + num(sc.y(c.columns[i].lo));
        if (cols > 1) out += "<path class=\"trace\" d=\"" + path + "\"/>";
    }
    for (size_t i = 0; i < cols; ++i) {
        const Column& col = c.columns[i];
        const double x = x_of(i);
        if (c.per == 1) {
            const std::string& where = s.station_names[col.station];
            std::string tip = shown_time(col.time, utc, true) + " " + where + ": " + label_num(col.lo);
            if (i > 0) tip += ", moving range " + label_num(col.mr_hi);
            if (col.rules) tip += " \xe2\x80\x94 " + rules_text(col.rules);
            out += "<circle class=\"" + std::string(col.rules ? "pt bad" : "pt") + "\" cx=\"" + num(x) + "\" cy=\"" +
                   num(sc.y(col.lo)) + "\" r=\"2.5\"" +
                   (col.rules ? std::string() : " style=\"fill:" + std::string(station_colour(col.station)) + "\"") +
                   "><title>" + escape(tip) + "</title></circle>";
            continue;
        }
        // A stretch's range in its station's colour (grey for several), red where
        // it holds marked points; its tooltip says what it holds. Every stretch costs
        // the page the same, however many of its points are marked.
        const std::string cls = col.marked ? "bad" : col.one_station ? "s" + std::to_string(col.station % std::size(kPalette)) : "sx";
        std::string tip = std::to_string(col.count) + " from " + shown_time(col.time, utc) + " " +
                          (col.one_station ? s.station_names[col.station] : "(stations)") + ": " + label_num(col.lo) + "-" +
                          label_num(col.hi);
        if (col.marked) tip += "; " + std::to_string(col.marked) + " marked: " + rules_text(col.rules, true);
        out += "<line class=\"band " + cls + "\" x1=\"" + num(x) + "\" y1=\"" + num(sc.y(col.lo)) + "\" x2=\"" + num(x) +
               "\" y2=\"" + num(sc.y(col.hi) - 0.5) + "\"><title>" + escape(tip) + "</title></line>";
    }
    // Which colour is which station, where there are several.
    if (c.station < 0 && s.station_names.size() > 1) {
        double lx = kLeft + 4;
        for (size_t st = 0; st < s.station_names.size() && st < std::size(kPalette); ++st) {
            const std::string label = short_label(s.station_names[st], 14);
            tags += "<circle cx=\"" + num(lx + 3) + "\" cy=\"" + num(kTop + 6) + "\" r=\"3\" style=\"fill:" +
                    station_colour(static_cast<uint16_t>(st)) + "\"/>" + text(lx + 9, kTop + 10, label, "start", "tag");
            lx += 20 + 6.0 * static_cast<double>(label.size());
        }
    }
    return figure("Individuals: " + name, out + tags + "</svg>", s.anchor(c.station));
}

std::string moving_range_chart(const Series& s, const Chart& c) {
    const Limits& l = c.limits;
    double hi = std::max(l.mr_ucl, 1.0);
    for (const Column& col : c.columns) hi = std::max(hi, static_cast<double>(col.mr_hi));
    const Scale sc = scale_for(0, hi * 1.05);
    const std::string who = c.station >= 0 ? " at " + s.station_names[static_cast<size_t>(c.station)] : "";
    std::string out = open_svg("Moving range: " + series_name(s) + who,
                               "The range between each stored value and the one before; average " +
                                   label_num(l.mr_bar) + ", upper limit " + label_num(l.mr_ucl) + ".") +
                      axes(sc, "moving range (steps)", "stores in time order");
    std::string tags;
    auto hline = [&](double v, const char* cls, const std::string& tag) {
        out += line(kLeft, sc.y(v), kLeft + kPlotW, sc.y(v), cls);
        tags += text(kLeft + kPlotW - 2, sc.y(v) - 3, tag, "end", "tag");
    };
    hline(l.mr_bar, "mean", "MR-bar " + label_num(l.mr_bar));
    if (l.mr_bar > 0) hline(l.mr_ucl, "limit", "limit " + label_num(l.mr_ucl));
    const size_t cols = c.columns.size();
    auto x_of = [&](size_t i) {
        return kLeft + (cols > 1 ? kPlotW * static_cast<double>(i) / static_cast<double>(cols - 1) : kPlotW / 2);
    };
    std::string path;
    for (size_t i = c.per == 1 ? 1 : 0; i < cols; ++i)
        path += (path.empty() ? "M" : " L") + num(x_of(i)) + " " + num(sc.y(c.columns[i].mr_hi));
    if (!path.empty()) out += "<path class=\"trace\" d=\"" + path + "\"/>";
    // The moving ranges above their limit as red dots, one path for them all.
    std::string high;
    size_t highs = 0;
    for (size_t i = 0; i < cols; ++i)
        if (c.columns[i].mr_high) {
            high += "M" + num(x_of(i)) + " " + num(sc.y(c.columns[i].mr_hi)) + "h0";
            ++highs;
        }
    if (highs)
        out += "<path class=\"mrhigh\" d=\"" + high + "\"><title>" +
               escape(std::to_string(highs) + (c.per > 1 ? " stretches" : " moving ranges") + " above the limit") +
               "</title></path>";
    return figure("Moving range: " + series_name(s) + who, out + tags + "</svg>");
}

std::string histogram_chart(const Series& s) {
    const Histogram& h = s.all.histogram;
    size_t top = 1;
    for (const size_t c : h.counts) top = std::max(top, c);
    const Scale sc = scale_for(0, static_cast<double>(top), true);
    const std::string name = series_name(s);
    std::string out = open_svg("Histogram: " + name,
                               "How often each stored value occurred, in " + std::to_string(h.counts.size()) +
                                   " bins of width " + std::to_string(h.width) + " from " + std::to_string(h.lo) + ".") +
                      axes(sc, "stores", "stored value (steps)");
    const double w = kPlotW / static_cast<double>(std::max<size_t>(h.counts.size(), 1));
    for (size_t i = 0; i < h.counts.size(); ++i) {
        const long long from = h.lo + static_cast<long long>(i) * h.width;
        const double y = sc.y(static_cast<double>(h.counts[i]));
        out += "<rect class=\"hbar\" x=\"" + num(kLeft + w * static_cast<double>(i)) + "\" y=\"" + num(y) +
               "\" width=\"" + num(std::max(w - 1, 0.5)) + "\" height=\"" + num(kTop + kPlotH - y) + "\"><title>" +
               escape(std::to_string(from) + (h.width > 1 ? "-" + std::to_string(from + h.width - 1) : "") + ": " +
                      std::to_string(h.counts[i])) +
               "</title></rect>";
    }
    const size_t every = std::max<size_t>(1, h.counts.size() / 10);
    for (size_t i = 0; i < h.counts.size(); i += every)
        out += text(kLeft + w * (static_cast<double>(i) + 0.5), kTop + kPlotH + 14,
                    std::to_string(h.lo + static_cast<long long>(i) * h.width));
    return figure("Histogram: " + name, out + "</svg>");
}

std::string spread_chart(const std::string& title, const std::string& desc, const std::vector<UnitTimes>& rows,
                         const std::string& x_label) {
    constexpr double kRow = 26;
    const double height = kTop + kRow * static_cast<double>(std::max<size_t>(rows.size(), 1)) + kBottom;
    double hi = 1;
    for (const UnitTimes& r : rows)
        if (!r.seconds.empty()) hi = std::max(hi, r.seconds.back());
    const double step = nice_step(hi, 5);
    const double top = std::ceil(hi / step) * step;
    auto x = [&](double v) { return 110 + (kWidth - 110 - kRight) * v / top; };
    std::string out = open_svg(title, desc, height);
    const double base = kTop + kRow * static_cast<double>(rows.size());
    for (double v = 0; v <= top + step / 2; v += step) {
        out += line(x(v), kTop, x(v), base, "grid");
        out += text(x(v), base + 14, label_num(v));
    }
    out += text((110 + kWidth) / 2, base + 34, x_label);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& s = rows[i].seconds;
        const double y = kTop + kRow * static_cast<double>(i) + kRow / 2;
        out += text(104, y + 4, short_label(rows[i].station, 16), "end");
        if (s.empty()) continue;
        const double q1 = quantile(s, 0.25), med = quantile(s, 0.5), q3 = quantile(s, 0.75);
        out += line(x(s.front()), y, x(s.back()), y, "whisker");
        out += "<rect class=\"box\" x=\"" + num(x(q1)) + "\" y=\"" + num(y - 8) + "\" width=\"" +
               num(std::max(x(q3) - x(q1), 1.0)) + "\" height=\"16\"><title>" +
               escape(rows[i].station + ": " + std::to_string(s.size()) + " units, median " + label_num(med) + " s") +
               "</title></rect>";
        out += line(x(med), y - 8, x(med), y + 8, "median");
    }
    return figure(title, out + "</svg>");
}

}  // namespace report
