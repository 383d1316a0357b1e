#pragma once

// A work item of PPL_ThreadPool, ThreadedDispatch and PPL_WorkBatch. Whoever
// accepts an item owns it and deletes it right after running it.
class ThreadWorkItem {
public:
    virtual ~ThreadWorkItem() = default;
    virtual void Run() = 0;
};
