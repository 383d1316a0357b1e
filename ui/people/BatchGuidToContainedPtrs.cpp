#include "ui/people/BatchGuidToContainedPtrs.h"

CBatchGuidToContainedPtrs::~CBatchGuidToContainedPtrs()
{
    // The base cannot: its RemoveAll is gone by the time its destructor runs.
    CBatchGuidToContainedPtrs::RemoveAll();
}

void CBatchGuidToContainedPtrs::RemoveAll()
{
    DeleteObjects();
}
