// src/search/CorrelationFinder.h
#pragma once
#include <cstddef>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>

#include "search/ResultBins.h"
#include "stems/Correlation.h"
#include "util/Vec.h"

class MAFAlignment;
class SingleLinkage2DProgressiveFilter;
class Stem;

// A range of column ids [begin, end) handed to a search in one piece.
template <typename T>
class ser_blocked_range {
public:
    ser_blocked_range(T begin, T end, size_t grainSize = 1)
        : end(end), begin(begin), grainSize(grainSize) {}
    T end;
    T begin;
    size_t grainSize;
};


// Assembly hash -> density (found pairs per searchable column pair).
typedef std::map<std::string, double> DensityMap;

// Finds covarying column pairs of a genome alignment and hands them out as correlations.
class CorrelationFinder {
public:
    virtual ~CorrelationFinder() {}
    virtual void augmentDensities(DensityMap& densities, int split) const = 0;
    // out may be null: no density file is written.
    virtual DensityMap computeDensities(int split, bool addPseudoDensities,
                                        std::ostream* out) const = 0;
    // ln P of a stem given in column ids.
    virtual double computeLogPValue(const Stem& stem) const = 0;
    virtual double computeForwardLogPValue(const Stem& stem) const = 0;
    // ln P of each stem (column ids), as computeForwardLogPValue with forward, else as
    // computeLogPValue; the i-th value is the i-th stem's.
    virtual Vec<double> computeLogPValues(const Vec<Stem>& stems, bool forward) const = 0;
    virtual unsigned long getBasepairTypeMin() const = 0;
    virtual const SingleLinkage2DProgressiveFilter& getClusterFilter() const = 0;
    virtual const MAFAlignment* getMaf() const = 0;
    virtual void run() = 0;
    virtual void run(const ser_blocked_range<int>& range) = 0;
    virtual Vec<Correlation> getResults() = 0;
    virtual void setBasepairTypeMin(unsigned long n) = 0;
    virtual void setCheckAntiNeighborMode(int mode) = 0;
    virtual void setClusterCutoffAndInit(int cutoff) = 0;
    virtual void setClusterFilterActive(bool active) = 0;
    virtual void setClusterFilterSizeMin(unsigned long n) = 0;
    virtual void setComplementMode(bool mode) = 0;
    virtual void setCorrDistMin(int distance) = 0;
    virtual void setNonGapMin(unsigned long n) = 0;
    virtual void setOutIntervall(int columns) = 0;
    virtual void setReverseMode(bool mode) = 0;
    virtual void setSearchColumnMax(unsigned long n) = 0;
    virtual void setSearchColumnSplit(int column) = 0;
    virtual void setStemLengthMin(int length) = 0;
    virtual void setVerbose(int level) = 0;
    virtual void writeRawResults(std::ostream& os, int split) const = 0;
};
