/*
 * Passes the message through OneLine before the base class stores it, so what() holds no line
 * break.
 */
#include "tools/lcmethod/tool_error.h"

#include "tools/lcmethod/value_text.h"

ToolError::ToolError(int status, const std::string& message)
    : std::runtime_error(OneLine(message)), m_Status(status) {}
