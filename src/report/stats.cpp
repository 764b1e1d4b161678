// Mean, standard deviation, control limits, the run rule and histograms for the
// line report.
#include "report/stats.h"

#include <algorithm>
#include <cmath>

namespace report {

Limits limits_of(const std::vector<double>& values) {
    Limits l;
    l.n = values.size();
    if (l.n == 0) return l;
    // Welford's running form: no loss of precision over a year of values.
    double mean = 0, m2 = 0;
    size_t k = 0;
    for (const double v : values) {
        ++k;
        const double d = v - mean;
        mean += d / static_cast<double>(k);
        m2 += d * (v - mean);
    }
    l.mean = mean;
    l.sd = l.n >= 2 ? std::sqrt(m2 / static_cast<double>(l.n - 1)) : 0;
    l.lcl = l.mean - 3 * l.sd;
    l.ucl = l.mean + 3 * l.sd;
    return l;
}

std::vector<unsigned> signals(const std::vector<double>& values, const Limits& l) {
    std::vector<unsigned> out(values.size(), kNoSignal);
    if (!l.has_limits()) return out;
    // Equal within rounding counts as on the mean (a series of one value has no run).
    const double eps = 1e-9 * std::max(1.0, std::fabs(l.mean));
    size_t run_start = 0;
    int run_side = 0;
    for (size_t i = 0; i <= values.size(); ++i) {
        int side = 0;
        if (i < values.size()) {
            const double v = values[i];
            if (l.sd > 0 && (v < l.lcl - eps || v > l.ucl + eps)) out[i] |= kOutside;
            side = v > l.mean + eps ? 1 : v < l.mean - eps ? -1 : 0;
        }
        if (side != run_side || side == 0) {
            if (run_side != 0 && i - run_start >= kRunLength)
                for (size_t j = run_start; j < i; ++j) out[j] |= kRun;
            run_start = i;
            run_side = side;
        }
    }
    return out;
}

Histogram histogram(const std::vector<double>& values, size_t max_bins) {
    Histogram h;
    if (values.empty() || max_bins == 0) return h;
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    // Whole numbers a double holds exactly, well inside a long long: nothing else
    // makes bins.
    constexpr double kWhole = 1e15;
    if (!(std::fabs(*mn) < kWhole && std::fabs(*mx) < kWhole)) return h;
    h.lo = static_cast<long long>(std::floor(*mn));
    const long long hi = static_cast<long long>(std::floor(*mx));
    const long long span = hi - h.lo + 1;
    const long long bins = static_cast<long long>(max_bins);
    h.width = (span + bins - 1) / bins;
    h.counts.assign(static_cast<size_t>((span + h.width - 1) / h.width), 0);
    for (const double v : values) ++h.counts[static_cast<size_t>((static_cast<long long>(std::floor(v)) - h.lo) / h.width)];
    return h;
}

double quantile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const double pos = p * static_cast<double>(sorted.size() - 1);
    const size_t i = static_cast<size_t>(pos);
    if (i + 1 >= sorted.size()) return sorted.back();
    return sorted[i] + (pos - static_cast<double>(i)) * (sorted[i + 1] - sorted[i]);
}

}  // namespace report
