#include "app/services/CollectionMessage.h"

#include "app/services/OwnedText.h"
#include "core/live/ArgList.h"
#include "ui/controls/UiEvents.h"

void SetCollectionMessage(const std::string& collectionKey, const std::string& text)
{
    ArgList args;
    AddOwnedKey(args, collectionKey);
    AddOwnedText(args, text);
    EV_UI_SET_COLLECTION_MESSAGE.Fire(args);
}
