#pragma once

class CBaseCollection;

// Immediate loading of the user's watermarks and external editors into the
// live collections their windows show: each function runs one command and
// answers 1 once it has run, 0 for a null collection or when it could not be
// run (no dispatcher, or called on the database thread). The collection must
// have an object manager; its windows receive one event listing every
// object added.

// Every Watermark row as a watermark object.
[[nodiscard]] int DB_FetchWatermarks(CBaseCollection* collection);
// Every Editor row as an editor object.
[[nodiscard]] int DB_FetchEditors(CBaseCollection* collection);
