// src/stems/clusterAlgorithms.h
#pragma once
#include "stems/Stem.h"
#include "util/Vec.h"

// General clustering helpers for the stem clustering. Clusters are lists of indices into the
// clustered values (or into the rows of a square, symmetric distance matrix).

// One-dimensional single linkage: neighbours in sorted order that differ by more than gap start a
// new cluster. Clusters come in ascending order of value, members ascending by value, equal
// values in index order.
Vec<Vec<unsigned int> > singleLinkage1d(const Vec<double>& values, double gap);
// The same for int values (positions), several times faster: a chromosome's stems are split so.
Vec<Vec<unsigned int> > singleLinkage1d(const Vec<int>& values, double gap);

// Greedy sequential assignment: each element in turn joins the existing cluster closest to it
// (strictly below cutoff; the first of equal distances), else opens a new one. Clusters are
// never merged. The most central member of each cluster is moved to its front.
Vec<Vec<unsigned int> > singleLinkage(const Vec<Vec<double> >& distances, double cutoff);

// The smallest distance between element and a member of cluster.
double distToClusterSingleLinkage(unsigned int element, const Vec<unsigned int>& cluster,
                                  const Vec<Vec<double> >& distances);

// Swaps the member with the smallest root mean square distance to its cluster (the first on ties)
// to the front of the cluster.
void sortClusters(Vec<Vec<unsigned int> >& clusters, const Vec<Vec<double> >& distances);

// Indices of values in ascending order of value; equal values keep their index order.
Vec<unsigned int> documentedOrder(const Vec<double>& values);

// Copies of stems[indices[0]], stems[indices[1]], ...
Vec<Stem> getSubset(const Vec<Stem>& stems, const Vec<unsigned int>& indices);

// The smallest Euclidean distance between an end point of a and one of b. End points lie in a
// plane of (second-strand, first-strand) positions: the outer end (stop, start) and the inner
// end (stop - length + 1, start + length - 1).
double stemEndPointDistance(const Stem& a, const Stem& b);

// Clusters in one flat list, for groups of millions of stems: cluster k holds
// elements[begin[k]] .. elements[begin[k + 1] - 1].
struct FlatClusters {
    Vec<unsigned int> begin;
    Vec<unsigned int> elements;
    size_t size() const { return begin.empty() ? 0 : begin.size() - 1; }
};

// singleLinkage on the end-point distances of stems[members[0]], stems[members[1]], ... (the
// elements, in that order), giving the same clusters of element numbers with the same member in
// front, without the matrix: above gridFrom elements, each element meets only the earlier ones
// whose end points share a grid cell (of at least the cutoff) or a neighbouring one with its own.
// A group of a million stems then costs about linear time instead of a terabyte-sized matrix.
void singleLinkageStems(const Vec<Stem>& stems, const Vec<unsigned int>& members, double cutoff,
                        FlatClusters& clusters, size_t gridFrom = 64);
