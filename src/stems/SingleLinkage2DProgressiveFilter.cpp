// src/stems/SingleLinkage2DProgressiveFilter.cpp
#include "stems/SingleLinkage2DProgressiveFilter.h"

#include <algorithm>
#include <iostream>

#include "util/Error.h"
#include "util/StringTools.h"

SingleLinkage2DProgressiveFilter::SingleLinkage2DProgressiveFilter(int cutoff)
    : active(true), checkDiagonalMode(true), clusterCount(0),
      xSlots(cutoff > 0 ? cutoff : 0), ySlots(cutoff > 0 ? cutoff : 0), cutoff(cutoff), delay(0),
      discardCount(0), elementCount(0), flushing(false), pc(0), reverseMode(true), sizeMin(1),
      delayOrigin(0) {}

SingleLinkage2DProgressiveFilter::SingleLinkage2DProgressiveFilter(
    const SingleLinkage2DProgressiveFilter& other) {
    copy(other);
}

SingleLinkage2DProgressiveFilter::~SingleLinkage2DProgressiveFilter() {}

SingleLinkage2DProgressiveFilter& SingleLinkage2DProgressiveFilter::operator=(
    const SingleLinkage2DProgressiveFilter& other) {
    if (this != &other) copy(other);
    return *this;
}

