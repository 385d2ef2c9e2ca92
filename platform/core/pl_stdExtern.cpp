// The one set of std::string's member functions that code including
// pl_stdExtern.h calls.
#include "platform/core/pl_stdExtern.h"

template class std::basic_string<char>;
