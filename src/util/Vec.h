// src/util/Vec.h
#pragma once
#include <vector>

// The growable array used throughout; a plain std::vector with the tool's own name so that
// every container of column ids, stems and clusters reads alike.
template <typename T>
class Vec : public std::vector<T> {
public:
    using std::vector<T>::vector;
    Vec() = default;
    Vec(const std::vector<T>& other) : std::vector<T>(other) {}
    Vec(std::vector<T>&& other) : std::vector<T>(std::move(other)) {}
};
