/*
 * Puts each message through OneLine before std::runtime_error stores it.
 */
#include "tools/lcmethod/tool_error.h"

#include "host/text/value_text.h"

using velmaris::OneLine;

ToolError::ToolError(int status, const std::string& message)
    : std::runtime_error(OneLine(message)), m_Status(status) {}
