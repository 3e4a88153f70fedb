// src/stems/ClusterSignificance.h
#pragma once
#include <cstdint>
#include <vector>

// The score of a cluster and its E-value: the expected number of clusters scoring at least as
// high in a search of the same alignment without structure.
//
// The null is the run's own clusters: on alignments of the size the tool is run on, chance
// clusters outnumber true ones by hundreds to one, so the bulk of the score distribution is the
// null's. Up to its most frequent score m the expected counts are the observed ones; above m the
// tail is geometric, n(>= m) * r^(s - m), with r fitted on the first two levels above m only
// (levels farther out hold the true clusters and would inflate r) and drawn towards
// PRIOR_RATIO by PRIOR_WEIGHT clusters, so that a run with a handful of clusters gets a tail too.
// Scores are integers, so clusters of one score share a range of E-values: the E-value of a
// cluster of score s is interpolated between the expected counts at least s + 1 and at least s
// by its rank among the clusters of score s (more column pairs first, then a seeded draw), the
// k-th of n at (k - 1/2) / n of the way, which keeps the number of clusters with E <= x near x
// for every x on alignments without structure.
class ClusterSignificance {
public:
    static constexpr int SCORE_MAX = 1000;  // as BED wants
    static constexpr double PRIOR_RATIO = 0.1;
    static constexpr double PRIOR_WEIGHT = 10.0;

    // Independent compensatory changes plus the longest stem less 2, within 0 ... SCORE_MAX:
    // chance clusters are mostly two lone pairs changing together on one or two branches, true
    // helices change on several branches and stack their pairs.
    static int score(int independentChanges, int longestStem);

    // Fits the null on every cluster of the run.
    ClusterSignificance(const std::vector<int>& scores);
    // Expected number of null clusters scoring at least score.
    double expectedAtLeast(int score) const;
    // The E-value of every cluster, in the order given; ties in (score, column pairs) are ordered
    // by draws from seed, so that the same clusters and seed give the same E-values.
    std::vector<double> computeEValues(const std::vector<int>& scores,
                                       const std::vector<long>& columnPairs,
                                       uint64_t seed) const;

    int getMode() const { return mode; }
    double getRatio() const { return ratio; }

private:
    std::vector<long> atLeast;  // observed clusters scoring at least s, s = 0 ... mode
    int mode = 0;
    double ratio = PRIOR_RATIO;
};
