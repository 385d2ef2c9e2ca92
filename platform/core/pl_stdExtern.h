#pragma once
// std::string's member functions, compiled once with the libraries (in
// pl_stdExtern.cpp). C++20 makes each file instantiate its own copies of
// them, and the linker keeps whichever it meets first: in a test executable
// that is the unoptimised test code's, so the optimised libraries under test
// called unoptimised string functions (a test whose work is parsing text ran
// at less than half its speed). Code compiled without optimisation includes
// this header and calls the optimised copies instead.
#include <string>

extern template class std::basic_string<char>;
