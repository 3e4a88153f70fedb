// src/stems/Correlation.h
#pragma once
#include <string>
#include <utility>

#include "util/Vec.h"

// One covarying pair of alignment columns (column ids from the search, later reference
// positions); producers keep the smaller index in start.
class Correlation {
public:
    Correlation();
    Correlation(int start, int stop);
    virtual Correlation& operator=(const Correlation& other);
    Correlation(const Correlation& other);
    virtual ~Correlation();
    virtual void copy(const Correlation& other);

    // Key of a pair that does not depend on the order of its indices: "12_40" for (40, 12).
    static std::string hash(int a, int b);

    int getStart() const { return start; }
    int getStop() const { return stop; }
    double getScore() const { return score; }
    void setStart(int value) { start = value; }
    void setStop(int value) { stop = value; }
    void setScore(double value) { score = value; }

private:
    double score;
    int start;
    int stop;
};

// Correlations without their scores, as (start, stop): 8 bytes a pair where a Correlation takes
// 24. The search's results come this way; their scores would all be 0.
typedef Vec<std::pair<int, int> > ColumnPairs;
