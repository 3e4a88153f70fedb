// tests/util/TestArgv.h
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// A process argument list built in a test; argv() stays valid as long as the object lives.
class TestArgv {
public:
    TestArgv(std::initializer_list<std::string> words) : TestArgv(std::vector<std::string>(words)) {}
    explicit TestArgv(const std::vector<std::string>& words) : words(words) {
        for (std::string& word : this->words) pointers.push_back(&word[0]);
        pointers.push_back(nullptr);
    }
    TestArgv(const TestArgv&) = delete;
    TestArgv& operator=(const TestArgv&) = delete;
    int argc() const { return static_cast<int>(words.size()); }
    char** argv() { return pointers.data(); }
private:
    std::vector<std::string> words;
    std::vector<char*> pointers;
};
