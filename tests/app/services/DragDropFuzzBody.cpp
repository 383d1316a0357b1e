/*
 * Loads arbitrary bytes as a drag-and-drop collection and, if they are accepted, checks that the
 * reloaded copy has equal fields and writes identical bytes, returning an empty string on success
 * or refusal.
 */
#include "fuzz/bodies/DragDropFuzzBody.h"

#include "app/services/VadroDragDropCollection.h"

std::string FuzzDragDropCollection(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto first = CVadroDragDropCollection::Load(bytes);
    if (!first)
        return {};
    // Compared later with the second writing, not with the input, because the same content can
    // arrive in another form, such as UTF-16 strings.
    const std::string written = first->Serialize();
    const auto second = CVadroDragDropCollection::Load(written);
    if (!second)
        return "a collection that was read wrote bytes that do not read";
    if (second->itemKeys != first->itemKeys || second->kind != first->kind || second->source != first->source
        || second->collectionKey != first->collectionKey)
        return "a collection read back differs";
    if (second->Serialize() != written)
        return "a collection written twice differs";
    return {};
}
