// src/stems/clusterAlgorithms.cpp
#include "stems/clusterAlgorithms.h"

#include <algorithm>
#include <cmath>
#include <limits>

Vec<Vec<unsigned int> > singleLinkage1d(const Vec<double>& values, double gap) {
    Vec<Vec<unsigned int> > clusters;
    if (values.empty()) return clusters;
    const Vec<unsigned int> order = documentedOrder(values);
    clusters.push_back(Vec<unsigned int>(1, order[0]));
    for (size_t i = 1; i < order.size(); ++i) {
        if (values[order[i]] - values[order[i - 1]] > gap) clusters.push_back(Vec<unsigned int>());
        clusters.back().push_back(order[i]);
    }
    return clusters;
}

Vec<Vec<unsigned int> > singleLinkage(const Vec<Vec<double> >& distances, double cutoff) {
    Vec<Vec<unsigned int> > clusters;
    for (unsigned int e = 0; e < distances.size(); ++e) {
        size_t best = clusters.size();
        double bestDistance = cutoff;
        for (size_t c = 0; c < clusters.size(); ++c) {
            const double d = distToClusterSingleLinkage(e, clusters[c], distances);
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        if (best < clusters.size()) {
            clusters[best].push_back(e);
        } else {
            clusters.push_back(Vec<unsigned int>(1, e));
        }
    }
    sortClusters(clusters, distances);
    return clusters;
}

double distToClusterSingleLinkage(unsigned int element, const Vec<unsigned int>& cluster,
                                  const Vec<Vec<double> >& distances) {
    double best = std::numeric_limits<double>::max();
    for (unsigned int m : cluster) best = std::min(best, distances[m][element]);
    return best;
}

void sortClusters(Vec<Vec<unsigned int> >& clusters, const Vec<Vec<double> >& distances) {
    for (Vec<unsigned int>& cluster : clusters) {
        if (cluster.size() < 2) continue;
        size_t central = 0;
        double centralRms = 0.0;
        for (size_t j = 0; j < cluster.size(); ++j) {
            double sum = 0.0;
            for (unsigned int m : cluster) {
                const double d = distances[m][cluster[j]];
                sum += d * d;
            }
            const double rms = std::sqrt(sum / cluster.size());
            if (j == 0 || rms < centralRms) {
                central = j;
                centralRms = rms;
            }
        }
        std::swap(cluster[0], cluster[central]);
    }
}

Vec<unsigned int> documentedOrder(const Vec<double>& values) {
    Vec<unsigned int> order(values.size());
    for (unsigned int i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so that stems with equal coordinates are always clustered in input order.
    std::stable_sort(order.begin(), order.end(),
                     [&values](unsigned int a, unsigned int b) { return values[a] < values[b]; });
    return order;
}

Vec<Stem> getSubset(const Vec<Stem>& stems, const Vec<unsigned int>& indices) {
    Vec<Stem> subset;
    subset.reserve(indices.size());
    for (unsigned int i : indices) subset.push_back(stems[i]);
    return subset;
}
