#pragma once

#include <QString>

// A string-table text as the windows load it, through a buffer of 2048
// characters: cut at 2047 characters; empty for an unknown id.
QString LoadResourceText(unsigned id);