void SingleLinkage2DProgressiveFilter::copy(const SingleLinkage2DProgressiveFilter& other) {
    active = other.active;
    checkDiagonalMode = other.checkDiagonalMode;
    clusterCount = other.clusterCount;
    xSlots = other.xSlots;
    ySlots = other.ySlots;
    cutoff = other.cutoff;
    delay = other.delay;
    discardCount = other.discardCount;
    elementCount = other.elementCount;
    flushing = other.flushing;
    pc = other.pc;
    reverseMode = other.reverseMode;
    sizeMin = other.sizeMin;
    delayOrigin = other.delayOrigin;
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::flushAll() {
    const int oldPc = pc;
    flushing = true;
    ClusterList result = movePc(pc + cutoff + 1);
    flushing = false;
    pc = oldPc;
    return result;
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::flushBest() {
    const int oldPc = pc;
    ClusterList result = movePc(pc + cutoff + 1);
    pc = oldPc;
    return result;
}

int SingleLinkage2DProgressiveFilter::getCutoff() const { return cutoff; }

unsigned long SingleLinkage2DProgressiveFilter::getClusterCount() const { return clusterCount; }

int SingleLinkage2DProgressiveFilter::getDelay() const { return delay; }

unsigned long SingleLinkage2DProgressiveFilter::getDiscardCount() const { return discardCount; }

unsigned long SingleLinkage2DProgressiveFilter::getElementCount() const { return elementCount; }

bool SingleLinkage2DProgressiveFilter::isActive() const { return active; }

bool SingleLinkage2DProgressiveFilter::isCheckDiagonalMode() const { return checkDiagonalMode; }

void SingleLinkage2DProgressiveFilter::reset() {
    flushAll();
    discardCount = 0;
    pc = 0;
}

void SingleLinkage2DProgressiveFilter::setReverseMode(bool value) { reverseMode = value; }

size_t SingleLinkage2DProgressiveFilter::size() const { return xSlots.size(); }

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::push(int x, int y) {
    ClusterList result;
    if (!active) {
        result.push_back(Vec<std::pair<int, int> >(1, std::make_pair(x, y)));
        return result;
    }
    if (x != pc) result = movePc(x);
    add(y);
    return result;
}

void SingleLinkage2DProgressiveFilter::setActive(bool value) { active = value; }

void SingleLinkage2DProgressiveFilter::setCheckDiagonalMode(bool value) { checkDiagonalMode = value; }

void SingleLinkage2DProgressiveFilter::setDelay(int value) { delay = value; }

void SingleLinkage2DProgressiveFilter::setSizeMin(unsigned long value) { sizeMin = value; }

bool SingleLinkage2DProgressiveFilter::validate() const {
    return cutoff > 0 && xSlots.size() == static_cast<size_t>(cutoff) &&
           ySlots.size() == static_cast<size_t>(cutoff);
}

void SingleLinkage2DProgressiveFilter::write(std::ostream& os) const {
    os << xSlots.size() << " " << clusterCount << " " << elementCount << std::endl;
    for (size_t s = 0; s < xSlots.size(); ++s) {
        if (xSlots[s].empty()) continue;
        os << s << " : ";
        for (size_t c = 0; c < xSlots[s].size(); ++c) {
            for (size_t k = 0; k < xSlots[s][c].size(); ++k) {
                os << " " << xSlots[s][c][k] << "," << ySlots[s][c][k];
            }
            os << " ; ";
        }
        os << std::endl;
    }
}

void SingleLinkage2DProgressiveFilter::add(int y) {
    ERROR_IF(xSlots.empty(), "Internal error: cluster filter without slots cannot take pairs!");
    ++elementCount;
    for (size_t s = 0; s < ySlots.size(); ++s) {
        Vec<Vec<int> >& yClusters = ySlots[s];
        for (size_t c = 0; c < yClusters.size(); ++c) {
            Vec<int>& ys = yClusters[c];
            // long: a y near the int limits must not wrap around the window test
            if (static_cast<long>(ys.front()) - cutoff > y ||
                y > static_cast<long>(ys.back()) + cutoff) {
                continue;
            }
            Vec<int>& xs = xSlots[s][c];
            const size_t pos = std::lower_bound(ys.begin(), ys.end(), y) - ys.begin();
            ys.insert(ys.begin() + pos, y);
            xs.insert(xs.begin() + pos, pc);
            if (!std::is_sorted(ys.begin(), ys.end())) {
                std::cout << "Found unsorted y array: " << s << " " << c << " : " << ys;
            }
            // Refreshed clusters go to the end of slot 0; the lists are moved, not copied.
            Vec<int> movedX(std::move(xs));
            Vec<int> movedY(std::move(ys));
            xSlots[s].erase(xSlots[s].begin() + c);
            ySlots[s].erase(ySlots[s].begin() + c);
            xSlots[0].push_back(std::move(movedX));
            ySlots[0].push_back(std::move(movedY));
            return;
        }
    }
    xSlots[0].push_back(Vec<int>(1, pc));
    ySlots[0].push_back(Vec<int>(1, y));
    ++clusterCount;
}

bool SingleLinkage2DProgressiveFilter::passes(const Vec<int>& xs, const Vec<int>& ys) const {
    if (xs.size() < sizeMin) return false;
    if (!checkDiagonalMode) return true;
    Vec<long> diagonals(xs.size());
    for (size_t k = 0; k < xs.size(); ++k) {
        diagonals[k] = reverseMode ? static_cast<long>(xs[k]) + ys[k]
                                   : static_cast<long>(ys[k]) - xs[k];
    }
    std::sort(diagonals.begin(), diagonals.end());
    const size_t distinct = std::unique(diagonals.begin(), diagonals.end()) - diagonals.begin();
    return distinct < xs.size();
}

SingleLinkage2DProgressiveFilter::ClusterList SingleLinkage2DProgressiveFilter::movePc(int x) {
    ClusterList result;
    const long g = static_cast<long>(x) - pc;
    if (g == 0) return result;
    if (g < 0) {  // callers never move backwards; keep the clusters and follow them
        pc = x;
        return result;
    }
    const long n = static_cast<long>(xSlots.size());
    const long firstExpiring = g < n ? n - g : 0;
    const bool emitFailing = flushing || (delay > 0 && static_cast<long>(pc) - delayOrigin < delay);
    for (long s = firstExpiring; s < n; ++s) {
        for (size_t c = 0; c < xSlots[s].size(); ++c) {
            const Vec<int>& xs = xSlots[s][c];
            const Vec<int>& ys = ySlots[s][c];
            if (passes(xs, ys) || emitFailing) {
                Vec<std::pair<int, int> > cluster(xs.size());
                for (size_t k = 0; k < xs.size(); ++k) cluster[k] = std::make_pair(xs[k], ys[k]);
                result.push_back(std::move(cluster));
            } else {
                discardCount += xs.size();
            }
            --clusterCount;
            elementCount -= xs.size();
        }
        xSlots[s].clear();
        ySlots[s].clear();
    }
    // Rotating towards the front swaps the slot lists in place: no cluster is copied.
    if (g < cutoff) {
        std::rotate(xSlots.begin(), xSlots.begin() + g, xSlots.end());
        std::rotate(ySlots.begin(), ySlots.begin() + g, ySlots.end());
    }
    pc = x;
    return result;
}

int SingleLinkage2DProgressiveFilter::getPc() const { return pc; }

void SingleLinkage2DProgressiveFilter::setPc(int value) { pc = value; }

void SingleLinkage2DProgressiveFilter::setDiscardCount(unsigned long value) { discardCount = value; }

bool SingleLinkage2DProgressiveFilter::isReverseMode() const { return reverseMode; }

unsigned long SingleLinkage2DProgressiveFilter::getSizeMin() const { return sizeMin; }

bool SingleLinkage2DProgressiveFilter::isFlushing() const { return flushing; }

int SingleLinkage2DProgressiveFilter::getDelayOrigin() const { return delayOrigin; }

void SingleLinkage2DProgressiveFilter::setDelayOrigin(int value) { delayOrigin = value; }
