#include "widgetkit/programend.h"

void ProgramEnd::endProgram(int status)
{
    if (m_ending)
        return;
    m_ending = true;
    m_status = status;
    emit programEnded(status);
}
