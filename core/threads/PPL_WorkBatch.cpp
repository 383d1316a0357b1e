/*
 * Runs collected work items front to back, skipping nulls and deleting each after its run; the
 * destructor deletes whatever is left.
 */
#include "core/threads/PPL_WorkBatch.h"

PPL_WorkBatch::~PPL_WorkBatch()
{
    for (ThreadWorkItem* item : m_items)
        delete item;
}

void PPL_WorkBatch::Add(std::unique_ptr<ThreadWorkItem> item)
{
    m_items.push_back(item.release());
}

void PPL_WorkBatch::Run()
{
    while (!m_items.empty()) {
        ThreadWorkItem* item = m_items.front();
        if (item) {
            item->Run();
            delete item;
        }
        m_items.pop_front();
    }
}
