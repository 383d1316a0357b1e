#pragma once

#include <string>

// Asks the thumbnail view that shows the collection to show a message in
// place of its items: fires "UI_SET_COLLECTION_MESSAGE" with an owned copy
// of the key and of the text.
void SetCollectionMessage(const std::string& collectionKey, const std::string& text);
