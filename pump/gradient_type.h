// The configured gradient type of the pump: how many solvent channels it
// mixes, 1 (isocratic), 2 (binary), 3 (ternary) or 4 (quaternary), and with
// it which percentage columns the pump sections print.
//
// Read anew from the configuration at every call; nothing is cached. When no
// value is stored, 4 is stored and returned (a failure to store it is
// ignored). A stored value outside 1 to 4 is returned unchanged; the prints
// then show column A only.
//
// Internal to the method library (not exported).
#ifndef VELMARIS_PUMP_GRADIENT_TYPE_H_
#define VELMARIS_PUMP_GRADIENT_TYPE_H_

int GetGradientType();

#endif  // VELMARIS_PUMP_GRADIENT_TYPE_H_
