// Individuals and moving-range limits, the named rules, the CUSUM, the chances of
// each on a stable series, and histograms for the line report.
#include "report/stats.h"

#include <algorithm>
#include <cmath>

namespace report {

void LimitsBuilder::add(double v) {
    ++n_;
    if (n_ == 1) {
        lo_ = hi_ = v;
    } else {
        mr_sum_ += std::fabs(v - prev_);
        lo_ = std::min(lo_, v);
        hi_ = std::max(hi_, v);
    }
    prev_ = v;
    // Welford's running form: no loss of precision over a year of values.
    const double d = v - mean_;
    mean_ += d / static_cast<double>(n_);
    m2_ += d * (v - mean_);
}

Limits LimitsBuilder::limits() const {
    Limits l;
    l.n = n_;
    l.mean = mean_;
    l.lo = lo_;
    l.hi = hi_;
    if (n_ < 2) {
        l.lcl = l.ucl = mean_;
        return l;
    }
    l.sd = std::sqrt(m2_ / static_cast<double>(n_ - 1));
    l.mr_bar = mr_sum_ / static_cast<double>(n_ - 1);
    l.sigma = l.mr_bar / 1.128;
    l.lcl = l.mean - 3 * l.sigma;
    l.ucl = l.mean + 3 * l.sigma;
    l.mr_ucl = 3.267 * l.mr_bar;
    return l;
}

Limits limits_of(const std::vector<double>& values) {
    LimitsBuilder b;
    for (const double v : values) b.add(v);
    return b.limits();
}

const char* rule_name(Rule r) {
    switch (r) {
        case kBeyond: return "beyond 3 sigma";
        case kRun: return "8 in a row on one side of the centre line";
        case kTrend: return "6 in a row steadily rising or falling";
        default: return "";
    }
}

Judge::Judge(const Limits& l) : l_(l), eps_(1e-9 * std::max(1.0, std::fabs(l.mean))) {}

void Judge::push(double v) {
    Judged j{next_++, v, has_prev_ ? std::fabs(v - prev_) : 0, kNoRule, false};
    if (l_.sigma > 0 && (v > l_.ucl + eps_ || v < l_.lcl - eps_)) j.rules |= kBeyond;
    if (has_prev_ && l_.mr_bar > 0 && j.mr > l_.mr_ucl + eps_) j.mr_high = true;
    pending_.push_back(j);

    // A value on the centre line ends a run and starts none.
    const int side = v > l_.mean + eps_ ? 1 : v < l_.mean - eps_ ? -1 : 0;
    side_len_ = side != 0 && side == side_ ? side_len_ + 1 : side != 0 ? 1 : 0;
    side_ = side;
    if (side_len_ >= kRunLength)
        for (size_t i = 0; i < std::min(side_len_, pending_.size()); ++i) pending_[pending_.size() - 1 - i].rules |= kRun;

    // A value equal to the one before ends a steady rise or fall.
    const int dir = !has_prev_ ? 0 : v > prev_ + eps_ ? 1 : v < prev_ - eps_ ? -1 : 0;
    dir_len_ = dir != 0 && dir == dir_ ? dir_len_ + 1 : dir != 0 ? 2 : 1;
    dir_ = dir;
    if (dir_len_ >= kTrendLength)
        for (size_t i = 0; i < std::min(dir_len_, pending_.size()); ++i) pending_[pending_.size() - 1 - i].rules |= kTrend;

    if (l_.sigma > 0) {
        const double z = (v - l_.mean) / l_.sigma;
        up_ = std::max(0.0, up_ + z - kCusumK);
        down_ = std::max(0.0, down_ - z - kCusumK);
        cusum_max_ = std::max({cusum_max_, up_, down_});
    }
    has_prev_ = true;
    prev_ = v;
}

std::vector<unsigned> rules_of(const std::vector<double>& values, const Limits& l, double* cusum) {
    std::vector<unsigned> out(values.size(), kNoRule);
    Judge j(l);
    const auto take = [&](const Judged& p) { out[p.index] = p.rules; };
    for (const double v : values) j.add(v, take);
    j.finish(take);
    if (cusum) *cusum = j.cusum_max();
    return out;
}

namespace {

// The chance that n fair coin flips hold no run of kRunLength alike: worked out
// exactly for the first few thousand, then by the ratio the chain settles to.
double no_run_chance(size_t n) {
    if (n < kRunLength) return 1;
    double p[kRunLength] = {0};  // p[r]: the run now r long (1..kRunLength-1)
    p[1] = 1;
    double total = 1, prev_total = 1;
    constexpr size_t kExact = 4000;
    const size_t steps = std::min(n, kExact);
    for (size_t i = 1; i < steps; ++i) {
        double q[kRunLength] = {0};
        for (size_t r = 1; r < kRunLength; ++r) {
            q[1] += p[r] / 2;                             // the other side
            if (r + 1 < kRunLength) q[r + 1] += p[r] / 2;  // the same side, still short
        }
        std::copy(std::begin(q), std::end(q), std::begin(p));
        prev_total = total;
        total = 0;
        for (const double x : p) total += x;
    }
    if (n > kExact && prev_total > 0) total *= std::pow(total / prev_total, static_cast<double>(n - kExact));
    return total;
}

}  // namespace

double chance_marked(size_t n) {
    if (n < 2) return 0;
    const double nn = static_cast<double>(n);
    const double none_beyond = std::pow(1 - 0.0026998, nn);
    // Six in a row rise (or fall) with the chance 1/720 each way; a seventh only
    // lengthens a trend already counted (the chance 1/7), so the count of trends is
    // close to Poisson with this mean.
    const double trends = std::max(0.0, nn - static_cast<double>(kTrendLength - 1)) * (2.0 / 720) * (6.0 / 7);
    return 1 - none_beyond * no_run_chance(n) * std::exp(-trends);
}

double cusum_arl(double h) {
    // Siegmund's approximation for k = 0.5 (one side 2 (e^b - b - 1), b = h + 1.166);
    // both sides together signal twice as often.
    const double b = h + 1.166;
    return std::expm1(b) - b;
}

double chance_cusum(size_t n, double h) {
    if (n == 0) return 1;
    return -std::expm1(-static_cast<double>(n) / cusum_arl(std::max(h, 0.0)));
}

Histogram histogram_for(double lo_v, double hi_v, size_t max_bins) {
    Histogram h;
    // Whole numbers a double holds exactly, well inside a long long: nothing else
    // makes bins.
    constexpr double kWhole = 1e15;
    if (max_bins == 0 || !(hi_v >= lo_v) || !(std::fabs(lo_v) < kWhole && std::fabs(hi_v) < kWhole)) return h;
    h.lo = static_cast<long long>(std::floor(lo_v));
    const long long hi = static_cast<long long>(std::floor(hi_v));
    const long long span = hi - h.lo + 1;
    const long long bins = static_cast<long long>(max_bins);
    h.width = (span + bins - 1) / bins;
    h.counts.assign(static_cast<size_t>((span + h.width - 1) / h.width), 0);
    return h;
}

void Histogram::add(double v) {
    if (counts.empty() || !(std::fabs(v) < 1e15)) return;
    const long long i = (static_cast<long long>(std::floor(v)) - lo) / width;
    if (i >= 0 && static_cast<size_t>(i) < counts.size()) ++counts[static_cast<size_t>(i)];
}

Histogram histogram(const std::vector<double>& values, size_t max_bins) {
    if (values.empty()) return {};
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    Histogram h = histogram_for(*mn, *mx, max_bins);
    for (const double v : values) h.add(v);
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
