/*
 * Manages the ownership of what one reading of the feed produced: the document and the two raw
 * lists, which live until the table goes unless they are dropped or released earlier.
 */
#include "update/session/ProductTable.h"

#include "adbanner/xml/DOMDocument.h"
#include "update/session/UpdateList.h"

#include <new>

ProductTable::ProductTable()
    : m_updates(newUpdateList())
    , m_versions(akvAllocateAKQProductVersionList())
{
    // No destructor runs when a constructor throws, so the update list is freed by hand.
    if (!m_versions) {
        freeUpdateList(m_updates);
        throw std::bad_alloc();
    }
}

ProductTable::~ProductTable()
{
    freeUpdateList(m_updates);
    akvDeallocateAKQProductVersionList(m_versions);
}

void ProductTable::setDocument(std::unique_ptr<DOMDocument> document)
{
    m_document = std::move(document);
}

void ProductTable::dropUpdates()
{
    freeUpdateList(m_updates);
    m_updates = nullptr;
}

AKQProductVersionList* ProductTable::releaseVersions()
{
    AKQProductVersionList* versions = m_versions;
    m_versions = nullptr;
    return versions;
}
