#include "tools/lcmethod/console.h"

// POSIX streams carry bytes as they are, and terminals take UTF-8.
void PrepareStandardStreams() {}
