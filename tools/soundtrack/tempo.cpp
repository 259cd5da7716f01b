/*
 * Picks a grid step for each timed cue by dynamic programming and then turns the chosen steps into
 * a piecewise tempo map that converts between time and step in both directions. fitGrid gives
 * every cue a window of reachable steps. It fills a cost table, with back links, from each of up
 * to four earlier cues, and takes the cheapest finish among the last four cues. It then walks the
 * links back, leaving -1 on each cue it passed over. makeTempoMap keeps only the anchored cues,
 * and timeAtStep and stepAtTime interpolate between those anchors.
 */
#include "tempo.h"

#include <cmath>
#include <limits>

#include "detmath.h"

namespace {

// Marks a placement as impossible; any sum that includes it fails the "c < cost" test, so it is
// never recorded.
constexpr double infinity = std::numeric_limits<double>::infinity();
// A segment's seconds per step, divided by the nominal stepSeconds, must lie between these two
// bounds.
constexpr double slowest = 0.88;   // local tempo limits against the nominal one
constexpr double fastest = 1.14;
// At most this many cues in a row may be left off the grid between two anchored cues, or after the
// last anchored cue.
constexpr int maxSkipped = 3;

// A few percent of tempo change is hardly heard over a short stretch, clearly over a long one; and
// over a short one, what is heard is how far the next cue falls from where a steady beat would be.
double segmentCost(double seconds, int64_t steps, double stepSeconds) {
    // Seconds per step in this segment, relative to nominal. For example, with stepSeconds 0.125,
    // 1.0 s over 9 steps gives 0.889.
    const double ratio = seconds / static_cast<double>(steps) / stepSeconds;
    if (ratio < slowest || ratio > fastest) return infinity;
    // A 2.5% change of step length scores one unit. In the example, detLog(0.889) / 0.025 is about
    // -4.71, and 22.2 once squared, weighted by 1/4 for a one-second segment, adds 5.55. The cue
    // lands 125 ms early, which is 3.57 units of 35 ms, adding 6.38, so the total is about 11.9.
    // The same 1.0 s over 8 steps costs 0.
    const double deviation = detLog(ratio) / 0.025;
    const double displacement = (seconds - static_cast<double>(steps) * stepSeconds) / 0.035;
    return deviation * deviation * std::min(seconds, 4.0) / 4.0 + displacement * displacement * 0.5;
}

// Section cues pay for landing anywhere but a multiple of 16 steps, scaled by how far off they
// are. Other cues are only mildly nudged toward multiples of 4. Both tests use the absolute step
// number.
double alignmentCost(int64_t step, bool section) {
    if (section) {
        if (step % 16 == 0) return 0.0;
        if (step % 8 == 0) return 0.8;
        if (step % 4 == 0) return 2.5;
        return 12.0;
    }
    if (step % 4 == 0) return 0.0;
    if (step % 2 == 0) return 0.4;
    return 1.0;
}

// Charged once for each cue left unanchored. Skipping a section cue costs eight times as much as
// skipping an ordinary one.
double skipCost(bool section) { return section ? 40.0 : 5.0; }

}  // namespace

