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
