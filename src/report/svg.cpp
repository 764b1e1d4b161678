// Inline SVG charts for the line report, drawn by hand: a few kinds of chart with
// fixed proportions, each scaled by its viewBox to the width of the page.
#include "report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace report {

namespace {

constexpr double kWidth = 640, kHeight = 260;
constexpr double kLeft = 56, kRight = 16, kTop = 30, kBottom = 46;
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
           escape(desc) + "</desc><text class=\"ct\" x=\"" + num(kWidth / 2) +
           "\" y=\"18\" text-anchor=\"middle\">" + escape(title) + "</text>";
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

// A point's tooltip: when, where and what was stored.
std::string point_text(const Series& s, size_t i) {
    return journal::iso_time(s.times[i]) + " " + s.station_names[s.stations[i]] + ": " + label_num(s.values[i]);
}

std::string series_name(const Series& s) {
    return s.model + " " + s.screen + (s.mode.empty() ? "" : " " + s.mode) + " " + s.item;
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
    for (const std::string& c : categories) longest = std::max(longest, std::min(c.size(), kLabelChars));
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
                   kPalette[b % std::size(kPalette)] + "\"><title>" + escape(categories[c] + ", " + bars[b].name + ": " +
                                                                             label_num(v)) +
                   "</title></rect>";
        }
        if (c % every) continue;
        const std::string& full = categories[c];
        const std::string shown = full.size() > kLabelChars ? full.substr(0, kLabelChars - 1) + "\xe2\x80\xa6" : full;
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
               kPalette[b % std::size(kPalette)] + "\"/>";
        out += text(lx + 14, height - 29, bars[b].name, "start");
        lx += 24 + kCharW * static_cast<double>(bars[b].name.size());
    }
    return out + "</svg>";
}

std::string control_chart(const Series& s) {
    const Limits& l = s.limits;
    // The scale spans the values and the limits, so that the spread shows; the
    // item's maximum is drawn where it falls within a margin above them.
    double lo = s.values.empty() ? 0 : s.values.front(), hi = lo;
    for (const double v : s.values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (l.has_limits()) {
        lo = std::min(lo, l.lcl);
        hi = std::max(hi, l.ucl);
    }
    const double margin = std::max(hi - lo, 4.0);
    const bool max_shown = static_cast<double>(s.max) <= hi + margin;
    if (max_shown) hi = std::max(hi, static_cast<double>(s.max));
    // Stored values are never below 0, a lower limit may be: the scale then takes it in.
    lo = lo >= 0 ? std::max(0.0, lo - margin / 4) : lo - margin / 4;
    hi += margin / 4;
    const Scale sc = scale_for(lo, hi);
    const std::string name = series_name(s);
    std::string desc = std::to_string(s.values.size()) + " stored values from " +
                       (s.times.empty() ? "" : journal::iso_time(s.times.front())) + " to " +
                       (s.times.empty() ? "" : journal::iso_time(s.times.back())) + "; mean " + label_num(l.mean);
    if (l.has_limits()) desc += ", limits " + label_num(l.lcl) + " to " + label_num(l.ucl);
    desc += ", maximum " + std::to_string(s.max) + "; " + std::to_string(s.outside) + " outside the limits, " +
            std::to_string(s.in_runs) + " in runs of 8 or more on one side of the mean.";
    std::string out = open_svg("Control chart: " + name, desc) +
                      axes(sc, "stored value (steps)",
                           "stores in time order (" + std::to_string(s.values.size()) + "), first and last UTC");
    // When the first and the last store were made, at the ends of the time axis.
    auto when = [](int64_t ms) {
        std::string t = journal::iso_time(ms).substr(0, 16);
        t[10] = ' ';
        return t;
    };
    if (!s.times.empty()) {
        out += text(kLeft, kTop + kPlotH + 14, when(s.times.front()), "start");
        if (s.times.size() > 1) out += text(kLeft + kPlotW, kTop + kPlotH + 14, when(s.times.back()), "end");
    }
    // The lines' tags go on top of the points, so that no point hides them.
    std::string tags;
    auto hline = [&](double v, const char* cls, const std::string& tag) {
        out += line(kLeft, sc.y(v), kLeft + kPlotW, sc.y(v), cls);
        tags += text(kLeft + kPlotW - 2, sc.y(v) - 3, tag, "end", "tag");
    };
    if (max_shown)
        hline(static_cast<double>(s.max), "max", "max " + std::to_string(s.max));
    else
        tags += text(kLeft + kPlotW - 2, kTop - 2, "max " + std::to_string(s.max) + " (above)", "end", "tag");
    hline(l.mean, "mean", "mean " + label_num(l.mean));
    if (l.has_limits() && l.sd > 0) {
        hline(l.ucl, "limit", "+3\xcf\x83 " + label_num(l.ucl));
        hline(l.lcl, "limit", "-3\xcf\x83 " + label_num(l.lcl));
    }
    const size_t n = s.values.size();
    auto x_of = [&](size_t i) { return kLeft + (n > 1 ? kPlotW * static_cast<double>(i) / static_cast<double>(n - 1) : kPlotW / 2); };
    constexpr size_t kDrawn = 400;
    if (n <= kDrawn) {
        std::string path;
        for (size_t i = 0; i < n; ++i) path += (i ? " L" : "M") + num(x_of(i)) + " " + num(sc.y(s.values[i]));
        if (n > 1) out += "<path class=\"trace\" d=\"" + path + "\"/>";
        for (size_t i = 0; i < n; ++i)
            out += "<circle class=\"" + std::string(s.signals[i] ? "pt bad" : "pt") + "\" cx=\"" + num(x_of(i)) +
                   "\" cy=\"" + num(sc.y(s.values[i])) + "\" r=\"2.5\"><title>" +
                   escape(point_text(s, i)) + "</title></circle>";
    } else {
        // The range of each stretch, then every marked point on top.
        const size_t per = (n + kDrawn - 1) / kDrawn;
        for (size_t i = 0; i < n; i += per) {
            double a = s.values[i], b = s.values[i];
            for (size_t j = i; j < std::min(n, i + per); ++j) {
                a = std::min(a, s.values[j]);
                b = std::max(b, s.values[j]);
            }
            out += line(x_of(i), sc.y(a), x_of(i), sc.y(b) - 0.5, "band");
        }
        for (size_t i = 0; i < n; ++i)
            if (s.signals[i])
                out += "<circle class=\"pt bad\" cx=\"" + num(x_of(i)) + "\" cy=\"" + num(sc.y(s.values[i])) +
                       "\" r=\"2.5\"><title>" + escape(point_text(s, i)) +
                       "</title></circle>";
    }
    return out + tags + "</svg>";
}

std::string histogram_chart(const Series& s) {
    const Histogram h = histogram(s.values, 30);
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
    return out + "</svg>";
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
        out += text(104, y + 4, rows[i].station, "end");
        if (s.empty()) continue;
        const double q1 = quantile(s, 0.25), med = quantile(s, 0.5), q3 = quantile(s, 0.75);
        out += line(x(s.front()), y, x(s.back()), y, "whisker");
        out += "<rect class=\"box\" x=\"" + num(x(q1)) + "\" y=\"" + num(y - 8) + "\" width=\"" +
               num(std::max(x(q3) - x(q1), 1.0)) + "\" height=\"16\"><title>" +
               escape(rows[i].station + ": " + std::to_string(s.size()) + " units, median " + label_num(med) + " s") +
               "</title></rect>";
        out += line(x(med), y - 8, x(med), y + 8, "median");
    }
    return out + "</svg>";
}

}  // namespace report
