#pragma once

class CLiveCollection;

// The collection registered with the session's collection manager under the
// first 32 characters of the key (found 1), or a new self-managed collection
// with that key (found 0) that the caller owns. found may be null.
CLiveCollection* FindOrCreateCollection(const char* key, int* found);
