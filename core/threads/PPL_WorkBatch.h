#pragma once

#include "core/threads/ThreadWorkItem.h"

#include <deque>
#include <memory>

// Items collected by one thread and then run, in the order added, as one item
// (the network core holds server requests back and submits them together).
// It has no lock: it is filled before it is submitted.
class PPL_WorkBatch : public ThreadWorkItem {
public:
    PPL_WorkBatch() = default;
    // Deletes the items that never ran: the batch owns what it accepted.
    ~PPL_WorkBatch() override;
    PPL_WorkBatch(const PPL_WorkBatch&) = delete;
    PPL_WorkBatch& operator=(const PPL_WorkBatch&) = delete;

    void Add(std::unique_ptr<ThreadWorkItem> item);
    // Runs and deletes each item in turn.
    void Run() override;
    bool IsEmpty() const { return m_items.empty(); }

private:
    std::deque<ThreadWorkItem*> m_items;
};
