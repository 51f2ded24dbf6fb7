/*
 * Records the first end status and announces it once; later calls do nothing.
 */
#include "toolkit/eventpump.h"

void EventPump::endProgram(int status)
{
    if (m_ending)
        return;
    m_ending = true;
    m_status = status;
    emit programEnded(status);
}
