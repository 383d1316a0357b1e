#include "app/services/CollectionMessage.h"

#include "core/text/Guid.h"
#include "ui/controls/UiEvents.h"

void SetCollectionMessage(const std::string& collectionKey, const std::string& text)
{
    // Collections are named by their 32-character key.
    EV_UI_SET_COLLECTION_MESSAGE.Fire(collectionKey.substr(0, GuidKey::kLength), text);
}