std::vector<int64_t> fitGrid(const std::vector<GridCue>& cues, double stepSeconds, int64_t firstStep) {
    const int n = static_cast<int>(cues.size());
    std::vector<int64_t> lowest(n);
    std::vector<std::vector<double>> cost(n);
    std::vector<std::vector<int>> fromCue(n);
    std::vector<std::vector<int64_t>> fromStep(n);
    for (int i = 0; i < n; ++i) {
        const double elapsed = cues[i].time - cues[0].time;
        // The window runs from the fewest steps that the elapsed time allows at the longest
        // allowed step to the most steps at the shortest. For cue 0 the elapsed time is 0, so its
        // window holds firstStep alone.
        lowest[i] = firstStep + static_cast<int64_t>(std::floor(elapsed / (stepSeconds * fastest)));
        const int64_t highest = firstStep + static_cast<int64_t>(std::ceil(elapsed / (stepSeconds * slowest)));
        cost[i].assign(static_cast<size_t>(highest - lowest[i] + 1), infinity);
        fromCue[i].assign(cost[i].size(), -1);
        fromStep[i].assign(cost[i].size(), -1);
    }
    // Cue 0 is pinned at firstStep with no cost. Its back links stay -1, which ends the walk-back.
    cost[0][static_cast<size_t>(firstStep - lowest[0])] = 0.0;
    for (int i = 1; i < n; ++i) {
        // Sums the skip costs of the cues between j and i. It grows after each j, so j = i - 1
        // skips none and j = i - 4 skips three.
        double skipped = 0.0;
        for (int j = i - 1; j >= 0 && j >= i - 1 - maxSkipped; --j) {
            const double seconds = cues[i].time - cues[j].time;
            for (size_t a = 0; a < cost[j].size(); ++a) {
                if (cost[j][a] == infinity) continue;
                const int64_t from = lowest[j] + static_cast<int64_t>(a);
                const int64_t nearest = static_cast<int64_t>(std::floor(seconds / stepSeconds));
                // At least one step per segment, so two anchored cues never share a step. Two cues
                // at the same time get ratio 0 and infinite cost, so they cannot both be anchored,
                // and the map's spans stay nonzero.
                const int64_t lo = std::max<int64_t>(1, static_cast<int64_t>(seconds / (stepSeconds * fastest)));
                const int64_t hi = std::max<int64_t>(nearest + 1, static_cast<int64_t>(seconds / (stepSeconds * slowest)) + 1);
                for (int64_t d = lo; d <= hi; ++d) {
                    const int64_t to = from + d;
                    // Keeps the step inside cue i's window, which also bounds it by the total
                    // elapsed time since cue 0.
                    if (to < lowest[i] || to >= lowest[i] + static_cast<int64_t>(cost[i].size())) continue;
                    const double c = cost[j][a] + skipped + segmentCost(seconds, d, stepSeconds) +
                                     alignmentCost(to, cues[i].section);
                    const size_t b = static_cast<size_t>(to - lowest[i]);
                    // Strictly lower wins, so on a tie the first transition found is kept: the
                    // nearest earlier cue, then the lowest step.
                    if (c < cost[i][b]) {
                        cost[i][b] = c;
                        fromCue[i][b] = j;
                        fromStep[i][b] = from;
                    }
                }
            }
            skipped += skipCost(cues[j].section);
        }
    }
    // The last anchored cue may be followed by skipped ones.
    double best = infinity;
    int bestCue = -1;
    int64_t bestStep = -1;
    double trailing = 0.0;
    // Any of the last four cues may end the path, paying the skip costs of the cues after it. If
    // no finite entry exists, bestCue stays -1 and every step comes back -1.
    for (int i = n - 1; i >= 0 && i >= n - 1 - maxSkipped; --i) {
        for (size_t a = 0; a < cost[i].size(); ++a) {
            if (cost[i][a] + trailing < best) {
                best = cost[i][a] + trailing;
                bestCue = i;
                bestStep = lowest[i] + static_cast<int64_t>(a);
            }
        }
        trailing += skipCost(cues[i].section);
    }
    std::vector<int64_t> steps(n, -1);
    // Follows the back links from the best finish to cue 0. Cues the path does not visit keep -1.
    while (bestCue >= 0) {
        steps[bestCue] = bestStep;
        const size_t b = static_cast<size_t>(bestStep - lowest[bestCue]);
        const int previousCue = fromCue[bestCue][b];
        bestStep = fromStep[bestCue][b];
        bestCue = previousCue;
    }
    return steps;
}

// Expects one step per cue and keeps only the cues placed on the grid, in cue order.
TempoMap makeTempoMap(const std::vector<GridCue>& cues, const std::vector<int64_t>& steps, double stepSeconds) {
    TempoMap map;
    map.stepSeconds = stepSeconds;
    for (size_t i = 0; i < cues.size(); ++i) {
        if (steps[i] < 0) continue;
        map.times.push_back(cues[i].time);
        map.steps.push_back(steps[i]);
    }
    return map;
}

// Needs at least one anchor. Before the first anchor and after the last one, time runs at the
// nominal stepSeconds. For example, with an anchor at step 0 and 10 s, and stepSeconds 0.125, step
// -4 maps to 9.5 s.
double timeAtStep(const TempoMap& map, double step) {
    const size_t n = map.steps.size();
    if (step <= static_cast<double>(map.steps[0])) {
        return map.times[0] + (step - static_cast<double>(map.steps[0])) * map.stepSeconds;
    }
    if (step >= static_cast<double>(map.steps[n - 1])) {
        return map.times[n - 1] + (step - static_cast<double>(map.steps[n - 1])) * map.stepSeconds;
    }
    size_t lo = 0;
    size_t hi = n - 1;
    // Narrows to neighbouring anchors with steps[lo] <= step < steps[hi].
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (static_cast<double>(map.steps[mid]) <= step) lo = mid; else hi = mid;
    }
    const double span = static_cast<double>(map.steps[hi] - map.steps[lo]);
    // Uses the constant tempo between the two anchors. With (10 s, step 0) and (12 s, step 20),
    // step 5 maps to 10 + 5/20 × 2 = 10.5 s.
    return map.times[lo] + (step - static_cast<double>(map.steps[lo])) / span * (map.times[hi] - map.times[lo]);
}

// The inverse of timeAtStep: steps are linear in time between anchors and follow the nominal tempo
// outside them.
double stepAtTime(const TempoMap& map, double time) {
    const size_t n = map.times.size();
    if (time <= map.times[0]) return static_cast<double>(map.steps[0]) + (time - map.times[0]) / map.stepSeconds;
    if (time >= map.times[n - 1]) {
        return static_cast<double>(map.steps[n - 1]) + (time - map.times[n - 1]) / map.stepSeconds;
    }
    size_t lo = 0;
    size_t hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (map.times[mid] <= time) lo = mid; else hi = mid;
    }
    const double span = map.times[hi] - map.times[lo];
    return static_cast<double>(map.steps[lo]) +
           (time - map.times[lo]) / span * static_cast<double>(map.steps[hi] - map.steps[lo]);
}
