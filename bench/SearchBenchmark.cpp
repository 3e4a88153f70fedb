// bench/SearchBenchmark.cpp
int main() { return 0; }
