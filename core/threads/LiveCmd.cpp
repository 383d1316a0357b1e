/*
 * Defines the barrier command where PPL_Event is complete, so its unique_ptr can delete it.
 */
#include "core/threads/LiveCmd.h"

#include "core/threads/PPL_Event.h"

CSignalCmd::CSignalCmd(PPL_Event* event) : m_event(event)
{
}

CSignalCmd::~CSignalCmd() = default;

int CSignalCmd::Execute()
{
    return m_event && m_event->Set() == PPL_OK ? 1 : 0;
}
