/*
 * Supplies the default run length of 0.0, which derived methods can override.
 */
#include "method/lc_method.h"

LCMethod::~LCMethod() = default;

double LCMethod::GetRunLength() { return 0.0; }
