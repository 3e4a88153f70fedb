// src/stems/Stem.cpp
#include "stems/Stem.h"

#include <cstdlib>
#include <ostream>

// Implements a helix candidate as two equally long strands, one running up from start and one
// running down to stop, with the letters held in a separate block that exists only once a sequence
// is set. Copies duplicate that block, so no two stems share letters, while a move hands it over.
// The comparison methods rest on two membership tests, one for a position pair and one for a
// single position. Coordinates are stored as given, without checks.
Stem::Stem() : start(0), stop(0), length(0), energy(0.0) {}

Stem::Stem(const Stem& other)
    : start(other.start), stop(other.stop), length(other.length), energy(other.energy),
      sequences(other.sequences ? new Sequences(*other.sequences) : nullptr) {}

Stem::Stem(Stem&& other) noexcept
    : start(other.start), stop(other.stop), length(other.length), energy(other.energy),
      sequences(std::move(other.sequences)) {}

Stem& Stem::operator=(const Stem& other) {
    if (this != &other) copy(other);
    return *this;
}

void Stem::copy(const Stem& other) {
    start = other.start;
    stop = other.stop;
    length = other.length;
    energy = other.energy;
    // Writing through ownSequences reuses a block this stem already has; the reset keeps old
    // letters from surviving a copy from a stem without any.
    if (other.sequences)
        ownSequences() = *other.sequences;
    else
        sequences.reset();
}

Stem::Sequences& Stem::ownSequences() {
    if (!sequences) sequences.reset(new Sequences());
    return *sequences;
}

namespace {
// The sequence getters return references, so the empty result needs an object that outlives the
// call.
const std::string NO_SEQUENCE;
}

bool Stem::isValid() const { return length > 0; }

// Only the outermost pair is looked up, so v must have entries for both start and stop.
bool Stem::isIntraStrand(const Vec<unsigned int>& v) const { return v[start] == v[stop]; }

bool Stem::isIntraStrand(const Vec<int>& v) const { return v[start] == v[stop]; }

std::pair<unsigned int, unsigned int> Stem::involvedStrands(const Vec<unsigned int>& v) const {
    return std::make_pair(v[start], v[stop]);
}

std::pair<int, int> Stem::involvedStrands(const Vec<int>& v) const {
    return std::make_pair(v[start], v[stop]);
}

int Stem::size() const { return length; }

int Stem::getLoopLength() const { return stop - (start + length); }

int Stem::getMaxLength() const { return stop + length - start; }

const std::string& Stem::getSequence1() const {
    return sequences ? sequences->first : NO_SEQUENCE;
}

const std::string& Stem::getSequence2() const {
    return sequences ? sequences->second : NO_SEQUENCE;
}

bool Stem::contains(int i, int j) const {
    // With start 2, stop 12 and length 3, i may be 2 to 4 and j 10 to 12, so (2, 10) counts
    // although 2 pairs with 12.
    return start <= i && i < start + length && stop - length < j && j <= stop;
}

bool Stem::isOverlapping(const Stem& other) const {
    // Not symmetric: the stem (2, 12, length 3) overlaps (2, 10, length 1), but not the other way
    // round.
    for (int k = 0; k < other.length; ++k) {
        if (contains(other.start + k, other.stop - k)) return true;
    }
    return false;
}

bool Stem::hasCommonBases(const Stem& other) const {
    for (int k = 0; k < length; ++k) {
        // Either strand may meet either strand of the other stem, whatever the pairing.
        if (other.usesBase(start + k) || other.usesBase(stop - k)) return true;
    }
    return false;
}

bool Stem::isSimilar(const Stem& other, int slack) const {
    return std::abs(start - other.start) <= slack && std::abs(stop - other.stop) <= slack;
}

// Wraps like plain int arithmetic for large positions, without signed overflow.
int Stem::orderInt() const {
    unsigned int s = static_cast<unsigned int>(start);
    // Different stems can share a value: start 2, stop 20 and start 4, stop 14 both give 44.
    return static_cast<int>(s * s + 2u * static_cast<unsigned int>(stop));
}

bool Stem::usesBase(int i) const {
    return (start <= i && i < start + length) || (stop - length + 1 <= i && i <= stop);
}

void Stem::clear() {
    start = 0;
    stop = 0;
    length = 0;
    energy = 0.0;
    sequences.reset();
}

void Stem::setStart(int value) { start = value; }

void Stem::setStop(int value) { stop = value; }

void Stem::setLength(int value) { length = value; }

void Stem::setEnergy(double value) { energy = value; }

void Stem::setSequence1(const std::string& value) { ownSequences().first = value; }

void Stem::setSequence2(const std::string& value) { ownSequences().second = value; }

std::ostream& operator<<(std::ostream& os, const Stem& stem) {
    os << stem.getStart() + 1 << " " << stem.getStop() + 1 << " " << stem.getLength() << " "
       << stem.getEnergy() << " ";
    // The dash keeps the number of blank-separated fields constant.
    os << (stem.getSequence1().empty() ? std::string("-") : stem.getSequence1()) << " ";
    os << (stem.getSequence2().empty() ? std::string("-") : stem.getSequence2()) << " ";
    return os;
}
