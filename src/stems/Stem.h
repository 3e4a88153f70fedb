// src/stems/Stem.h
#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include "util/Vec.h"

// A run of covarying column pairs, a helix candidate. Regular geometry: base pairs
// (start + k, stop - k) for k = 0 .. length - 1; all predicates assume it. Positions are 0-based.
// Final, with the coordinate getters in this header: the clustering reads them hundreds of millions
// of times, and only a call the compiler can see through is inlined.
class Stem final {
public:
    Stem();
    Stem(int start, int stop, int length, double energy = 0.0)
        : start(start), stop(stop), length(length), energy(energy) {}
    Stem(const Stem& other);
    Stem(Stem&& other) noexcept;
    virtual Stem& operator=(const Stem& other);
    virtual ~Stem() {}
    virtual void copy(const Stem& other);

    virtual bool isValid() const;
    // v maps an index to a strand or sequence number.
    virtual bool isIntraStrand(const Vec<unsigned int>& v) const;
    virtual bool isIntraStrand(const Vec<int>& v) const;
    virtual std::pair<unsigned int, unsigned int> involvedStrands(const Vec<unsigned int>& v) const;
    virtual std::pair<int, int> involvedStrands(const Vec<int>& v) const;
    virtual int size() const;
    // start + stop stays constant along a regular stem, stop - start along a forward one.
    // In long: two positions near the top of the int range add up past it.
    virtual long getInvariant(bool reverse) const {
        return reverse ? static_cast<long>(start) + stop : static_cast<long>(stop) - start;
    }
    virtual int getStart() const { return start; }
    virtual int getStop() const { return stop; }
    virtual int getLength() const { return length; }
    virtual int getLoopLength() const;
    virtual int getMaxLength() const;
    virtual double getEnergy() const { return energy; }
    virtual const std::string& getSequence1() const;
    virtual const std::string& getSequence2() const;
    // i on the first strand and j on the second; they need not be partners.
    virtual bool contains(int i, int j) const;
    virtual bool isOverlapping(const Stem& other) const;
    virtual bool hasCommonBases(const Stem& other) const;
    virtual bool isSimilar(const Stem& other, int slack) const;
    virtual int orderInt() const;
    virtual bool usesBase(int i) const;
    virtual void clear();
    virtual void setStart(int value);
    virtual void setStop(int value);
    virtual void setLength(int value);
    virtual void setEnergy(double value);
    virtual void setSequence1(const std::string& value);
    virtual void setSequence2(const std::string& value);

private:
    int start;
    int stop;
    int length;
    double energy;
    // Held apart: a chromosome gives 10^8 stems, and most never get their letters (only the
    // stem list shows them), so an empty pointer keeps a stem at 40 bytes instead of 96.
    struct Sequences {
        std::string first;
        std::string second;
    };
    std::unique_ptr<Sequences> sequences;
    Sequences& ownSequences();
};

// 1-based start and stop, length, energy, then each sequence (or "-") followed by a blank;
// no line end.
std::ostream& operator<<(std::ostream& os, const Stem& stem);
