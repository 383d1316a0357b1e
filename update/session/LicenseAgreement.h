#pragma once

#include "update/aku10.h"

// Fetches the licence text of every record of the list, in order, and joins
// them into one new text (from malloc), each followed by two line feeds:
// 0. 3 when the list is null (*text = null), a fetch failed (*text = null),
// or a text is empty or no UTF-8 (*text untouched).
int fetchLicenseTexts(const ProductUpdateList* list, AkuWideChar** text);
